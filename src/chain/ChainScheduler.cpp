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

const auto kKillDelay = std::chrono::seconds(10);
// How soon a termination signal is noticed (the watcher thread only sets a flag).
const int kSignalCheckMs = 100;

std::string Seconds(long long milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(milliseconds) / 1000.0);
    return text;
}

} // namespace

TChainScheduler::TChainScheduler(const TChainOptions& options, std::vector<TChainOutcome>& outcomes,
                                 std::ostream& err)
    : m_options(options), m_outcomes(outcomes), m_err(err)
{
}

int TChainScheduler::Run()
{
    for (;;) {
        ReapEnded();
        const int signalNumber = TTerminationSignals::Received();
        if (signalNumber != 0)
            PassOn(signalNumber);
        else
            while (m_running.size() < static_cast<size_t>(m_options.Jobs) && m_next < m_outcomes.size())
                StartNext();
        if (m_running.empty() && (signalNumber != 0 || m_next >= m_outcomes.size()))
            return signalNumber;
        EnforceTimeLimits();
        WaitForChange();
    }
}

void TChainScheduler::StartNext()
{
    TChainOutcome& outcome = m_outcomes[m_next];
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
    std::optional<TChainProcess> process =
        TChainProcess::Start(PharmacyRunArguments(m_options.Export, outcome), outcome.Paths.LogFile, error);
    if (!process) {
        if (::access(outcome.Paths.LogFile.c_str(), F_OK) != 0)
            outcome.Paths.LogFile.clear();
        outcome.Ended = QDateTime::currentDateTimeUtc();
        outcome.Outcome = "failed";
        outcome.Error = error;
        CompletePharmacyReport(outcome, m_options.Export);
        TellEnded(outcome);
        return;
    }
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
    const bool killed = running.KillSent && WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGKILL;
    FinishPharmacy(outcome, m_options.Export,
                   {waitStatus, running.TimedOut, killed, m_options.TimeoutSeconds.value_or(0)});
    TellEnded(outcome);
}

void TChainScheduler::EnforceTimeLimits()
{
    const TClock::time_point now = TClock::now();
    for (TRunning& running : m_running) {
        if (now >= running.KillAt && !running.KillSent) {
            running.KillSent = true;
            running.Process.Signal(SIGKILL);
        } else if (now >= running.Deadline && !running.TimedOut) {
            running.TimedOut = true;
            running.Process.Signal(SIGTERM);
            running.KillAt = std::min(running.KillAt, now + kKillDelay);
        }
    }
}

void TChainScheduler::PassOn(int signalNumber)
{
    const TClock::time_point now = TClock::now();
    for (TRunning& running : m_running) {
        if (running.SignalPassedOn)
            continue;
        running.SignalPassedOn = true;
        running.Process.Signal(signalNumber);
        running.KillAt = std::min(running.KillAt, now + kKillDelay);
    }
}

void TChainScheduler::WaitForChange() const
{
    std::vector<pollfd> fds;
    bool everyRunWatched = true;
    for (const TRunning& running : m_running) {
        if (running.Process.EndedFd() >= 0)
            fds.push_back({running.Process.EndedFd(), POLLIN, 0});
        else
            everyRunWatched = false;
    }
    const int timeoutMs = everyRunWatched ? kSignalCheckMs : 10;
    ::poll(fds.data(), fds.size(), timeoutMs);
}

void TChainScheduler::TellStarted(const TChainOutcome& outcome)
{
    if (m_options.Progress)
        m_err << "export-kredora-cli: " << outcome.Pharmacy.Name << ": started (" << m_next << " of "
              << m_outcomes.size() << ")" << std::endl;
}

void TChainScheduler::TellEnded(const TChainOutcome& outcome)
{
    if (m_options.Progress)
        m_err << "export-kredora-cli: " << outcome.Pharmacy.Name << ": " << outcome.Outcome << " after "
              << Seconds(outcome.DurationMs()) << std::endl;
}
