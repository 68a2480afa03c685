// The export command of the main window and the progress it shows.
#include "MainForm.h"

#include "AppConst.h"
#include "CheckListBox.h"
#include "ExportFilePlaces.h"
#include "GuiDataModule.h"
#include "InputBlocker.h"
#include "platform/ScopeExit.h"
#include "WaitWindowAdapter.h"
#include "database/DatabaseChecks.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelObjectComboBox.h"
#include "components/ZelObjCtrlsBitBtn.h"
#include "components/ZelObjectDateTimePicker.h"
#include "components/ZelStatusBar.h"
#include "export/ExportFile.h"
#include "export/ExportMessages.h"
#include "platform/Exception.h"
#include "platform/FileLineCount.h"
#include "platform/TerminationSignals.h"
#include "TerminationSignal.h"

#include <QCoreApplication>

namespace {

const std::chrono::milliseconds kFrame(16);

// Ends a run that the user cancelled, through the same way out as any error of the run: the
// engine then leaves the files of the unfinished side as they were.
class EExportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the export was cancelled"; }
};

// record / count as a percentage, rounded to the nearest integer, halves to the even one.
int GaugePercent(int recordNumber, int recordCount)
{
    if (recordCount == -1 || recordCount == 0)
        return 0;
    const long long numerator = 100LL * recordNumber;
    const long long denominator = recordCount;
    long long quotient = numerator / denominator;
    long long remainder = numerator % denominator;
    if ((remainder < 0) != (denominator < 0) && remainder != 0) {
        quotient -= 1;
        remainder += denominator;
    }
    const long long twice = 2 * (remainder < 0 ? -remainder : remainder);
    const long long whole = denominator < 0 ? -denominator : denominator;
    if (twice > whole || (twice == whole && quotient % 2 != 0))
        quotient += 1;
    return int(quotient);
}

QString CountText(int value)
{
    return value == -1 ? QString::fromUtf8(AppConst::NoRecords) : QString::number(value);
}

// The error of a run as the window shows it: in Bulgarian where the text is the program's own,
// and with the file's path where the error met a file.
std::string ExportErrorText(const std::exception& error)
{
    if (const auto* busy = dynamic_cast<const EExportFileBusy*>(&error))
        return AppConst::ExportFileBusyMessage + busy->FileName;
    if (const auto* fileError = dynamic_cast<const EInOutError*>(&error); fileError && !fileError->FileName.empty())
        return std::string(error.what()) + "\r" + AppConst::ExportFileCaption + fileError->FileName;
    return error.what();
}

} // namespace

bool TMainFrm::CheckDatabaseVersion()
{
    if (IsDatabaseVersionCompatible(GetDatabaseVersion()))
        return true;
    return !GuiDM().MsgController.AskConfirmation(QString::fromUtf8(kOldDatabaseVersionQuestion));
}

TExportOperations TMainFrm::CheckedOperations() const
{
    if (clbOperations->count() > 0 && clbOperations->Checked(0))
        return TExportOperations{TExportSide::Deliveries, TExportSide::Sales};
    TExportOperations operations;
    for (int i = 1; i < clbOperations->count(); ++i)
        if (clbOperations->Checked(i))
            operations.Include(clbOperations->ObjectValue(i));
    return operations.Empty() ? TExportOperations{TExportSide::Deliveries, TExportSide::Sales} : operations;
}

void TMainFrm::ExportData()
{
    // A date still being typed when the export was asked for.
    ApplyPeriodRules();
    std::string message;
    if (!CheckStoredProcs(message)) {
        GuiDM().MsgController.ShowError(QString::fromUtf8(message), {mbOK});
        return;
    }
    // A signal while the question was open answered it on the way out: no export then.
    if (!CheckDatabaseVersion() || TTerminationSignals::Received())
        return;
    const std::string deliveriesFileName = NeedsExportFile(0) ? GetExportFileName(0) : std::string();
    const std::string salesFileName = NeedsExportFile(1) ? GetExportFileName(1) : std::string();
    // Before anything is written: the error box tells it, and the window stays as it was.
    if (const auto refusal = RefuseExportFilePlaces(deliveriesFileName, salesFileName, DM().Database().DatabaseName()))
        throw Exception(*refusal);

    sbMain->Panels()[0].SetText(QString());
    bool cancelled = false;
    {
        SetInputEnabled(false);
        TScopeExit enableAgain([this] {
            SetInputEnabled(true);
            ShowExportProgress(std::string(), -1, -1);
        });
        cancelled = RunExport(deliveriesFileName, salesFileName);
    }
    // Told where the progress was: the gauge shows the text in place of its percentage.
    if (cancelled)
        sbMain->Panels()[0].SetText(QString::fromUtf8(AppConst::ExportCancelledStatus));
}

