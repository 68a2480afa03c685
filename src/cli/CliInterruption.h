#pragma once

#include "export/ExportInterfaces.h"
#include "platform/TerminationSignals.h"

#include <ostream>

// The orderly end of the command-line exporter on SIGINT, SIGTERM and SIGHUP: the watcher
// drops the database attachment (a running statement ends with an error), the export stops at
// its next line, the files are closed, and the run ends with one line that names the signal
// and the status 128 + its number.
class TCliInterruption {
public:
    // For main, after TTerminationSignals::BlockInProcess.
    TCliInterruption();

private:
    TTerminationSignals m_signals;
};

// 0 while no termination signal has arrived; else writes the line that tells the export was
// interrupted and gives the exit status of the run.
int ReportInterruption(std::ostream& err);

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
