#include "RegistryRootFile.h"

#include "AtomicFileWriter.h"
#include "RegistryFolder.h"
#include "RegistryFormat.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadWholeFile(const std::string& path, std::string& content)
{
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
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

std::optional<TRegistryData> LoadRegistryRoot(TRootKey root)
{
    std::string content;
    switch (ReadWholeFile(RegistryRootFileName(root), content)) {
    case ReadResult::Missing:
        return TRegistryData();
    case ReadResult::Failed:
        return std::nullopt;
    case ReadResult::Read:
        break;
    }
    return ParseRegistryText(content, RootKeyName(root));
}

bool SaveRegistryRoot(TRootKey root, const TRegistryData& data)
{
    if (!LoadRegistryRoot(root))
        return false;
    if (!MakeFolder(RegistryFolder()))
        return false;
    return WriteFileAtomically(RegistryRootFileName(root), FormatRegistryText(data, RootKeyName(root)));
}
