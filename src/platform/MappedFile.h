#pragma once

#include <string>
#include <string_view>

// The whole content of a file for reading in place: mapped into memory when it is a regular file,
// else (a pipe, a device) read into a buffer.
class TMappedFile {
public:
    TMappedFile() = default;
    ~TMappedFile();
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    // Answers false with Error() set when the file cannot be opened or read.
    bool Open(const std::string& path);
    std::string_view Content() const { return m_content; }
    const std::string& Error() const { return m_error; }

private:
    bool ReadStream(int fd);
    void Close();

    void* m_mapping = nullptr;
    std::size_t m_mappedSize = 0;
    std::string m_buffer;
    std::string_view m_content;
    std::string m_error;
};
