/*
 * Guards an output folder with a non-blocking exclusive flock on a file inside it. Acquire creates
 * the folder, opens the file and locks it; the returned object owns the descriptor, and closing
 * that releases the lock. The lock file itself stays in the folder.
 */
#include "ChainLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

std::optional<TChainLock> TChainLock::Acquire(const std::string& outputFolder, std::string& error)
{
    std::error_code made;
    std::filesystem::create_directories(outputFolder, made);
    if (made || !std::filesystem::is_directory(outputFolder, made)) {
        error = "the output folder '" + outputFolder + "' cannot be created" + (made ? ": " + made.message() : "");
        return std::nullopt;
    }
    const std::string path = LockFileOf(outputFolder);
    // A link there is not followed out of the folder (a file elsewhere would be created).
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0) {
        error = errno == ELOOP ? "the lock file '" + path + "' is a symbolic link; the chain follows no link out of '" +
                                     outputFolder + "'"
                               : "the lock file '" + path + "' cannot be opened: " + std::strerror(errno);
        return std::nullopt;
    }
    // Only an interrupted call is repeated; a lock held elsewhere fails at once with EWOULDBLOCK
    // instead of waiting.
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Saved because close may change errno, which the message below depends on.
        const int lockError = errno;
        ::close(fd);
        error = lockError == EWOULDBLOCK
                    ? "another chain run is writing into '" + outputFolder + "'; this one writes nothing"
                    : "the lock file '" + path + "' cannot be locked: " + std::strerror(lockError);
        return std::nullopt;
    }
    return TChainLock(fd);
}

// The source is left with -1, so its destructor does not close the descriptor and release the lock
// that the new object now holds.
TChainLock::TChainLock(TChainLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

TChainLock::~TChainLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string TChainLock::LockFileOf(const std::string& outputFolder)
{
    // "out" and "out/" give the same path.
    return (outputFolder.ends_with('/') ? outputFolder : outputFolder + "/") + ".export-kredora-chain.lock";
}
