/*
 * Starts a child process with chosen streams, environment and signal state, and follows it to its
 * end. The constructor collects the stream set-up as spawn file actions, starts the program and
 * keeps the reading end of a standard error pipe, if there is one. Drain moves text from that pipe
 * into m_err, and the waiting methods call it as they go, so that a child that writes much is not
 * stuck on a full pipe. Once Wait has reaped the child, m_reaped keeps the other methods from
 * using a process id that the system may have given to another process.
 */
#include "TestProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers lead into the strings themselves, so `texts` must outlive the result and stay
// unchanged until the spawn. The closing null is the end mark that argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The file actions that set up one standard stream; `pipeEnds` is made for a pipe.
void AddStream(posix_spawn_file_actions_t& actions, int target, const TTestStream& stream, int pipeEnds[2])
{
    switch (stream.Kind) {
    case TTestStream::Inherit: break;
    case TTestStream::Null:
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
    case TTestStream::File:
        if (target == 0)
            posix_spawn_file_actions_addopen(&actions, target, stream.Path.c_str(), O_RDONLY, 0);
        else
            posix_spawn_file_actions_addopen(&actions, target, stream.Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
    case TTestStream::Descriptor: posix_spawn_file_actions_adddup2(&actions, stream.Fd, target); break;
    case TTestStream::Closed: posix_spawn_file_actions_addclose(&actions, target); break;
    // Duplicates whatever descriptor 2 is at that moment, so standard error must have been set up
    // before.
    case TTestStream::SameAsError: posix_spawn_file_actions_adddup2(&actions, 2, target); break;
    case TTestStream::Pipe:
    case TTestStream::ClosedPipe:
        // Close-on-exec keeps the original ends out of the started program; the duplicate made by
        // dup2 does not carry the flag and stays open.
        if (::pipe2(pipeEnds, O_CLOEXEC) == 0)
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], target);
        break;
    }
}

} // namespace

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TTestProcess::TTestProcess(const std::string& program, const std::vector<std::string>& args,
                           const TTestProcessOptions& options)
{
    if (options.Out.Kind == TTestStream::File)
        m_outPath = options.Out.Path;
    if (options.Err.Kind == TTestStream::File)
        m_errPath = options.Err.Path;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int noPipe[2] = {-1, -1};
    AddStream(actions, 0, options.In, noPipe);
    // File actions run in the order they are added: standard error comes before standard output
    // because SameAsError copies it.
    AddStream(actions, 2, options.Err, errPipe);
    AddStream(actions, 1, options.Out, outPipe);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signalNumber : options.Blocked)
        sigaddset(&blocked, signalNumber);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Signals to be ignored are left out, as a reset to default would undo the ignoring. With
    // SIGPIPE in Ignored, the set holds SIGINT, SIGTERM and SIGHUP.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        if (std::find(options.Ignored.begin(), options.Ignored.end(), signalNumber) == options.Ignored.end())
            sigaddset(&defaults, signalNumber);
    posix_spawnattr_setsigmask(&attributes, &blocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The mask and the set above count only with these flags. Under InheritSignals, Blocked
    // therefore has no effect, while Ignored still works, being set in the test process below.
    if (!options.InheritSignals)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argvTexts = args;
    argvTexts.insert(argvTexts.begin(), program);
    std::vector<char*> argv = Pointers(argvTexts);
    std::vector<std::string> environmentTexts = options.Environment;
    std::vector<char*> envp = Pointers(environmentTexts);
    char** const environment = options.OwnEnvironment ? envp.data() : environ;
    // An ignored disposition is what a child inherits through exec.
    std::vector<struct sigaction> before(options.Ignored.size());
    // This changes the whole test process, other threads included, until the old actions are put
    // back right after the spawn.
    for (std::size_t i = 0; i < options.Ignored.size(); ++i) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(options.Ignored[i], &ignore, &before[i]);
    }
    pid_t pid = -1;
    m_startError = options.SearchPath
        ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environment)
        : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environment);
    for (std::size_t i = 0; i < options.Ignored.size(); ++i)
        ::sigaction(options.Ignored[i], &before[i], nullptr);
    // The spawn functions return the error number, and the pid means something only when that is
    // 0.
    m_pid = m_startError == 0 ? pid : -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While the test held a writing end itself, reading the pipe would never come to its end.
    for (int* ends : {outPipe, errPipe}) {
        if (ends[1] >= 0)
            ::close(ends[1]);
    }
    // Standard output is not read through a pipe, so its reading end is closed for both pipe
    // kinds.
    if (outPipe[0] >= 0)
        ::close(outPipe[0]);
    if (errPipe[0] >= 0 && options.Err.Kind == TTestStream::ClosedPipe)
        ::close(errPipe[0]);
    else
        m_errFd = errPipe[0];
}

