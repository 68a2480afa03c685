/*
 * Gives a file's bytes as one view, whichever way they were obtained. Open drops the earlier
 * content, then lets fstat choose between refusing a folder, mapping a regular file and collecting
 * a stream through ReadStream. The view points into the mapping or into m_buffer, so what
 * Content() returned is valid only until the next Open or the destructor.
 */
#include "MappedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

TMappedFile::~TMappedFile()
{
    Close();
}

void TMappedFile::Close()
{
    if (m_mapping)
        ::munmap(m_mapping, m_mappedSize);
    m_mapping = nullptr;
    m_mappedSize = 0;
    m_buffer.clear();
    m_content = {};
}

bool TMappedFile::Open(const std::string& path)
{
    Close();
    m_error.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0;
    if (!ok) {
        m_error = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        m_error = std::strerror(EISDIR);
        // mmap rejects a length of 0, so an empty regular file matches no branch here and succeeds
        // with empty content.
        ok = false;
    } else if (S_ISREG(status.st_mode) && status.st_size > 0) {
        m_mappedSize = static_cast<std::size_t>(status.st_size);
        void* mapping = ::mmap(nullptr, m_mappedSize, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED) {
            m_error = std::strerror(errno);
            m_mappedSize = 0;
            ok = false;
        } else {
            m_mapping = mapping;
            ::madvise(m_mapping, m_mappedSize, MADV_SEQUENTIAL);
            m_content = std::string_view(static_cast<const char*>(m_mapping), m_mappedSize);
        }
    } else if (!S_ISREG(status.st_mode)) {
        ok = ReadStream(fd);
    }
    ::close(fd);
    // The mapping outlives the closed descriptor.
    return ok;
}

bool TMappedFile::ReadStream(int fd)
{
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
            break;
        m_buffer.append(block, static_cast<std::size_t>(n));
    }
    // Set only after the last append, because a growing buffer may move its bytes.
    m_content = m_buffer;
    return true;
}
