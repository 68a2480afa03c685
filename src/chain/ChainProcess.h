#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// One run of this program file as a child process, in a process group of its own (a Ctrl-C
// on the terminal reaches the chain, which passes it on), with standard input from /dev/null
// and standard output and error into a log file, so that nothing the child prints can block
// it. The child gets SIGTERM when the chain's process dies without ending it.
class TChainProcess {
public:
    // Starts the program with `args` (without the program name). Empty, with `error` set, when
    // the log file cannot be opened or the program cannot be started.
    static std::optional<TChainProcess> Start(const std::vector<std::string>& args, const std::string& logPath,
                                              std::string& error);

    TChainProcess(TChainProcess&& other) noexcept;
    TChainProcess& operator=(TChainProcess&& other) noexcept;
    TChainProcess(const TChainProcess&) = delete;
    TChainProcess& operator=(const TChainProcess&) = delete;
    ~TChainProcess();  // a child still running is killed and reaped: none is ever left behind

    pid_t Pid() const { return m_pid; }
    // A descriptor that polls readable once the child has ended (-1 when the system has none).
    int EndedFd() const { return m_pidFd; }
    void Signal(int signalNumber) const;
    // Reaps the child when it has ended; its wait status then.
    std::optional<int> TryReap();

private:
    explicit TChainProcess(pid_t pid);

    pid_t m_pid = -1;
    int m_pidFd = -1;
};