TTestProcess::~TTestProcess()
{
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_errFd >= 0)
        ::close(m_errFd);
}

void TTestProcess::Signal(int signalNumber) const
{
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, signalNumber);
}

std::string TTestProcess::ErrSoFar()
{
    if (!m_errPath.empty())
        return ReadWholeFile(m_errPath);
    // One Drain takes at most 4096 bytes, so it is repeated until nothing is waiting.
    while (Drain(0)) {
    }
    return m_err;
}

bool TTestProcess::WaitForError(const std::function<bool(const std::string&)>& seen)
{
    // Text collected earlier is tested before any reading. The wait for more has no time limit; it
    // ends when the pipe does.
    while (!seen(m_err))
        if (!Drain(-1))
            return false;
    return true;
}

bool TTestProcess::WaitFor(const std::function<bool()>& ready, std::chrono::seconds deadline)
{
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    while (!ready()) {
        // HasEnded also empties the pipe, so the child can go on writing while the test waits for
        // something else.
        if (HasEnded() || std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool TTestProcess::HasEnded()
{
    Drain(0);
    if (m_pid <= 0 || m_reaped)
        return true;
    // With WNOHANG, waitid succeeds for a running child too and leaves si_pid at 0, hence the
    // second test. WNOWAIT leaves the exit status for Wait to collect.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

TTestProcessEnd TTestProcess::Wait(std::chrono::seconds deadline, bool* endedInTime)
{
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    bool inTime = true;
    while (m_pid > 0 && !m_reaped) {
        // The wait for output doubles as the pause between two looks at the child; without a pipe
        // it sleeps instead.
        if (m_errFd >= 0)
            Drain(20);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid || ended < 0)
            break;
        if (std::chrono::steady_clock::now() > giveUp) {
            // The kill sets the status as well, so such an end is reported with Exited false and
            // Status -9.
            inTime = false;
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
    }
    m_reaped = true;
    // Output written just before the end may still be in the pipe. What has arrived is taken
    // without waiting, since a grandchild could hold the pipe open.
    while (Drain(0)) {
    }
    if (endedInTime)
        *endedInTime = inTime;
    TTestProcessEnd end;
    end.Exited = WIFEXITED(status);
    // Exit code 3 gives 3 and an end by SIGTERM gives -15. Status 0 stands when the loop above did
    // not run, so Started has to be checked before Wait.
    end.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    end.Out = m_outPath.empty() ? std::string() : ReadWholeFile(m_outPath);
    end.Err = m_errPath.empty() ? m_err : ReadWholeFile(m_errPath);
    return end;
}

// Makes one read, after waiting up to timeoutMs: 0 does not wait, -1 waits without limit. False
// means that there is no pipe, that nothing came in time or that the pipe has ended, so callers
// cannot tell these apart by the result.
bool TTestProcess::Drain(int timeoutMs)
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
    m_err.append(buffer, static_cast<std::size_t>(count));
    return true;
}

// The condition is tested before the clock, so it is tried at least once, even with a limit of
// zero, and once more after the last sleep.
bool Eventually(const std::function<bool()>& ready, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
