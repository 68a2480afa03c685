// The one way the tests start a program as a child process: its command line, environment,
// standard streams and signal state at start, then its standard error as it comes, signals from
// the test, and its end within a generous deadline.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Where one standard stream of the child goes.
struct TTestStream {
    enum TKind {
        Inherit,     // the test's own
        Null,        // /dev/null
        File,        // Path, created or truncated (standard input: read from Path)
        Descriptor,  // Fd of the test, duplicated
        Pipe,        // a pipe the test reads (standard error only): ErrSoFar, WaitForError
        Closed,      // closed in the child
        ClosedPipe,  // a pipe whose reading end is already closed
        SameAsError, // standard output only: where standard error goes
    };
    TKind Kind = Null;
    std::string Path;
    int Fd = -1;

    static TTestStream ToFile(std::string path) { return {File, std::move(path), -1}; }
    static TTestStream ToDescriptor(int fd) { return {Descriptor, std::string(), fd}; }
};

struct TTestProcessOptions {
    TTestStream In;                            // /dev/null unless told
    TTestStream Out;
    TTestStream Err;
    bool OwnEnvironment = false;               // Environment replaces the test's environment
    std::vector<std::string> Environment;
    bool SearchPath = false;                   // the program is found on PATH
    // The signal state the program starts with: these signals blocked, these ignored, and
    // SIGINT, SIGTERM, SIGHUP and SIGPIPE otherwise at their default, as from a shell.
    std::vector<int> Blocked;
    std::vector<int> Ignored;
    // Instead: the signal mask and dispositions of the test, as a plain exec leaves them.
    bool InheritSignals = false;
};

struct TTestProcessEnd {
    bool Exited = false;  // false: ended by a signal
    int Status = -1;      // the exit status, or minus the signal that ended it
    std::string Out;      // standard output when it went to a file
    std::string Err;      // standard error when it went to a file or a pipe
};

std::string ReadWholeFile(const std::string& path);

class TTestProcess {
public:
    TTestProcess(const std::string& program, const std::vector<std::string>& args,
                 const TTestProcessOptions& options = {});
    ~TTestProcess();  // a child still running is killed and reaped
    TTestProcess(const TTestProcess&) = delete;
    TTestProcess& operator=(const TTestProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    int StartError() const { return m_startError; }  // errno of a failed start
    pid_t Pid() const { return m_pid; }
    void Signal(int signalNumber) const;

    // Standard error so far (a pipe is read without waiting, a file read as it is).
    std::string ErrSoFar();
    // Reads the standard error pipe until `seen` holds for what came so far; false when the
    // program closed it first.
    bool WaitForError(const std::function<bool(const std::string&)>& seen);
    // Waits until `ready` holds; false when the program ended first or the deadline passed.
    bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds deadline = std::chrono::seconds(120));
    // Whether the program has ended (it is not reaped).
    bool HasEnded();
    // Waits for the end. A program still running at the deadline is killed; `endedInTime`, when
    // given, says whether it ended by itself.
    TTestProcessEnd Wait(std::chrono::seconds deadline = std::chrono::seconds(120), bool* endedInTime = nullptr);

private:
    bool Drain(int timeoutMs);

    pid_t m_pid = -1;
    int m_startError = 0;
    bool m_reaped = false;
    int m_errFd = -1;
    std::string m_err;
    std::string m_outPath;
    std::string m_errPath;
};

// Polls `ready` every 20 ms up to `limit`; the deadlines are generous, never a measure.
bool Eventually(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(180));
