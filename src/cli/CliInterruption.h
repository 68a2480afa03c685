#pragma once

#include "export/ExportInterfaces.h"
#include "platform/AbandonableWait.h"
#include "platform/TerminationSignals.h"

#include <functional>
#include <ostream>

// The orderly end of the command-line exporter on SIGINT, SIGTERM and SIGHUP: the watcher
// drops the database attachment (a running statement ends with an error), the export stops at
// its next line, the files are closed, and the run ends with one line that names the signal
// and the status 128 + its number.
class TCliInterruption {
public:
    // For main, after TTerminationSignals::BlockInProcess.
    TCliInterruption();
    ~TCliInterruption();
    TCliInterruption(const TCliInterruption&) = delete;
    TCliInterruption& operator=(const TCliInterruption&) = delete;

private:
    TTerminationSignals m_signals;
};

// 0 while no termination signal has arrived; else writes the line that tells the run ("export",
// "check") was interrupted and gives the exit status of the run.
int ReportInterruption(std::ostream& err, const char* run = "export");

// A stage of the run that holds nothing to put in order and may wait in a system call that no
// signal ends (opening a named pipe, reading a file, connecting): a signal during it, or one
// that came before it, ends the program at once with the interrupted line and 128 + its number.
// Only the program's watcher (TCliInterruption) ends it; without one the stage changes nothing.
class TAbandonableStage {
public:
    // `beforeEnd` runs on the watcher's thread, after the interrupted line and before the
    // program ends (a report the run promised); it must not wait for the stage's own thread.
    using TBeforeEnd = std::function<void(int signalNumber)>;
    explicit TAbandonableStage(const char* run, TBeforeEnd beforeEnd = {});

private:
    TAbandonableWait m_wait;
};

// A closed standard output or error (a pipe whose reader went away) does not end the program:
// what cannot be written is dropped and the run goes on to its own end.
void KeepRunningOnClosedPipes();

// The export's progress display (if any) plus the check for a termination signal after every
// line, so that the export stops with or without a display.
class TInterruptibleProgress : public IExportProgress {
public:
    explicit TInterruptibleProgress(IExportProgress* display) : m_display(display) {}

    void ShowExportProgress(const std::string& text, int recordNumber, int recordCount) override;
    void ProcessMessages() override;

private:
    IExportProgress* m_display;
};
