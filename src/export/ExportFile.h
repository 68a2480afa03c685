#pragma once

#include "platform/Exception.h"

#include <optional>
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

    // The run-time code for a system error number while working on `fileName`, when the number
    // means one of the listed conditions (2, 3, 4, 5, 101); none for any other number.
    static std::optional<int> RunTimeErrorCode(int systemError, const std::string& fileName);
    static std::string RunTimeErrorText(int code);
    // The listed code with its text, else "I/O error %d" with the system error number.
    static EInOutError RunTimeError(int systemError, const std::string& fileName);

private:
    void Flush();
    [[noreturn]] void RaiseFromErrno(int systemError) const;

    int m_fd = -1;
    std::string m_fileName;
    std::string m_buffer;
};
