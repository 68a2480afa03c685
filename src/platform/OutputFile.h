#pragma once

#include "platform/Exception.h"

#include <string>
#include <string_view>

// How a file that does not exist yet is created.
enum class TNewFileAccess {
    Shared,     // 0666 less the umask, as any file a program creates (import files, reports)
    OwnerOnly,  // 0600, also when an earlier file had another mode (the settings store: a password)
};

// What the caller asks of an output file beyond writing it whole.
struct TOutputFileOptions {
    TNewFileAccess NewFileAccess = TNewFileAccess::Shared;
    // Holds an exclusive lock on the file from Hold until the object goes, against every other
    // writer that asks for one (two exports into one import file).
    bool Exclusive = false;
};

// A system call on an output file failed. `SystemError` is the errno value.
class EOutputFileError : public Exception {
public:
    EOutputFileError(int systemError, std::string path);
    int SystemError;
    std::string Path;
};

// Another writer holds the exclusive lock of the file.
class EOutputFileBusy : public Exception {
public:
    explicit EOutputFileBusy(std::string path);
    std::string Path;
};

// The one way the program writes a file.
//
// A regular file (or a missing one) is never written in place: the content goes into a
// temporary file with a name of its own beside the target (".NAME.XXXXXXXX"), which Commit
// flushes to disk, gives the earlier file's mode and owner (where permitted) and renames over
// the target, and then flushes the folder. Until Commit, and whenever Commit fails, the target
// stays as it was (bytes, mode, owner, times); Abandon, a failure or the destructor removes the
// temporary file. A symbolic link stays a link: the file it names is replaced.
//
// An existing target that is not a regular file (a character device, a FIFO) is written in
// place and never replaced (a socket, which takes no content, is an error), as is a name of an
// open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N, appended to when it is a regular
// file). Opening a FIFO that has
// no reader yet, and writing to one whose reader stops reading, wait until the reader is there
// or a termination signal arrives (TTerminationSignals); the signal raises
// ETerminationRequested.
//
// Errors raise EOutputFileError (or EOutputFileBusy) and leave the target as it was.
class TOutputFile {
public:
    explicit TOutputFile(std::string path, TOutputFileOptions options = {});
    ~TOutputFile();  // Abandon, then releases the locks
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Takes hold of the target without changing anything on disk: follows its symbolic links,
    // and for an exclusive writer locks an existing regular target (raises EOutputFileBusy when
    // another writer holds it). A target that cannot be opened raises nothing here: Begin tells.
    void HoldExisting();
    // HoldExisting, and for an exclusive writer whose target does not exist yet: creates it
    // empty and locked, so that no other writer takes the name while this one works (removed
    // again by Abandon, the destructor or a failure, while the name still holds it). A run
    // that holds several files calls HoldExisting on each first, so that one that meets a
    // lock creates nothing. Called by Begin when the caller did not.
    void Hold();
    // Opens the temporary file (or the target in place). Raises EOutputFileError.
    void Begin();
    // Buffered; Begin must have been called.
    void Write(std::string_view bytes);
    // Puts the written content in place as described above. For an exclusive writer the new
    // file is locked before the rename, and a target that appeared since Hold and is locked by
    // another writer raises EOutputFileBusy (the temporary file removed).
    void Commit();
    // Removes the temporary file of an uncommitted content; the target stays as it was.
    void Abandon() noexcept;

    const std::string& Path() const { return m_path; }
    // The file that is (or will be) replaced: the path with its symbolic links followed.
    const std::string& Target() const { return m_target; }
    // Whether the content goes into the target itself (a device, FIFO, socket, descriptor name).
    bool InPlace() const { return m_inPlace; }
    bool Committed() const { return m_committed; }

private:
    void Resolve();
    void LockTarget();
    void CreatePlaceholder();
    void RemovePlaceholder() noexcept;
    void OpenInPlace();
    void OpenTemporary();
    void Flush();
    void WriteRaw(const char* data, size_t size);
    void CommitTemporary();
    void TakeOverEarlierAttributes();
    void RenameIntoPlace();
    [[noreturn]] void Raise(int systemError) const;

    std::string m_path;
    TOutputFileOptions m_options;
    std::string m_target;
    std::string m_temporary;
    bool m_resolved = false;
    bool m_held = false;
    bool m_placeholder = false;  // the target is the empty file Hold created
    bool m_inPlace = false;
    bool m_appendInPlace = false;
    bool m_targetExisted = false;
    bool m_committed = false;
    int m_heldTargetFd = -1;   // the earlier file, locked (exclusive writers)
    int m_holdError = 0;       // why the earlier file could not be opened for its lock
    int m_fd = -1;             // the temporary file, or the target in place
    std::string m_buffer;
};

// Writes `content` as the whole new file at `path` with a TOutputFile. Answers false, with the
// reason in `problem` when given (the system's text, or "interrupted by SIGTERM (signal 15)"
// when a signal ended a wait for a FIFO's reader), leaving the earlier file as it was. Never
// raises.
bool WriteWholeFile(const std::string& path, std::string_view content, TOutputFileOptions options = {},
                    std::string* problem = nullptr);
