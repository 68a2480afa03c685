#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

void WriteErrno(int fd, int error)
{
    [[maybe_unused]] const ssize_t written = ::write(fd, &error, sizeof error);
}

// Runs in the child between fork and exec: system calls only.
[[noreturn]] void ExecChild(const char* program, char* const* argv, int logFd, int reportFd, pid_t parent,
                            bool terminationSignalsBlocked)
{
    ::setpgid(0, 0);
    // The parent may block signals for a watcher thread of its own: the child starts from a
    // known mask. With terminationSignalsBlocked they are held until the program watches them,
    // also those that the parent left unblocked because its caller ignores them.
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGTERM);
    sigaddset(&termination, SIGHUP);
    ::sigprocmask(terminationSignalsBlocked ? SIG_BLOCK : SIG_UNBLOCK, &termination, nullptr);
    // SIGTERM is how the parent ends a run in order, even when the parent's caller ignores it.
    struct sigaction byDefault{};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &byDefault, nullptr);
    ::sigaction(SIGPIPE, &byDefault, nullptr);  // an ignored disposition would survive the exec
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    const int nullFd = ::open("/dev/null", O_RDONLY);
    if (nullFd < 0 || ::dup2(nullFd, 0) < 0 || ::dup2(logFd, 1) < 0 || ::dup2(logFd, 2) < 0) {
        WriteErrno(reportFd, errno);
        ::_exit(127);
    }
    ::execv(program, argv);
    WriteErrno(reportFd, errno);
    ::_exit(127);
}

// The errno of a failed exec, or 0 once the child runs the program (the pipe closes on exec).
int ExecError(int readFd)
{
    int error = 0;
    ssize_t count;
    do
        count = ::read(readFd, &error, sizeof error);
    while (count < 0 && errno == EINTR);
    return count == static_cast<ssize_t>(sizeof error) ? error : 0;
}

} // namespace

std::optional<TChildProcess> TChildProcess::Start(const TLaunch& launch, std::string& error)
{
    std::vector<std::string> all = launch.Argv;
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string& logPath = launch.OutputFile;

    // The child writes its log as it goes, so it cannot be a file put in place at the end; it is
    // never a link followed elsewhere, and takes the umask like every other output.
    const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (logFd < 0) {
        error = "the log file '" + logPath + "' cannot be created: " + std::strerror(errno);
        return std::nullopt;
    }
    int execPipe[2];
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        ::close(logFd);
        return std::nullopt;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        ExecChild(launch.Program.c_str(), argv.data(), logFd, execPipe[1], parent, launch.TerminationSignalsBlocked);
    const int forkError = errno;
    ::close(logFd);
    ::close(execPipe[1]);
    if (pid < 0) {
        ::close(execPipe[0]);
        error = std::string("the program cannot be started: ") + std::strerror(forkError);
        return std::nullopt;
    }
    TChildProcess process(pid);
    const int execError = ExecError(execPipe[0]);
    ::close(execPipe[0]);
    if (execError != 0) {
        error = std::string("the program cannot be started: ") + std::strerror(execError);
        return std::nullopt;  // the destructor reaps the child
    }
    return process;
}

TChildProcess::TChildProcess(pid_t pid) : m_pid(pid), m_pidFd(OpenPidFd(pid)) {}

TChildProcess::TChildProcess(TChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_pidFd(std::exchange(other.m_pidFd, -1))
{
}

TChildProcess& TChildProcess::operator=(TChildProcess&& other) noexcept
{
    std::swap(m_pid, other.m_pid);
    std::swap(m_pidFd, other.m_pidFd);
    return *this;
}

TChildProcess::~TChildProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_pidFd >= 0)
        ::close(m_pidFd);
}

void TChildProcess::Signal(int signalNumber) const
{
    if (m_pid > 0)
        ::kill(m_pid, signalNumber);
}

std::optional<int> TChildProcess::TryReap()
{
    if (m_pid <= 0)
        return std::nullopt;
    int status = 0;
    pid_t reaped;
    do
        reaped = ::waitpid(m_pid, &status, WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return std::nullopt;
    if (reaped < 0)
        status = 0xFF00;  // not our child any more (someone else reaped it): count it as a failure
    m_pid = -1;
    return status;
}
