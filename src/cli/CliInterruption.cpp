#include "CliInterruption.h"

#include "database/DataModule.h"

#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The run of the abandonable stage in progress, or nullptr. The lock keeps the watcher's look at
// it and the stage's start and end apart.
std::mutex g_stageLock;
const char* g_abandonableRun = nullptr;
TAbandonableStage::TBeforeEnd g_beforeEnd;
bool g_watched = false;

std::string InterruptedLine(const char* run, int signalNumber)
{
    return std::string("export-kredora-cli: the ") + run + " was interrupted by " + SignalDescription(signalNumber) +
           "\n";
}

// Called with g_stageLock held.
[[noreturn]] void Abandon(const char* run, int signalNumber)
{
    std::fflush(stdout);
    const std::string line = InterruptedLine(run, signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    if (g_beforeEnd) {
        try {
            g_beforeEnd(signalNumber);
        } catch (...) {
            // the program ends as interrupted all the same
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(128 + signalNumber);
}

void AbandonStageInProgress(int signalNumber)
{
    const std::lock_guard lock(g_stageLock);
    if (g_abandonableRun)
        Abandon(g_abandonableRun, signalNumber);
}

} // namespace

TCliInterruption::TCliInterruption()
    : m_signals([](int signalNumber) {
          TDM::DropAttachment();
          AbandonStageInProgress(signalNumber);
      })
{
    const std::lock_guard lock(g_stageLock);
    g_watched = true;
}

TCliInterruption::~TCliInterruption()
{
    const std::lock_guard lock(g_stageLock);
    g_watched = false;
}

TAbandonableStage::TAbandonableStage(const char* run, TBeforeEnd beforeEnd)
{
    const std::lock_guard lock(g_stageLock);
    if (!g_watched)
        return;
    g_beforeEnd = std::move(beforeEnd);
    if (const int signalNumber = TTerminationSignals::Received(); signalNumber != 0)
        Abandon(run, signalNumber);
    g_abandonableRun = run;
}

TAbandonableStage::~TAbandonableStage()
{
    const std::lock_guard lock(g_stageLock);
    g_abandonableRun = nullptr;
    g_beforeEnd = nullptr;
}

int ReportInterruption(std::ostream& err, const char* run)
{
    const int signalNumber = TTerminationSignals::Received();
    if (signalNumber == 0)
        return 0;
    err << InterruptedLine(run, signalNumber);
    return 128 + signalNumber;
}

void KeepRunningOnClosedPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void TInterruptibleProgress::ShowExportProgress(const std::string& text, int recordNumber, int recordCount)
{
    if (m_display)
        m_display->ShowExportProgress(text, recordNumber, recordCount);
}

void TInterruptibleProgress::ProcessMessages()
{
    ThrowIfTerminationRequested();
    if (m_display)
        m_display->ProcessMessages();
}
