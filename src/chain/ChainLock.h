#pragma once

#include <optional>
#include <string>

// Keeps a second chain run out of the same output folder: an exclusive flock on
// DIR/.export-kredora-chain.lock for as long as the object lives (the system drops it when the
// process ends in any way). The folder is created when it does not exist.
class TChainLock {
public:
    // Empty, with `error` set, when the folder cannot be made or another run holds the lock.
    static std::optional<TChainLock> Acquire(const std::string& outputFolder, std::string& error);

    TChainLock(TChainLock&& other) noexcept;
    TChainLock(const TChainLock&) = delete;
    TChainLock& operator=(const TChainLock&) = delete;
    TChainLock& operator=(TChainLock&&) = delete;
    ~TChainLock();

    static std::string LockFileOf(const std::string& outputFolder);

private:
    explicit TChainLock(int fd) : m_fd(fd) {}

    int m_fd = -1;
};
