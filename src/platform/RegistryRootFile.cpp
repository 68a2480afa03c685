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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxRootFileSize) {
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : info.st_size > MaxRootFileSize ? EFBIG : EINVAL;
        ::close(fd);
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
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos < folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::optional<TRegistryData> LoadRegistryRoot(TRootKey root, std::string* problem)
{
    const std::string file = RegistryRootFileName(root);
    std::string content;
    switch (ReadWholeFile(file, content)) {
    case ReadResult::Missing:
        return TRegistryData();
    case ReadResult::Failed:
        if (problem)
            *problem = "The settings file '" + file + "' cannot be read: " + std::strerror(errno);
        return std::nullopt;
    case ReadResult::Read:
        break;
    }
    TRegistrySyntaxError error;
    std::optional<TRegistryData> data = ParseRegistryText(content, RootKeyName(root), &error);
    if (!data && problem)
        *problem = "The settings file '" + file + "' cannot be read: line " + std::to_string(error.Line) + ": " +
                   error.Reason;
    return data;
}

std::optional<std::string> RegistryRootProblem(TRootKey root)
{
    std::string problem;
    if (LoadRegistryRoot(root, &problem))
        return std::nullopt;
    return problem;
}

bool SaveRegistryRoot(TRootKey root, const TRegistryData& data)
{
    if (!LoadRegistryRoot(root))
        return false;
    if (!MakeFolder(RegistryFolder()))
        return false;
    // The store holds the database password: readable by its owner only.
    return WriteWholeFile(RegistryRootFileName(root), FormatRegistryText(data, RootKeyName(root)),
                          {TNewFileAccess::OwnerOnly, false});
}
