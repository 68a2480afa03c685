#pragma once

#include <exception>
#include <functional>
#include <string>
#include <thread>

// The signals by which the system asks the program to end: SIGINT, SIGTERM and SIGHUP.
//
// The database client library installs handlers of its own for them, whose shutdown thread
// races with the program's own end. So the program blocks the three signals in every thread
// (BlockInProcess, first thing in main, before any library starts a thread) and receives
// them here, on a watcher thread of its own, where they are plain data.
class TTerminationSignals {
public:
    using THandler = std::function<void(int signalNumber)>;

    // Blocks the three signals in the calling thread; the threads it starts later inherit that.
    // A signal that the program was started with set to be ignored is never watched: it stays
    // ignored.
    static void BlockInProcess();

    // Starts the watcher thread. It calls `onSignal` (on that thread) for the first signal
    // that arrives and for every later one.
    explicit TTerminationSignals(THandler onSignal);
    ~TTerminationSignals();  // stops the watcher; the signals stay blocked
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // The first signal received since the latest watcher started, or 0.
    static int Received();
    // A descriptor that polls readable once Received() is no longer 0, for a wait on
    // descriptors (poll, ppoll) that a signal must end.
    static int ReceivedFd();

private:
    void Watch();

    THandler m_onSignal;
    int m_signalFd = -1;
    int m_stopFd = -1;
    std::thread m_watcher;
};

// "SIGTERM", "SIGSEGV"; "signal 64" for a number without a name.
std::string SignalName(int signalNumber);
// "SIGTERM (signal 15)": how a message names a signal.
std::string SignalDescription(int signalNumber);

// Raised where a running job notices that the program has been asked to end.
class ETerminationRequested : public std::exception {
public:
    explicit ETerminationRequested(int signalNumber) : SignalNumber(signalNumber) {}
    const char* what() const noexcept override { return "interrupted"; }
    int SignalNumber;
};

// Raises ETerminationRequested once a termination signal has been received; cheap enough to
// call for every line a job writes.
void ThrowIfTerminationRequested();
// Also counts a watched signal that has arrived but that the watcher has not taken yet (a
// system call, so not for every row): for the moments that decide a run's verdict, such as the
// replacing of a file, which must not follow a signal that came before it.
void ThrowIfTerminationSignalled();
