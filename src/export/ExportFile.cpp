#include "ExportFile.h"

#include "platform/Exception.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t kBufferSize = 64 * 1024;

bool FolderExists(const std::string& fileName)
{
    const auto slash = fileName.find_last_of('/');
    if (slash == std::string::npos)
        return true;
    struct stat info {};
    const std::string folder = slash == 0 ? "/" : fileName.substr(0, slash);
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

EExportFileBusy::EExportFileBusy(const std::string& fileName)
    : Exception("Another export is writing the file " + fileName), FileName(fileName)
{
}

TExportFile::~TExportFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<int> TExportFile::RunTimeErrorCode(int systemError, const std::string& fileName)
{
    switch (systemError) {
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

void TExportFile::RaiseFromErrno(int systemError) const
{
    throw RunTimeError(systemError, m_fileName);
}

bool TExportFile::TryLock() const
{
    // Devices and pipes are shared by nature (several runs may write to /dev/null).
    if (!IsRegularFile(m_fd))
        return true;
    // An open file description's lock: it goes with the descriptor, so a run that ends in any
    // way leaves none behind, and it meets the locks of other processes on network shares too.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // A file system without locks is written as it always was.
        return errno != EAGAIN && errno != EACCES;
    }
}

void TExportFile::LockExisting(const std::string& fileName)
{
    if (m_fd >= 0 || fileName.empty())
        return;
    // Without O_NONBLOCK a named pipe with no reader would hold the run here, before anything.
    int fd = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        // A file that does not exist yet is created empty and held from now on too, so that
        // another export cannot take it between this run's first file and this one.
        fd = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
    }
    if (fd < 0)
        return;
    m_fd = fd;
    m_fileName = fileName;
    m_createdUnwritten = created;
    if (!IsRegularFile(m_fd) || ::fcntl(m_fd, F_SETFL, 0) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    if (!TryLock()) {
        ::close(m_fd);
        m_fd = -1;
        m_createdUnwritten = false;
        throw EExportFileBusy(fileName);
    }
}

void TExportFile::DiscardUnwritten()
{
    if (m_fd < 0 || !m_createdUnwritten)
        return;
    // Still held, so nobody else has written it; removed only while the name is still this file.
    if (Refers(m_fileName))
        ::unlink(m_fileName.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_createdUnwritten = false;
}

bool TExportFile::Refers(const std::string& fileName) const
{
    struct stat open {};
    struct stat named {};
    return m_fd >= 0 && ::fstat(m_fd, &open) == 0 && ::stat(fileName.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void TExportFile::OpenForWriting(const std::string& fileName)
{
    m_fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        RaiseFromErrno(errno);
    if (!TryLock()) {
        ::close(m_fd);
        m_fd = -1;
        throw EExportFileBusy(fileName);
    }
}

void TExportFile::Rewrite(const std::string& fileName)
{
    const bool locked = m_fd >= 0 && fileName == m_fileName;
    if (m_fd >= 0 && !locked)
        Close();
    m_fileName = fileName;
    m_createdUnwritten = false;
    m_buffer.clear();
    if (fileName.empty())
        RaiseFromErrno(ENOENT);
    if (!locked)
        OpenForWriting(fileName);
    if (IsRegularFile(m_fd) && ::ftruncate(m_fd, 0) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        RaiseFromErrno(error);
    }
    m_buffer.reserve(kBufferSize + 1024);
}

void TExportFile::WriteLine(const std::string& line)
{
    m_buffer += line;
    m_buffer += "\r\n";
    if (m_buffer.size() >= kBufferSize)
        Flush();
}

void TExportFile::Flush()
{
    size_t written = 0;
    while (written < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + written, m_buffer.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            m_buffer.clear();
            RaiseFromErrno(error);
        }
        written += static_cast<size_t>(n);
    }
    m_buffer.clear();
}

void TExportFile::Close()
{
    if (m_fd < 0)
        return;
    int error = 0;
    try {
        Flush();
    } catch (const EInOutError&) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
    if (::close(m_fd) != 0)
        error = errno;
    m_fd = -1;
    if (error != 0)
        RaiseFromErrno(error);
}
