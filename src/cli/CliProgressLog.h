#pragma once

#include "export/ExportInterfaces.h"
#include "export/ExportLineObserver.h"

#include <chrono>
#include <optional>
#include <ostream>

// Whether `stream` is the program's standard error and that is a terminal: only there is the
// progress line redrawn in place.
bool IsTerminalError(const std::ostream& stream);

// The progress of a run where standard error is a file or a pipe (`--progress 2> run.log`): no
// redraws, but a line when each step ends, with its lines and seconds,
//     export-kredora-cli: step sales: 418 lines in 0.3 s
// and a last line with the outcome of the run,
//     export-kredora-cli: outcome: success (exit status 0) after 1.9 s
// The lines counted are those the step wrote; every line is passed on to `next` (the run's
// record), when given.
class TProgressLog : public IExportProgress, public IExportLineObserver {
public:
    TProgressLog(std::ostream& err, IExportLineObserver* next);

    void ShowExportProgress(const std::string&, int, int) override {}
    void ProcessMessages() override {}
    void StepStarted(TExportStep step) override;
    void LineWritten(TExportStep step, const TExportLine& line) override;

    // The export is over: its last step has ended, or, when it did not complete, was stopped.
    void ExportEnded(bool completed);
    // The last line, once the run knows its exit status.
    void Outcome(int exitStatus);

private:
    using TClock = std::chrono::steady_clock;
    void EndStep(bool completed);

    std::ostream& m_err;
    IExportLineObserver* m_next;
    const TClock::time_point m_runStart;
    std::optional<TExportStep> m_step;
    TClock::time_point m_stepStart{};
    long long m_stepLines = 0;
};
