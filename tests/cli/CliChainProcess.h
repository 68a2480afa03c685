// The real export-kredora-cli run as a child process of the test, with standard output and
// error into files of the test's folder and an environment of its own.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

struct TProgramEnd {
    bool Exited = false;  // false: ended by a signal
    int Status = -1;
    std::string Out;
    std::string Err;
};

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Polls `ready` every 20 ms up to `limit`; the deadlines are generous, never a measure.
inline bool Eventually(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(180))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Where the program's standard output goes: a file of the test, a descriptor of the test, or
// nowhere (closed).
struct TStandardOutput {
    enum { File, Descriptor, Closed } Kind = File;
    int Fd = -1;
    bool ErrorsToo = false;  // standard error goes the same way (Descriptor only)
};

class TProgramRun {
public:
    TProgramRun(const std::string& program, std::vector<std::string> args, const std::vector<std::string>& environment,
                const std::string& outputPrefix, TStandardOutput output = {})
        : m_outPath(outputPrefix + ".out"), m_errPath(outputPrefix + ".err")
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (output.Kind == TStandardOutput::Descriptor)
            posix_spawn_file_actions_adddup2(&actions, output.Fd, 1);
        else if (output.Kind == TStandardOutput::Closed)
            posix_spawn_file_actions_addclose(&actions, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output.Kind == TStandardOutput::Descriptor && output.ErrorsToo)
            posix_spawn_file_actions_adddup2(&actions, output.Fd, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        m_started = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TProgramRun()
    {
        if (m_started && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    TProgramRun(const TProgramRun&) = delete;
    TProgramRun& operator=(const TProgramRun&) = delete;

    bool Started() const { return m_started; }
    pid_t Pid() const { return m_pid; }
    std::string ErrSoFar() const { return ReadWhole(m_errPath); }
    void Signal(int signalNumber) const { ::kill(m_pid, signalNumber); }

    TProgramEnd Wait()
    {
        int status = 0;
        if (m_started && !m_reaped)
            ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), ReadWhole(m_outPath),
                ReadWhole(m_errPath)};
    }

private:
    std::string m_outPath;
    std::string m_errPath;
    pid_t m_pid = -1;
    bool m_started = false;
    bool m_reaped = false;
};
