/*
 * Counts LF bytes chunk by chunk, so memory use does not grow with the file.
 */
#include "FileLineCount.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::optional<long long> CountFileLineEnds(const std::string& path)
{
    // Without blocking: a FIFO at the name must not hold the caller until a writer comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<long long> lines;
    // Asks the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        std::vector<char> chunk(1 << 20);
        long long count = 0;
        for (;;) {
            const ssize_t got = ::read(fd, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            if (got == 0) {
                // Set only at the end of the file, so a read error yields none, not a partial
                // count. "a\nb" counts 1, an empty file 0.
                lines = count;
                break;
            }
            count += std::count(chunk.begin(), chunk.begin() + got, '\n');
        }
    }
    ::close(fd);
    return lines;
}
