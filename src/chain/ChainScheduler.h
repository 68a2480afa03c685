#pragma once

#include "ChainOptions.h"
#include "ChainPharmacy.h"
#include "ChainProcess.h"

#include <chrono>
#include <list>
#include <ostream>
#include <vector>

// Runs the pharmacies of a chain, each as a process of its own, up to --jobs at once, in list
// order. A run past --timeout gets SIGTERM and, 10 s later, SIGKILL. Once a termination
// signal has arrived no run starts any more, the running ones get the signal (and SIGKILL 10 s
// later) and the scheduler returns when the last has ended: no run is ever left behind.
class TChainScheduler {
public:
    TChainScheduler(const TChainOptions& options, std::vector<TChainOutcome>& outcomes, std::ostream& err);

    // The termination signal that stopped the chain, or 0.
    int Run();

private:
    using TClock = std::chrono::steady_clock;
    struct TRunning {
        size_t Index;
        TChainProcess Process;
        TClock::time_point Deadline;  // TClock::time_point::max() without a time limit
        TClock::time_point KillAt = TClock::time_point::max();
        bool TimedOut = false;
        bool SignalPassedOn = false;
        bool KillSent = false;
    };

    void StartNext();
    void ReapEnded();
    void EnforceTimeLimits();
    void PassOn(int signalNumber);
    void WaitForChange() const;
    void Finish(TRunning& running, int waitStatus);
    void TellStarted(const TChainOutcome& outcome);
    void TellEnded(const TChainOutcome& outcome);

    const TChainOptions& m_options;
    std::vector<TChainOutcome>& m_outcomes;
    std::ostream& m_err;
    std::list<TRunning> m_running;
    size_t m_next = 0;
};
