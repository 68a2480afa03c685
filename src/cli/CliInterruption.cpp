/*
 * Turns a termination signal into one line on standard error and the status 128 + n, by two
 * routes. Within an abandonable stage the watcher's callback ends the process itself; elsewhere
 * the run's own thread notices the signal at its next progress step, unwinds by exception and asks
 * ReportInterruption for the status.
 */
#include "CliInterruption.h"

#include "database/DataModule.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string InterruptedLine(const char* run, int signalNumber)
{
    return std::string("export-kredora-cli: the ") + run + " was interrupted by " + SignalDescription(signalNumber) +
           "\n";
}

// Ends the process without unwinding: _exit runs no destructors or exit handlers, so buffered C
// output has to be flushed by hand. SIGTERM (15) gives status 143.
[[noreturn]] void Abandon(const char* run, const TAbandonableStage::TBeforeEnd& beforeEnd, int signalNumber)
{
    std::fflush(stdout);
    const std::string line = InterruptedLine(run, signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    if (beforeEnd) {
        try {
            beforeEnd(signalNumber);
        } catch (...) {
            // the program ends as interrupted all the same
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(128 + signalNumber);
}

} // namespace

TCliInterruption::TCliInterruption()
    : m_signals([](int signalNumber) {
          // The attachment goes first because the next call may end the process and never return.
          TDM::DropAttachment();
          TAbandonableWait::OnSignal(signalNumber);
      })
{
    TAbandonableWait::SetWatched(true);
}

TCliInterruption::~TCliInterruption()
{
    TAbandonableWait::SetWatched(false);
}

// The callback keeps `run` as a bare pointer, so the text must outlive the stage; a string literal
// does.
TAbandonableStage::TAbandonableStage(const char* run, TBeforeEnd beforeEnd)
    : m_wait([run, beforeEnd = std::move(beforeEnd)](int signalNumber) { Abandon(run, beforeEnd, signalNumber); })
{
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
