#include "CliInterruption.h"

#include "database/DataModule.h"

TCliInterruption::TCliInterruption() : m_signals([](int) { TDM::DropAttachment(); }) {}

int ReportInterruption(std::ostream& err)
{
    const int signalNumber = TTerminationSignals::Received();
    if (signalNumber == 0)
        return 0;
    err << "export-kredora-cli: the export was interrupted by " << TTerminationSignals::SignalName(signalNumber)
        << " (signal " << signalNumber << ")\n";
    return 128 + signalNumber;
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
