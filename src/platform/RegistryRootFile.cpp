/*
 * Loads a root from its file and saves it back. Loading, asking for the fault and saving all pass
 * through the internal LoadRegistryRoot, which reads the bytes, has them parsed under the root's
 * name and records a failure as data. That record becomes a message only when a caller wants text.
 */
#include "RegistryRootFile.h"

#include "OutputFile.h"
#include "RegistryFolder.h"
#include "RegistryFormat.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class ReadResult { Read, Missing, Failed };

// A root's file is a few kilobytes; anything much larger is not one, and is not read whole.
constexpr off_t MaxRootFileSize = 16 * 1024 * 1024;

// On failure errno tells why.
ReadResult ReadWholeFile(const std::string& path, std::string& content)
{
    content.clear();
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the check for a
    // regular file below then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxRootFileSize) {
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : info.st_size > MaxRootFileSize ? EFBIG : EINVAL;
        ::close(fd);
        // Set after close, which may itself change errno. A directory gives EISDIR, an oversized
        // file EFBIG.
        errno = reason;
        return ReadResult::Failed;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int reason = errno;
            ::close(fd);
            errno = reason;
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Read;
}

// mkdir -p, new folders owner-only.
bool MakeFolder(const std::string& folder)
{
    // Starts at 1 so that the leading slash of an absolute path is no folder to create: "/a/b"
    // makes "/a", then "/a/b".
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos < folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also what mkdir reports for a plain file, so the end result must prove to be a
    // folder. An empty path fails here.
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

namespace {

std::optional<TRegistryData> LoadRegistryRoot(TRootKey root, TRegistryRootFault& fault)
{
    // Clears what the caller's record held before; File is filled in even when the load succeeds.
    fault = TRegistryRootFault{RegistryRootFileName(root), 0, std::nullopt};
    std::string content;
    switch (ReadWholeFile(fault.File, content)) {
    case ReadResult::Missing:
        return TRegistryData();
    case ReadResult::Failed:
        fault.SystemError = errno;
        return std::nullopt;
    case ReadResult::Read:
        break;
    }
    TRegistrySyntaxError error;
    std::optional<TRegistryData> data = ParseRegistryText(content, RootKeyName(root), &error);
    if (!data)
        fault.Syntax = error;
    return data;
}

}  // namespace

std::optional<TRegistryData> LoadRegistryRoot(TRootKey root, std::string* problem)
{
    TRegistryRootFault fault;
    std::optional<TRegistryData> data = LoadRegistryRoot(root, fault);
    if (!data && problem)
        *problem = RegistryRootFaultText(fault);
    return data;
}

std::optional<TRegistryRootFault> RegistryRootFaultOf(TRootKey root)
{
    TRegistryRootFault fault;
    if (LoadRegistryRoot(root, fault))
        return std::nullopt;
    return fault;
}

std::string RegistryRootFaultText(const TRegistryRootFault& fault)
{
    const std::string prefix = "The settings file '" + fault.File + "' cannot be read: ";
    // A syntax fault leaves SystemError at 0, so it must be looked at first.
    if (fault.Syntax)
        return prefix + "line " + std::to_string(fault.Syntax->Line) + ": " + fault.Syntax->Reason;
    return prefix + std::strerror(fault.SystemError);
}

std::optional<std::string> RegistryRootProblem(TRootKey root)
{
    std::optional<TRegistryRootFault> fault = RegistryRootFaultOf(root);
    if (!fault)
        return std::nullopt;
    return RegistryRootFaultText(*fault);
}

bool SaveRegistryRoot(TRootKey root, const TRegistryData& data)
{
    // A missing file loads as an empty root and so passes, which lets the first save create it.
    if (!LoadRegistryRoot(root))
        return false;
    if (!MakeFolder(RegistryFolder()))
        return false;
    // The store holds the database password: readable by its owner only.
    return WriteWholeFile(RegistryRootFileName(root), FormatRegistryText(data, RootKeyName(root)),
                          {TNewFileAccess::OwnerOnly, false});
}
