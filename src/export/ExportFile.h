#pragma once

#include <string>

// A text file written through an output buffer, with the input/output errors a Windows user
// reads ("File not found", "Invalid filename", "File access denied", "Disk full", ...).
class TExportFile {
public:
    TExportFile() = default;
    ~TExportFile();  // closes without raising
    TExportFile(const TExportFile&) = delete;
    TExportFile& operator=(const TExportFile&) = delete;

    // Creates the file or empties an existing one.
    void Rewrite(const std::string& fileName);
    // The line followed by CR LF.
    void WriteLine(const std::string& line);
    // Writes what is buffered and closes; raises the error of the last write or of the close.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The error for a system error number while working on `fileName`.
    static int RunTimeErrorCode(int systemError, const std::string& fileName);
    static std::string RunTimeErrorText(int code);

private:
    void Flush();
    [[noreturn]] void RaiseFromErrno(int systemError) const;

    int m_fd = -1;
    std::string m_fileName;
    std::string m_buffer;
};
