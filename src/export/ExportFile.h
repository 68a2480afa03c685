#pragma once

#include "platform/Exception.h"

#include <optional>
#include <string>

// Another export holds the lock of an import file.
class EExportFileBusy : public Exception {
public:
    explicit EExportFileBusy(const std::string& fileName);
    std::string FileName;
};

// A text file written through an output buffer, with the input/output errors a Windows user
// reads ("File not found", "Invalid filename", "File access denied", "Disk full", ...).
class TExportFile {
public:
    TExportFile() = default;
    ~TExportFile();  // closes without raising
    TExportFile(const TExportFile&) = delete;
    TExportFile& operator=(const TExportFile&) = delete;

    // Takes the writing lock of `fileName` when it is an existing regular file, without
    // changing it, so that a run that cannot have all its files changes none. Raises
    // EExportFileBusy when another export holds the lock; other failures are left for Rewrite.
    // A file that does not exist yet is created empty and held the same way.
    void LockExisting(const std::string& fileName);
    // Removes and closes a file that LockExisting created when it was never rewritten since (a
    // run that ends before it reaches that file leaves no trace of it).
    void DiscardUnwritten();
    // Whether the open file is the one `fileName` names (the same file under another name too).
    bool Refers(const std::string& fileName) const;
    // Creates the file or empties an existing one, under an exclusive lock taken before the
    // file is emptied and held until Close; raises EExportFileBusy when another export holds it.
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
    // false when another open file holds a lock on the file
    bool TryLock() const;
    void OpenForWriting(const std::string& fileName);
    [[noreturn]] void RaiseFromErrno(int systemError) const;

    int m_fd = -1;
    std::string m_fileName;
    bool m_createdUnwritten = false;
    std::string m_buffer;
};
