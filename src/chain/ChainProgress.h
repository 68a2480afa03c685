#pragma once

#include <cstddef>
#include <string>

// The chain's progress lines on a descriptor whose reader may stop reading (standard error
// piped into a pager that is not scrolled): a line the descriptor cannot take at once is
// dropped and counted, so that the scheduler, its time limits and its signals never wait for
// the reader.
class TChainProgress {
public:
    explicit TChainProgress(int fd) : m_fd(fd) {}

    // `line` without its line end.
    void Line(const std::string& line);
    std::size_t Dropped() const { return m_dropped; }

private:
    int m_fd;
    std::size_t m_dropped = 0;
};
