/*
 * Runs the pharmacies as child processes from a single loop. Each pass of Run reaps what has
 * ended, starts new runs or passes on a signal, applies the time limits and then sleeps until
 * something is due; reaping comes first so that a freed place is filled in the same pass. m_next
 * is the index of the next outcome to start, and m_running holds the live children, each tied to
 * its outcome by index. An outcome is completed in Finish once its child is reaped, or already in
 * StartNext when no child came to be.
 */
#include "ChainScheduler.h"

#include "ChainPharmacyReport.h"
#include "platform/TerminationSignals.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// On Linux this link leads to the program file now running, so a run does not depend on PATH or
// the working folder.
const char* const kProgramFile = "/proc/self/exe";
const char* const kProgramName = "export-kredora-cli";
// How often a run is looked at when the system has no descriptor for its end.
const auto kReapInterval = std::chrono::milliseconds(10);

std::string Seconds(long long milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(milliseconds) / 1000.0);
    return text;
}

} // namespace

TChainScheduler::TRunner TChainScheduler::ExporterRunner(const TCliOptions& options)
{
    // The lambda keeps a reference to the options, which must therefore outlive the runner. The
    // arguments are built anew for each run from its outcome, with the program's name put in front
    // as argv[0].
    return TRunner{kProgramFile, [&options](const TChainOutcome& outcome) {
                       std::vector<std::string> argv = PharmacyRunArguments(options, outcome);
                       argv.insert(argv.begin(), kProgramName);
                       return argv;
                   }};
}

TChainScheduler::TChainScheduler(const TChainOptions& options, std::vector<TChainOutcome>& outcomes,
                                 TChainProgress& progress)
    : TChainScheduler(options, outcomes, progress, ExporterRunner(options.Export))
{
}

TChainScheduler::TChainScheduler(const TChainOptions& options, std::vector<TChainOutcome>& outcomes,
                                 TChainProgress& progress, TRunner runner)
    : m_options(options), m_outcomes(outcomes), m_progress(progress), m_runner(std::move(runner))
{
}

// Returns only when no child is left. After a signal the outcomes from m_next on stay untouched,
// and the signal's number is returned even if the last run had just ended by itself.
int TChainScheduler::Run()
{
    for (;;) {
        ReapEnded();
        // Read once per pass, so that starting, returning and sleeping all go by the same answer.
        const int signalNumber = TTerminationSignals::Received();
        // A pharmacy that could not be started takes no place in m_running, so the loop goes
        // straight on to the next: with 2 jobs and three pharmacies, a first one that fails here
        // lets the second and third start in the same pass.
        if (signalNumber != 0)
            PassOn(signalNumber);
        else
            while (m_running.size() < static_cast<size_t>(m_options.Jobs) && m_next < m_outcomes.size())
                StartNext();
        if (m_running.empty() && (signalNumber != 0 || m_next >= m_outcomes.size()))
            return signalNumber;
        EnforceTimeLimits();
        WaitForChange(signalNumber != 0);
    }
}

void TChainScheduler::StartNext()
{
    TChainOutcome& outcome = m_outcomes[m_next];
    // Advanced before anything can fail, so no pharmacy is tried twice. TellStarted relies on it
    // too: for index 0 of 8 it prints "1 of 8".
    const size_t index = m_next++;
    outcome.Started = QDateTime::currentDateTimeUtc();
    TellStarted(outcome);
    if (!PreparePharmacy(outcome)) {
        outcome.Paths.LogFile.clear();  // none was made: the reports name none
        outcome.Ended = QDateTime::currentDateTimeUtc();
        TellEnded(outcome);
        return;
    }
    std::string error;
    std::optional<TChildProcess> process = TChildProcess::Start(
        {m_runner.Program, m_runner.Argv(outcome), outcome.Paths.LogFile, m_runner.TerminationSignalsBlocked}, error);
    // The start can fail before or after the log file is made, so the path is kept only if the
    // file exists. Outcome, error and end time are set before the pharmacy's report is completed
    // from them.
    if (!process) {
        AbandonPharmacy(outcome);
        if (::access(outcome.Paths.LogFile.c_str(), F_OK) != 0)
            outcome.Paths.LogFile.clear();
        outcome.Ended = QDateTime::currentDateTimeUtc();
        outcome.Outcome = TRunOutcome::Failed;
        outcome.Error = error;
        CompletePharmacyReport(outcome, m_options.Export);
        TellEnded(outcome);
        return;
    }
    // Counted on the steady clock from after the start, so a change of the system time does not
    // move it. The reported duration begins earlier, before the preparation, and can be a little
    // longer than the limit.
    const TClock::time_point deadline = m_options.TimeoutSeconds
                                            ? TClock::now() + std::chrono::seconds(*m_options.TimeoutSeconds)
                                            : TClock::time_point::max();
    m_running.push_back(TRunning{index, std::move(*process), deadline});
}

