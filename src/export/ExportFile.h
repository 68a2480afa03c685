#pragma once

#include "platform/Exception.h"
#include "platform/OutputFile.h"

#include <memory>
#include <optional>
#include <string>

// Another export holds the lock of an import file.
class EExportFileBusy : public Exception {
public:
    explicit EExportFileBusy(const std::string& fileName);
    std::string FileName;
};

// An import file, written through the program's one writer (platform/OutputFile.h), with the
// input/output errors a Windows user reads ("File not found", "Invalid filename", "File access
// denied", "Disk full", ...). The new content replaces the earlier file only when Commit is
// called; until then, and whenever the run fails or ends early, the earlier file stays as it
// was and a file the run created is removed.
//
// An exclusive lock guards the file against other exports: taken by Hold before anything is
// written, on the file now in place after Commit, and kept until the object goes.
class TExportFile {
public:
    TExportFile() = default;
    ~TExportFile();  // abandons an uncommitted content without raising, then releases the lock
    TExportFile(const TExportFile&) = delete;
    TExportFile& operator=(const TExportFile&) = delete;

    // Locks `fileName` when it is an existing regular file, without changing anything.
    // Raises EExportFileBusy when another export holds the lock; other failures are left for
    // Rewrite.
    void HoldExisting(const std::string& fileName);
    // HoldExisting, and a file that does not exist yet is created empty and held the same way,
    // so that another export cannot take it while this run works (removed when the run ends
    // without writing it). A run calls HoldExisting on each of its files first: one that meets
    // a lock creates nothing.
    void Hold(const std::string& fileName);
    // Starts the new content of the file (a temporary file beside it); raises the run-time
    // error when it cannot be written there, EExportFileBusy when another export holds it.
    void Rewrite(const std::string& fileName);
    // The line followed by CR LF.
    void WriteLine(const std::string& line);
    // Puts the whole new content in place (flushed to disk); raises the error of a write, of
    // the flush or of the rename, leaving the earlier file as it was.
    void Commit();
    // Drops an uncommitted content: the earlier file stays, a file the run created goes.
    void Abandon() noexcept;
    // Releases the file and its lock (one file for both sides is held again by the other).
    void Release() noexcept;
    bool IsOpen() const;

    // The run-time code for a system error number while working on `fileName`, when the number
    // means one of the listed conditions (2, 3, 4, 5, 101); none for any other number.
    static std::optional<int> RunTimeErrorCode(int systemError, const std::string& fileName);
    static std::string RunTimeErrorText(int code);
    // The listed code with its text, else "I/O error %d" with the system error number.
    static EInOutError RunTimeError(int systemError, const std::string& fileName);

private:
    TOutputFile& OutputFor(const std::string& fileName);
    template <class F>
    void Translated(const F& action);

    std::unique_ptr<TOutputFile> m_output;
    std::string m_fileName;
};
