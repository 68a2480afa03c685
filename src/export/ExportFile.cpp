/*
 * Writes one export file through a locked output writer and turns that writer's failures into
 * numbered input/output errors. Hold calls come first, then Rewrite, WriteLine for each line and
 * Commit. All of them share a single writer, which is kept as long as the file name stays the
 * same. Abandon drops unfinished content, while Release drops the writer itself.
 */
#include "ExportFile.h"

#include "platform/Exception.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool FolderExists(const std::string& fileName)
{
    // A name without a slash lies in the current folder, which counts as existing. "/a" is checked
    // against "/", and "/x/a" against "/x".
    const auto slash = fileName.find_last_of('/');
    if (slash == std::string::npos)
        return true;
    struct stat info {};
    const std::string folder = slash == 0 ? "/" : fileName.substr(0, slash);
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

EExportFileBusy::EExportFileBusy(const std::string& fileName)
    : Exception("Another export is writing the file " + fileName), FileName(fileName)
{
}

TExportFile::~TExportFile() = default;

std::optional<int> TExportFile::RunTimeErrorCode(int systemError, const std::string& fileName)
{
    switch (systemError) {
    // A missing folder or an empty name gives 3, while a missing file in an existing folder gives
    // 2.
    case ENOENT: return fileName.empty() || !FolderExists(fileName) ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR: return 5;
    case ENOSPC:
    case EDQUOT: return 101;
    default: return std::nullopt;
    }
}

std::string TExportFile::RunTimeErrorText(int code)
{
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 101: return "Disk full";
    default: return "I/O error " + std::to_string(code);
    }
}

EInOutError TExportFile::RunTimeError(int systemError, const std::string& fileName)
{
    if (const std::optional<int> code = RunTimeErrorCode(systemError, fileName))
        return EInOutError(RunTimeErrorText(*code), *code, fileName);
    // The number itself, also where it equals one of the codes above (EINTR is 4, EIO is 5).
    return EInOutError("I/O error " + std::to_string(systemError), systemError, fileName);
}

template <class F>
void TExportFile::Translated(const F& action)
{
    // The action runs on the current writer, so both errors carry m_fileName, which OutputFor sets
    // before the writer is made.
    try {
        action();
    } catch (const EOutputFileBusy&) {
        throw EExportFileBusy(m_fileName);
    } catch (const EOutputFileError& error) {
        throw RunTimeError(error.SystemError, m_fileName);
    }
}

TOutputFile& TExportFile::OutputFor(const std::string& fileName)
{
    // Asking again for the same name keeps the writer and the lock it took in Hold. For another
    // name the old writer goes first, before the new one is made.
    if (!m_output || fileName != m_fileName) {
        m_output.reset();
        m_fileName = fileName;
        m_output = std::make_unique<TOutputFile>(fileName, TOutputFileOptions{TNewFileAccess::Shared, true});
    }
    return *m_output;
}

void TExportFile::HoldExisting(const std::string& fileName)
{
    if (fileName.empty())
        return;
    TOutputFile& output = OutputFor(fileName);
    Translated([&output] { output.HoldExisting(); });
}

void TExportFile::Hold(const std::string& fileName)
{
    if (fileName.empty())
        return;
    TOutputFile& output = OutputFor(fileName);
    Translated([&output] { output.Hold(); });
}

void TExportFile::Rewrite(const std::string& fileName)
{
    // The Hold methods skip an empty name without a word, so the error is raised here: ENOENT with
    // an empty name becomes code 3, "Invalid filename".
    if (fileName.empty())
        throw RunTimeError(ENOENT, fileName);
    TOutputFile& output = OutputFor(fileName);
    Translated([&output] { output.Begin(); });
}

void TExportFile::WriteLine(const std::string& line)
{
    // Needs an earlier Rewrite, since the writer is used without a check.
    Translated([this, &line] {
        m_output->Write(line);
        m_output->Write("\r\n");
    });
}

void TExportFile::Commit()
{
    if (!m_output)
        return;
    Translated([this] { m_output->Commit(); });
}

void TExportFile::Abandon() noexcept
{
    if (m_output)
        m_output->Abandon();
}

void TExportFile::Release() noexcept
{
    m_output.reset();
}

bool TExportFile::IsOpen() const
{
    return m_output && !m_output->Committed();
}