void TMainFrm::SetInputEnabled(bool enabled)
{
    if (enabled)
        m_inputBlocker.reset();
    else if (!m_inputBlocker)
        m_inputBlocker = std::make_unique<TInputBlocker>(this, [this] {
            // Esc in the main window, which takes no input meanwhile, is meant for the run.
            if (m_waitForm->isVisible() && m_waitForm->ShowCancel())
                m_waitForm->btnCancel()->click();
        });
}

bool TMainFrm::RunExport(const std::string& deliveriesFileName, const std::string& salesFileName)
{
    TExportProcessor processor(m_waitWindow.get(), deliveriesFileName, salesFileName, this);
    processor.StartDate = dtpStartDate->DateTime();
    processor.EndDate = dtpEndDate->DateTime();
    processor.DeliveryTypeId = cbDeliveryType->KeyValue();
    processor.SaleTypeId = cbSaleType->KeyValue();
    const TExportOperations operations = CheckedOperations();
    m_exportCancelRequested = false;
    try {
        TExportResult result;
        {
            ShowWaitFormForExport();
            // Gone before any box of the outcome opens.
            TScopeExit hideWaitForm([this] { HideWaitFormAfterExport(); });
            processor.Execute(operations, result);
        }
        if (TTerminationSignals::Received())
            return false;
        // Counted from the files in place, as the run report counts them.
        const TExportedFile deliveries{deliveriesFileName,
                                       result.DeliveriesExported ? CountFileLineEnds(deliveriesFileName) : std::nullopt};
        const TExportedFile sales{salesFileName, result.SalesExported ? CountFileLineEnds(salesFileName) : std::nullopt};
        GuiDM().MsgController.ShowInformation(
            QString::fromUtf8(BuildExportSummaryMessage(result, processor.StartDate, processor.EndDate, deliveries, sales)),
            {mbOK});
    } catch (const EExportCancelled&) {
        return true;
    } catch (const std::exception& error) {
        // The program is ending on a signal: the export stops without a box; the end says so.
        if (TTerminationSignals::Received()) {
            NoteInterruptedExport();
            return false;
        }
        throw Exception(WrapExportError(ExportErrorText(error)));
    }
    return false;
}

// The wait window offers its cancel button for the run, and takes the keyboard so that Esc
// presses it.
void TMainFrm::ShowWaitFormForExport()
{
    m_waitForm->SetShowCancel(true);
    m_waitForm->show();
    m_waitForm->activateWindow();
    m_waitForm->Repaint();
}

void TMainFrm::HideWaitFormAfterExport()
{
    m_waitForm->hide();
    m_waitForm->SetShowCancel(false);
}

void TMainFrm::ThrowIfExportCancelRequested() const
{
    if (m_exportCancelRequested)
        throw EExportCancelled();
}

void TMainFrm::ShowExportProgress(const std::string& text, int recordNumber, int recordCount)
{
    if (m_progressThrottle.ShouldDraw(text, recordNumber, recordCount))
        DrawProgress(text, recordNumber, recordCount);
}

void TMainFrm::DrawProgress(const std::string& text, int recordNumber, int recordCount)
{
    if (!text.empty() && m_waitForm->isVisible()) {
        const QString message = QString::fromStdString(text);
        if (message != m_waitForm->MessageText()) {
            m_waitForm->SetMessageText(message);
            m_waitForm->Repaint();
        }
    }
    sbMain->Panels()[0].GaugeAttrs().SetPosition(GaugePercent(recordNumber, recordCount));
    sbMain->Panels()[2].SetText(CountText(recordNumber));
    sbMain->Panels()[4].SetText(CountText(recordCount));
    sbMain->ProcessPendingPaints();
}

void TMainFrm::ProcessMessages()
{
    ThrowIfTerminationRequested();
    ThrowIfExportCancelRequested();
    // The disabled window only repaints meanwhile (and the wait window takes its cancel
    // button); pumping more often than once a frame is waste.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastMessagePump < kFrame)
        return;
    m_lastMessagePump = now;
    QCoreApplication::processEvents();
    ThrowIfTerminationRequested();
    ThrowIfExportCancelRequested();
}
