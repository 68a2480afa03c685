#include "OutputFile.h"

#include "platform/TerminationSignals.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// The system follows at most 40 links in one path.
constexpr int kMaxLinks = 40;
// Room left in a name for the dot, the separator and the random part of a temporary name.
constexpr size_t kMaxKeptNameBytes = 200;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder with its links resolved, or empty when it cannot be resolved.
std::string RealFolder(const std::string& path)
{
    char* real = ::realpath(FolderOf(path).c_str(), nullptr);
    if (!real)
        return std::string();
    std::string folder(real);
    std::free(real);
    return folder;
}

// Names under /proc (/dev/stdout, /dev/fd/1, /proc/self/fd/1) stand for open descriptors:
// their links lead to pipes, terminals or a file that a shell opened for appending.
bool IsDescriptorName(const std::string& path)
{
    const std::string folder = RealFolder(path);
    return folder == "/proc" || folder.rfind("/proc/", 0) == 0;
}

// The number N of a name of this process's own descriptor (/dev/fd/N, /proc/self/fd/N).
std::optional<int> OwnDescriptorNumber(const std::string& path)
{
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    if (RealFolder(path) != "/proc/" + std::to_string(::getpid()) + "/fd")
        return std::nullopt;
    return std::stoi(name);
}

std::string RandomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(8, ' ');
    for (char& letter : suffix)
        letter = kLetters[pick(generator)];
    return suffix;
}

// 0 when the lock is taken, else the errno value (EAGAIN: another writer holds it).
int TryExclusiveLock(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // An open file description's lock: it goes with the descriptor, so a run that ends in any
    // way leaves none behind, and it meets the locks of other processes on network shares too.
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return 0;
        if (errno != EINTR)
            break;
    }
    // A file system without locks is written as it always was.
    return errno == EAGAIN || errno == EACCES ? EAGAIN : 0;
}

void CloseQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Waits until `fd` can take `events` or a termination signal arrives (raised). `timeoutMs`
// -1 waits for good.
void WaitForDescriptor(int fd, short events, int timeoutMs)
{
    std::array<pollfd, 2> fds{{{fd, events, 0}, {TTerminationSignals::ReceivedFd(), POLLIN, 0}}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    pollfd* first = fd >= 0 ? fds.data() : fds.data() + 1;
    for (;;) {
        ThrowIfTerminationRequested();
        const int ready = ::poll(first, count, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        ThrowIfTerminationRequested();
        return;
    }
}

} // namespace

EOutputFileError::EOutputFileError(int systemError, std::string path)
    : Exception("'" + path + "': " + std::strerror(systemError)), SystemError(systemError), Path(std::move(path))
{
}

EOutputFileBusy::EOutputFileBusy(std::string path)
    : Exception("Another writer holds the file '" + path + "'"), Path(std::move(path))
{
}

TOutputFile::TOutputFile(std::string path, TOutputFileOptions options)
    : m_path(std::move(path)), m_options(options)
{
}

TOutputFile::~TOutputFile()
{
    Abandon();
    CloseQuietly(m_fd);
    CloseQuietly(m_heldTargetFd);
}

void TOutputFile::Raise(int systemError) const
{
    throw EOutputFileError(systemError, m_path);
}

void TOutputFile::HoldExisting()
{
    if (m_resolved)
        return;
    if (m_path.empty())
        Raise(ENOENT);
    Resolve();
    m_resolved = true;
    if (!m_inPlace && m_targetExisted && m_options.Exclusive)
        LockTarget();
}

void TOutputFile::Hold()
{
    HoldExisting();
    if (m_held)
        return;
    m_held = true;
    if (!m_targetExisted && m_options.Exclusive)
        CreatePlaceholder();
}

void TOutputFile::CreatePlaceholder()
{
    const mode_t mode = m_options.NewFileAccess == TNewFileAccess::OwnerOnly ? 0600 : 0666;
    const int fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
    if (fd < 0) {
        // Another writer's file since: held like any existing one. A folder that is missing or
        // cannot be written is told by Begin.
        if (errno == EEXIST) {
            m_targetExisted = true;
            LockTarget();
        }
        return;
    }
    m_heldTargetFd = fd;
    m_targetExisted = true;
    m_placeholder = true;
    if (TryExclusiveLock(m_heldTargetFd) != 0) {
        RemovePlaceholder();
        throw EOutputFileBusy(m_path);
    }
}

// Only while the name still is the empty file this writer created.
void TOutputFile::RemovePlaceholder() noexcept
{
    if (!m_placeholder)
        return;
    m_placeholder = false;
    struct stat held {};
    struct stat named {};
    if (m_heldTargetFd >= 0 && ::fstat(m_heldTargetFd, &held) == 0 && ::lstat(m_target.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino && named.st_size == 0)
        ::unlink(m_target.c_str());
    CloseQuietly(m_heldTargetFd);
    m_targetExisted = false;
}

// Follows the links of the last part of the path, one by one, so that a link whose target does
// not exist yet names the file the new content creates.
void TOutputFile::Resolve()
{
    m_target = m_path;
    if (IsDescriptorName(m_target)) {
        m_inPlace = true;
        m_targetExisted = true;
        return;
    }
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        struct stat info {};
        if (::lstat(m_target.c_str(), &info) != 0) {
            m_targetExisted = false;
            return;
        }
        if (!S_ISLNK(info.st_mode)) {
            m_targetExisted = true;
            // Devices, FIFOs and sockets are written in place; a folder fails in Begin.
            m_inPlace = !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
            return;
        }
        std::array<char, 4096> link{};
        const ssize_t length = ::readlink(m_target.c_str(), link.data(), link.size() - 1);
        if (length < 0)
            return;
        const std::string to(link.data(), static_cast<size_t>(length));
        m_target = !to.empty() && to[0] == '/' ? to : FolderOf(m_target) + "/" + to;
        if (IsDescriptorName(m_target)) {
            m_inPlace = true;
            m_targetExisted = true;
            return;
        }
    }
    // A loop of links: the open in Begin reports it.
    m_target = m_path;
}

void TOutputFile::LockTarget()
{
    m_heldTargetFd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (m_heldTargetFd < 0) {
        // A file this run may not write is not replaced either: Begin tells why.
        m_holdError = errno;
        return;
    }
    struct stat info {};
    if (::fstat(m_heldTargetFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        CloseQuietly(m_heldTargetFd);
        return;
    }
    if (TryExclusiveLock(m_heldTargetFd) != 0) {
        CloseQuietly(m_heldTargetFd);
        throw EOutputFileBusy(m_path);
    }
}

void TOutputFile::Begin()
{
    Hold();
    if (m_fd >= 0 || m_committed)
        return;
    if (m_holdError != 0)
        Raise(m_holdError);
    if (m_inPlace)
        OpenInPlace();
    else
        OpenTemporary();
    m_buffer.reserve(kBufferSize + 1024);
}

void TOutputFile::OpenInPlace()
{
    struct stat info {};
    const bool known = ::stat(m_path.c_str(), &info) == 0;
    const bool regular = known && S_ISREG(info.st_mode);
    const bool fifo = known && S_ISFIFO(info.st_mode);
    // A regular file behind a descriptor's name was opened by the caller's shell: appended to.
    m_appendInPlace = regular;
    // A file behind one of this process's own descriptors is written through that descriptor, at
    // its offset: a fresh open would write over what the program prints there too.
    if (const std::optional<int> own = OwnDescriptorNumber(m_target); own && regular) {
        m_fd = ::fcntl(*own, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0)
            Raise(errno);
        return;
    }
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (regular ? O_APPEND : 0);
    for (int pause = 10;; pause = std::min(pause * 2, 250)) {
        m_fd = ::open(m_path.c_str(), flags);
        if (m_fd >= 0)
            return;
        if (errno == EINTR)
            continue;
        // A FIFO without a reader: no event tells that one came, so look again now and then.
        // (A socket answers the same, and never takes a file's content: an error.)
        if (errno != ENXIO || !fifo)
            Raise(errno);
        WaitForDescriptor(-1, 0, pause);
    }
}

void TOutputFile::OpenTemporary()
{
    struct stat info {};
    if (m_targetExisted && ::stat(m_target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        Raise(EISDIR);
    const std::string folder = FolderOf(m_target);
    const std::string name = NameOf(m_target).substr(0, kMaxKeptNameBytes);
    const mode_t mode = m_options.NewFileAccess == TNewFileAccess::OwnerOnly ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = folder + "/." + name + "." + RandomSuffix();
        m_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
        if (m_fd >= 0) {
            m_temporary = temporary;
            return;
        }
        if (errno != EEXIST && errno != EINTR)
            Raise(errno);
    }
    Raise(EEXIST);
}

void TOutputFile::Write(std::string_view bytes)
{
    if (m_fd < 0)
        Raise(EBADF);
    m_buffer.append(bytes.data(), bytes.size());
    if (m_buffer.size() >= kBufferSize)
        Flush();
}

void TOutputFile::Flush()
{
    std::string buffer;
    buffer.swap(m_buffer);
    WriteRaw(buffer.data(), buffer.size());
}

void TOutputFile::WriteRaw(const char* data, size_t size)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(m_fd, data + written, size - written);
        if (n >= 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        // A pipe or device that takes nothing now: wait for room or a termination signal.
        if (errno == EAGAIN && m_inPlace) {
            WaitForDescriptor(m_fd, POLLOUT, -1);
            continue;
        }
        Raise(errno);
    }
}

void TOutputFile::Commit()
{
    if (m_committed)
        return;
    if (m_fd < 0)
        Begin();
    Flush();
    if (m_inPlace) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            Raise(errno);
        m_committed = true;
        return;
    }
    CommitTemporary();
}

void TOutputFile::CommitTemporary()
{
    if (::fsync(m_fd) != 0)
        Raise(errno);
    TakeOverEarlierAttributes();
    if (m_options.Exclusive && TryExclusiveLock(m_fd) != 0)
        throw EOutputFileBusy(m_path);
    RenameIntoPlace();
    m_temporary.clear();
    m_placeholder = false;
    m_committed = true;
    // Makes the rename itself durable. The new file is in place already: a folder that cannot
    // be flushed (a file system without it) changes nothing of that.
    const int folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    // m_fd stays open: for an exclusive writer it holds the lock of the file now in place.
}

void TOutputFile::TakeOverEarlierAttributes()
{
    struct stat earlier {};
    const bool existing = ::stat(m_target.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode);
    if (m_options.NewFileAccess == TNewFileAccess::OwnerOnly) {
        if (::fchmod(m_fd, S_IRUSR | S_IWUSR) != 0)
            Raise(errno);
        return;
    }
    if (!existing)
        return;
    // The owner only where the system allows it (root, or a group of one's own).
    if (::fchown(m_fd, earlier.st_uid, earlier.st_gid) != 0 &&
        ::fchown(m_fd, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
        // the new file keeps this user's group
    }
    if (::fchmod(m_fd, earlier.st_mode & 07777) != 0)
        Raise(errno);
}

void TOutputFile::RenameIntoPlace()
{
    if (!m_targetExisted && m_options.Exclusive) {
        // A target that appeared since Hold may be another writer's, still locked.
        if (::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (errno != EEXIST && errno != EINVAL && errno != ENOSYS)
            Raise(errno);
        if (errno == EEXIST) {
            m_targetExisted = true;
            LockTarget();
        }
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        Raise(errno);
}

void TOutputFile::Abandon() noexcept
{
    if (m_committed)
        return;
    RemovePlaceholder();
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    CloseQuietly(m_fd);
    m_buffer.clear();
}

bool WriteWholeFile(const std::string& path, std::string_view content, TOutputFileOptions options,
                    std::string* problem)
{
    try {
        TOutputFile file(path, options);
        file.Begin();
        file.Write(content);
        file.Commit();
        return true;
    } catch (const ETerminationRequested& interruption) {
        if (problem)
            *problem = "interrupted by " + SignalDescription(interruption.SignalNumber);
    } catch (const EOutputFileError& error) {
        if (problem)
            *problem = std::strerror(error.SystemError);
    } catch (const std::exception& error) {
        if (problem)
            *problem = error.what();
    }
    return false;
}
