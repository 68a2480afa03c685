/*
 * Walks down a folder tree one descriptor at a time: Open takes the starting folder by path, and
 * OpenOrCreate makes and opens a single child relative to the descriptor it holds. A failure comes
 * back as an errno value in `error` beside an object whose descriptor is -1. Moving an object
 * leaves -1 behind, so a descriptor has one owner and is closed once.
 */
#include "FolderBeneath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int OpenFolderAt(int parentFd, const std::string& name)
{
    int fd;
    do
        fd = ::openat(parentFd, name.c_str(), kFolderFlags | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

TFolderBeneath TFolderBeneath::Open(const std::string& path, int& error)
{
    int fd;
    do
        fd = ::open(path.c_str(), kFolderFlags);
    while (fd < 0 && errno == EINTR);
    error = fd < 0 ? errno : 0;
    return TFolderBeneath(fd);
}

TFolderBeneath TFolderBeneath::OpenOrCreate(const std::string& name, int& error) const
{
    error = 0;
    if (m_fd < 0) {
        error = EBADF;
        return {};
    }
    // One plain component only: O_NOFOLLOW guards just the last part, so in "a/b" a link at "a"
    // would be followed, and ".." would climb out.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        error = EINVAL;
        return {};
    }
    if (::mkdirat(m_fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
        error = errno;
        return {};
    }
    const int fd = OpenFolderAt(m_fd, name);
    if (fd >= 0)
        return TFolderBeneath(fd);
    // Saved before KindOf, whose fstatat may overwrite errno. For Missing or Folder this value
    // stands, such as EACCES.
    error = errno;
    // O_NOFOLLOW with O_DIRECTORY gives ENOTDIR for some links: the kind says which it was.
    const TKind kind = KindOf(name);
    if (kind == TKind::Link)
        error = ELOOP;
    else if (kind == TKind::Other)
        error = ENOTDIR;
    return {};
}

TFolderBeneath::TKind TFolderBeneath::KindOf(const std::string& name) const
{
    struct stat info{};
    if (::fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return TKind::Missing;
    if (S_ISLNK(info.st_mode))
        return TKind::Link;
    return S_ISDIR(info.st_mode) ? TKind::Folder : TKind::Other;
}

TFolderBeneath::TFolderBeneath(TFolderBeneath&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

TFolderBeneath& TFolderBeneath::operator=(TFolderBeneath&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

TFolderBeneath::~TFolderBeneath()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