void TChainScheduler::ReapEnded()
{
    for (auto running = m_running.begin(); running != m_running.end();) {
        if (const std::optional<int> waitStatus = running->Process.TryReap()) {
            Finish(*running, *waitStatus);
            // Destroys the entry and its process object, which is why Finish has to come first;
            // erase gives the next entry to look at.
            running = m_running.erase(running);
        } else {
            ++running;
        }
    }
}

void TChainScheduler::Finish(TRunning& running, int waitStatus)
{
    TChainOutcome& outcome = m_outcomes[running.Index];
    outcome.Ended = QDateTime::currentDateTimeUtc();
    // Both parts are needed: a run that ends by itself just before the SIGKILL reaches it was not
    // killed, and a SIGKILL from elsewhere, before KillSent is set, is not taken for the
    // scheduler's own.
    const bool killed = running.KillSent && WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGKILL;
    FinishPharmacy(outcome, m_options.Export,
                   {waitStatus, running.TimedOut, killed, m_options.TimeoutSeconds.value_or(0),
                    static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(m_runner.KillDelay).count())});
    CompletePharmacyReport(outcome, m_options.Export);
    TellEnded(outcome);
}

void TChainScheduler::EnforceTimeLimits()
{
    const TClock::time_point now = TClock::now();
    for (TRunning& running : m_running) {
        // With a limit of 60 s and a delay of 10 s, SIGTERM goes out at 60 s and SIGKILL at 70 s;
        // the flags keep each from being sent again on later passes. The minimum keeps an earlier
        // kill time: a signal passed on at 55 s has set it to 65 s, and the timeout at 60 s does
        // not push it back.
        if (now >= running.KillAt && !running.KillSent) {
            running.KillSent = true;
            running.Process.Signal(SIGKILL);
        } else if (now >= running.Deadline && !running.TimedOut) {
            running.TimedOut = true;
            running.Process.Signal(SIGTERM);
            running.KillAt = std::min(running.KillAt, now + m_runner.KillDelay);
        }
    }
}

void TChainScheduler::PassOn(int signalNumber)
{
    const TClock::time_point now = TClock::now();
    for (TRunning& running : m_running) {
        // Run calls this on every pass once a signal has been received, but each child must get it
        // only once; a repeat would also be pointless for the kill time, which stays at its
        // earliest value.
        if (running.SignalPassedOn)
            continue;
        running.SignalPassedOn = true;
        running.Process.Signal(signalNumber);
        running.KillAt = std::min(running.KillAt, now + m_runner.KillDelay);
    }
}

// Sleeps until a run ends, a termination signal arrives (until one has been seen) or the next
// time limit is due.
void TChainScheduler::WaitForChange(bool signalSeen) const
{
    std::vector<pollfd> fds;
    TClock::time_point wakeUp = TClock::time_point::max();
    for (const TRunning& running : m_running) {
        // A child without an end descriptor cannot wake the poll, so the sleep is cut to the reap
        // interval and TryReap looks again.
        if (running.Process.EndedFd() >= 0)
            fds.push_back({running.Process.EndedFd(), POLLIN, 0});
        else
            wakeUp = std::min(wakeUp, TClock::now() + kReapInterval);
        // A limit already acted on is left out: its time is past and would make every further
        // sleep zero, turning the loop into a busy one.
        wakeUp = std::min({wakeUp, running.KillSent ? TClock::time_point::max() : running.KillAt,
                           running.TimedOut ? TClock::time_point::max() : running.Deadline});
    }
    if (!signalSeen && TTerminationSignals::ReceivedFd() >= 0)
        fds.push_back({TTerminationSignals::ReceivedFd(), POLLIN, 0});
    else if (!signalSeen)
        wakeUp = std::min(wakeUp, TClock::now() + kReapInterval);
    // A null timeout lets ppoll wait without limit. Otherwise the rest is split into seconds and
    // nanoseconds, 2.5 s into 2 and 500000000, and clipped at zero because ppoll refuses a
    // negative time. Its result is not needed: whatever ended the sleep, the next pass checks
    // everything again.
    timespec timeout{};
    if (wakeUp != TClock::time_point::max()) {
        const auto left = std::max(wakeUp - TClock::now(), TClock::duration::zero());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timeout.tv_sec = static_cast<time_t>(seconds.count());
        timeout.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
    }
    ::ppoll(fds.data(), fds.size(), wakeUp == TClock::time_point::max() ? nullptr : &timeout, nullptr);
}

void TChainScheduler::TellStarted(const TChainOutcome& outcome)
{
    if (m_options.Progress)
        m_progress.Line("export-kredora-cli: " + outcome.Pharmacy.Name + ": started (" + std::to_string(m_next) +
                        " of " + std::to_string(m_outcomes.size()) + ")");
}

// Outcome and Ended must be set before this is called, since the line gives both the result and
// the duration.
void TChainScheduler::TellEnded(const TChainOutcome& outcome)
{
    if (m_options.Progress)
        m_progress.Line("export-kredora-cli: " + outcome.Pharmacy.Name + ": " + RunOutcomeName(outcome.Outcome) +
                        " after " + Seconds(outcome.DurationMs()));
}
