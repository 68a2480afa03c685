// One run of the real export-kredora-cli as a child process of the test: standard output to a
// file, standard error read as it comes, signals sent from the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

struct TEnded {
    bool Exited = false;  // false: killed by a signal
    int Status = -1;      // the exit status, or minus the signal that killed it
    std::string Out;
    std::string Err;
};

struct TSpawnOptions {
    // Starts with SIGINT, SIGTERM and SIGHUP blocked, for a test that needs one of them pending
    // before main runs; otherwise the child starts with an empty signal mask, as from a shell.
    bool SignalsPendingBeforeMain = false;
    // Set to be ignored when the program starts, as nohup or a background job does.
    std::vector<int> Ignored;
    // Standard output and error are pipes whose reading end is already closed.
    bool ClosedPipes = false;
};

// The child is asleep in an open call (of a named pipe that has no partner yet).
inline bool IsAsleepOpening(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string syscall;
    std::getline(std::ifstream(proc + "/syscall"), syscall);
    std::string stat;
    std::getline(std::ifstream(proc + "/stat"), stat);
    const size_t state = stat.rfind(')');
    return syscall.rfind(std::to_string(SYS_openat) + " ", 0) == 0 && state != std::string::npos &&
           stat.compare(state, 3, ") S") == 0;
}

class TExporterProcess {
public:
    TExporterProcess(const std::vector<std::string>& args, const std::string& outPath,
                     const TSpawnOptions& options = {})
        : m_outPath(outPath)
    {
        int errPipe[2];
        int outPipe[2];
        EXPECT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (options.ClosedPipes)
            posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        if (options.ClosedPipes) {
            ::close(errPipe[0]);
            errPipe[0] = -1;
        }
        ::close(outPipe[0]);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t mask;
        sigemptyset(&mask);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            if (options.SignalsPendingBeforeMain && signalNumber != SIGPIPE)
                sigaddset(&mask, signalNumber);
            if (std::find(options.Ignored.begin(), options.Ignored.end(), signalNumber) == options.Ignored.end())
                sigaddset(&defaults, signalNumber);
        }
        posix_spawnattr_setsigmask(&attributes, &mask);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::vector<std::string> all = args;
        all.insert(all.begin(), KREDORA_CLI_PATH);
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // An ignored disposition is what a child inherits through exec.
        std::vector<struct sigaction> before(options.Ignored.size());
        for (size_t i = 0; i < options.Ignored.size(); ++i) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(options.Ignored[i], &ignore, &before[i]);
        }
        EXPECT_EQ(posix_spawn(&m_pid, KREDORA_CLI_PATH, &actions, &attributes, argv.data(), environ), 0);
        for (size_t i = 0; i < options.Ignored.size(); ++i)
            ::sigaction(options.Ignored[i], &before[i], nullptr);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(errPipe[1]);
        ::close(outPipe[1]);
        m_errFd = errPipe[0];
    }
    ~TExporterProcess()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_errFd >= 0)
            ::close(m_errFd);
    }
    TExporterProcess(const TExporterProcess&) = delete;
    TExporterProcess& operator=(const TExporterProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // Reads standard error until `seen` holds for what came so far; false when the program
    // closed it first (it ended).
    bool WaitForError(const std::function<bool(const std::string&)>& seen)
    {
        while (!seen(m_err))
            if (!Drain(-1))
                return false;
        return true;
    }
    // Waits until `ready` holds; false when the program has ended first, or has not got there
    // after a generous deadline.
    bool WaitFor(const std::function<bool()>& ready)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!ready()) {
            if (HasEnded() || std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Signal(int signalNumber) const { ::kill(m_pid, signalNumber); }

    // Waits for the end. A program that has not ended after the generous deadline is killed
    // and the test fails: it would have waited for good.
    TEnded Wait(std::chrono::seconds deadline = std::chrono::seconds(120))
    {
        const auto giveUp = std::chrono::steady_clock::now() + deadline;
        int status = 0;
        for (;;) {
            Drain(20);
            const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid)
                break;
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "the program did not end; killed";
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
        }
        m_reaped = true;
        while (Drain(0)) {
        }
        std::ifstream out(m_outPath, std::ios::binary);
        std::ostringstream outText;
        outText << out.rdbuf();
        return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), outText.str(), m_err};
    }

private:
    bool HasEnded()
    {
        Drain(0);
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }
    // Reads what standard error holds, waiting up to `timeoutMs` (-1: until something comes);
    // false at its end or when nothing came.
    bool Drain(int timeoutMs)
    {
        if (m_errFd < 0)
            return false;
        pollfd errFd{m_errFd, POLLIN, 0};
        if (::poll(&errFd, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t count = ::read(m_errFd, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        m_err.append(buffer, static_cast<size_t>(count));
        return true;
    }

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_errFd = -1;
    std::string m_err;
    std::string m_outPath;
};
