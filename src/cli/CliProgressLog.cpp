/*
 * Writes one line to the error stream for each step of an export that ends and a closing line with
 * the outcome of the run. A step is closed by the start of the next one, so the last step stays
 * open until ExportEnded, which has to come before Outcome for the lines to be in order.
 */
#include "CliProgressLog.h"

#include "CliRunRecord.h"
#include "chain/RunOutcome.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

std::string Seconds(std::chrono::steady_clock::duration length)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(length).count());
    return text;
}

} // namespace

bool IsTerminalError(const std::ostream& stream)
{
    // The address decides: another stream object counts as no terminal, even one that writes to
    // standard error.
    return &stream == &std::cerr && ::isatty(STDERR_FILENO) == 1;
}

TProgressLog::TProgressLog(std::ostream& err, IExportLineObserver* next)
    : m_err(err), m_next(next), m_runStart(TClock::now())
{
}

void TProgressLog::StepStarted(TExportStep step)
{
    EndStep(true);
    m_step = step;
    m_stepStart = TClock::now();
    m_stepLines = 0;
    if (m_next)
        m_next->StepStarted(step);
}

void TProgressLog::LineWritten(TExportStep step, const TExportLine& line)
{
    ++m_stepLines;
    if (m_next)
        m_next->LineWritten(step, line);
}

void TProgressLog::ExportEnded(bool completed)
{
    EndStep(completed);
}

void TProgressLog::EndStep(bool completed)
{
    // Nothing is open before the first step or once a step was reported, so a second call writes
    // nothing.
    if (!m_step)
        return;
    const std::string lines = std::to_string(m_stepLines) + (m_stepLines == 1 ? " line" : " lines");
    m_err << "export-kredora-cli: step " << ExportStepName(*m_step) << ": "
          << (completed ? lines : "stopped after " + lines) << " in " << Seconds(TClock::now() - m_stepStart) << "\n"
          << std::flush;
    m_step.reset();
}

void TProgressLog::Outcome(int exitStatus)
{
    m_err << "export-kredora-cli: outcome: " << RunOutcomeName(RunOutcomeOfExitStatus(exitStatus)) << " (exit status "
          << exitStatus << ") after " << Seconds(TClock::now() - m_runStart) << "\n"
          << std::flush;
}
