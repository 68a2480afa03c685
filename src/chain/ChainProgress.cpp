#include "ChainProgress.h"

#include <cerrno>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

void TChainProgress::Line(const std::string& line)
{
    const std::string text = line + "\n";
    // A pipe that reports room takes a write of up to PIPE_BUF bytes whole and at once.
    pollfd room{m_fd, POLLOUT, 0};
    const bool ready = text.size() <= PIPE_BUF && ::poll(&room, 1, 0) == 1 && (room.revents & POLLOUT) != 0 &&
                       (room.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    if (!ready) {
        ++m_dropped;
        return;
    }
    ssize_t written = -1;
    do
        written = ::write(m_fd, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(text.size()))
        ++m_dropped;
}
