#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The whole content of a file, read into memory: a regular file, a pipe or a device alike.
// The file is copied rather than mapped, so that a file cut short while it is read is an error
// and never a fault on a page that no longer exists. Reading stops at a bound, so that an
// endless input (a device, a pipe that never ends) or one far larger than its kind is refused
// instead of filling the memory. A device other than a terminal is no input at all.
class TFileContent {
public:
    static constexpr std::size_t DefaultMaxBytes = std::size_t{1} << 30;  // 1 GiB

    // Answers false with Error() set when the file cannot be opened or read, is a device other
    // than a terminal, changes while it is read, or holds more than `maxBytes`.
    bool Open(const std::string& path, std::size_t maxBytes = DefaultMaxBytes);
    std::string_view Content() const { return m_content; }
    const std::string& Error() const { return m_error; }

private:
    bool ReadAll(int fd, std::size_t expected, bool regular, std::size_t maxBytes);

    std::string m_content;
    std::string m_error;
};
