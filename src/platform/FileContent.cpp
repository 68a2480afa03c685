/*
 * Reads a whole input into memory between two looks at its state. Open judges the opened
 * descriptor with fstat, ReadAll drains it in 64 KiB blocks, and a second fstat shows whether a
 * regular file changed meanwhile. A failure at any step leaves the content empty and the error
 * text set.
 */
#include "FileContent.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SizeText(std::size_t bytes)
{
    // The default bound of 1 << 30 reads "1024 MiB"; 1000 reads "1000 bytes".
    if (bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

bool SameVersion(const struct stat& before, const struct stat& after)
{
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

}  // namespace

bool TFileContent::Open(const std::string& path, std::size_t maxBytes)
{
    m_content.clear();
    m_error.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    struct stat before {};
    bool ok = ::fstat(fd, &before) == 0;
    // The zero-initialised struct keeps this defined even when fstat failed.
    const bool regular = S_ISREG(before.st_mode);
    if (!ok) {
        m_error = std::strerror(errno);
    } else if (S_ISDIR(before.st_mode)) {
        m_error = std::strerror(EISDIR);
        ok = false;
    } else if (!regular && !S_ISFIFO(before.st_mode) && !S_ISSOCK(before.st_mode) && !::isatty(fd)) {
        // a device such as /dev/zero: endless or not text at all
        m_error = "not a regular file, a pipe or a terminal";
        ok = false;
    } else if (regular && static_cast<std::size_t>(before.st_size) > maxBytes) {
        m_error = "more than " + SizeText(maxBytes) + ", too large to be read";
        ok = false;
    } else {
        // Only a regular file has a size to rely on, so other inputs pass 0 and skip the
        // comparison afterwards.
        ok = ReadAll(fd, regular ? static_cast<std::size_t>(before.st_size) : 0, regular, maxBytes);
    }
    struct stat after {};
    // The length comparison also catches a read that came out shorter or longer although both
    // states agree.
    if (ok && regular && (::fstat(fd, &after) != 0 || !SameVersion(before, after) || m_content.size() != static_cast<std::size_t>(after.st_size))) {
        m_error = "the file changed while it was read";
        ok = false;
    }
    ::close(fd);
    // Swapping gives the memory back, whereas clear() would keep the reserved capacity.
    if (!ok)
        std::string().swap(m_content);
    return ok;
}

bool TFileContent::ReadAll(int fd, std::size_t expected, bool regular, std::size_t maxBytes)
{
    m_content.reserve(std::min(expected, maxBytes));
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        // Checked before appending, so the content never exceeds the bound. A regular file passed
        // the size check in Open, so going over it here means that it grew.
        if (m_content.size() + static_cast<std::size_t>(n) > maxBytes) {
            m_error = regular ? "the file changed while it was read"
                              : "more than " + SizeText(maxBytes) + " without an end, too large to be read";
            return false;
        }
        m_content.append(block, static_cast<std::size_t>(n));
    }
}
