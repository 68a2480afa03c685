#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A program run as a child process, in a process group of its own (a Ctrl-C on the terminal
// reaches only the parent, which decides what to pass on), with standard input from /dev/null
// and standard output and error into a file, so that nothing the child prints can block it.
// The child gets SIGTERM when the parent dies without ending it, and SIGTERM has its default
// action in it even when the parent's caller ignores it. An exec that fails is reported
// through a pipe, with its errno, before Start returns.
class TChildProcess {
public:
    struct TLaunch {
        std::string Program;            // the file executed
        std::vector<std::string> Argv;  // from argv[0] on
        std::string OutputFile;         // created or emptied; standard output and error
        // SIGINT, SIGTERM and SIGHUP start blocked, for a program that watches them itself
        // (TTerminationSignals) and must not die of one before it does.
        bool TerminationSignalsBlocked = false;
    };

    // Empty, with `error` set, when the output file cannot be opened or the program cannot be
    // started.
    static std::optional<TChildProcess> Start(const TLaunch& launch, std::string& error);

    TChildProcess(TChildProcess&& other) noexcept;
    TChildProcess& operator=(TChildProcess&& other) noexcept;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess();  // a child still running is killed and reaped: none is ever left behind

    pid_t Pid() const { return m_pid; }
    // A descriptor (pidfd) that polls readable once the child has ended; -1 when the system
    // has none, and then the caller must poll TryReap.
    int EndedFd() const { return m_pidFd; }
    void Signal(int signalNumber) const;
    // Reaps the child when it has ended; its wait status then.
    std::optional<int> TryReap();

private:
    explicit TChildProcess(pid_t pid);

    pid_t m_pid = -1;
    int m_pidFd = -1;
};
