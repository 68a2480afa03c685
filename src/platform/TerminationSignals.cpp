#include "TerminationSignals.h"

#include "Exception.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

std::atomic<int> g_received{0};
std::atomic<int> g_watchers{0};

bool IsIgnored(int signalNumber)
{
    struct sigaction action {};
    return ::sigaction(signalNumber, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
           action.sa_handler == SIG_IGN;
}

sigset_t AllThree()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, signalNumber);
    return set;
}

// The three signals less those that the program was started with set to be ignored (nohup, a
// background job). Those stay blocked like the others, so that the handlers the database client
// library installs over the ignored disposition never run, but nobody reads them: they stay
// pending and so ignored. Taken once, before that library can change any disposition.
sigset_t TakeWatchedSet()
{
    sigset_t set = AllThree();
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        if (IsIgnored(signalNumber))
            sigdelset(&set, signalNumber);
    return set;
}

const sigset_t& WatchedSet()
{
    static const sigset_t set = TakeWatchedSet();
    return set;
}

// Readable once a signal has been received; emptied when a watcher starts.
int ReceivedEventFd()
{
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

// The first signal is the one the program ends by.
void Record(int signalNumber)
{
    int none = 0;
    if (g_received.compare_exchange_strong(none, signalNumber)) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(ReceivedEventFd(), &one, sizeof one);
    }
}

[[noreturn]] void RaiseSystemError(const char* call)
{
    throw Exception(std::string(call) + ": " + std::strerror(errno));
}

} // namespace

void TTerminationSignals::BlockInProcess()
{
    WatchedSet();
    const sigset_t all = AllThree();
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

TTerminationSignals::TTerminationSignals(THandler onSignal) : m_onSignal(std::move(onSignal))
{
    g_received = 0;
    uint64_t drained = 0;
    [[maybe_unused]] const ssize_t emptied = ::read(ReceivedEventFd(), &drained, sizeof drained);
    m_signalFd = ::signalfd(-1, &WatchedSet(), SFD_CLOEXEC);
    if (m_signalFd < 0)
        RaiseSystemError("signalfd");
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_stopFd < 0) {
        ::close(m_signalFd);
        RaiseSystemError("eventfd");
    }
    m_watcher = std::thread([this] { Watch(); });
    ++g_watchers;
}

TTerminationSignals::~TTerminationSignals()
{
    --g_watchers;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
    m_watcher.join();
    ::close(m_stopFd);
    ::close(m_signalFd);
}

void TTerminationSignals::Watch()
{
    pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        signalfd_siginfo info{};
        if (::read(m_signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
            continue;
        const int signalNumber = static_cast<int>(info.ssi_signo);
        Record(signalNumber);
        try {
            m_onSignal(signalNumber);
        } catch (...) {
            // the program is ending anyway; the flag above is what the main thread looks at
        }
    }
}

int TTerminationSignals::Received()
{
    return g_received.load(std::memory_order_relaxed);
}

int TTerminationSignals::ReceivedFd()
{
    return ReceivedEventFd();
}

std::string SignalName(int signalNumber)
{
    const char* abbreviation = sigabbrev_np(signalNumber);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signalNumber);
}

std::string SignalDescription(int signalNumber)
{
    const std::string name = SignalName(signalNumber);
    const std::string number = "signal " + std::to_string(signalNumber);
    return name == number ? name : name + " (" + number + ")";
}

void ThrowIfTerminationRequested()
{
    if (const int signalNumber = TTerminationSignals::Received(); signalNumber != 0)
        throw ETerminationRequested(signalNumber);
}

void ThrowIfTerminationSignalled()
{
    ThrowIfTerminationRequested();
    if (g_watchers.load() == 0)
        return;  // nobody takes the signals: one that is pending was ignored at the start
    sigset_t pending;
    if (::sigpending(&pending) != 0)
        return;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        if (sigismember(&pending, signalNumber) == 1 && sigismember(&WatchedSet(), signalNumber) == 1) {
            // as the watcher will when it takes the signal, which then only calls its handler
            Record(signalNumber);
            ThrowIfTerminationRequested();
        }
}
