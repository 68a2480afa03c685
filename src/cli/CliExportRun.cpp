#include "CliExportRun.h"

#include "CliConnection.h"
#include "CliProgressLog.h"
#include "chain/RunOutcome.h"
#include "database/ConnectionWire.h"
#include "database/DataModule.h"
#include "database/DatabaseChecks.h"
#include "export/ExportMessages.h"
#include "platform/DatabaseLocation.h"
#include "platform/OutputPlace.h"
#include "platform/RegistryFolder.h"
#include "platform/SameFile.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// How the run ends when it does not reach its success.
struct TRunEnd {
    int Status;
};

// Where the run tried to connect and why it could not, after the message: "База данни: ..."
// and "Причина: ..." (the server's or the system's words, one line).
std::string ConnectFailureDetail(const std::string& database, std::string reason, const std::string& connectError)
{
    std::string detail;
    if (!database.empty())
        detail = "База данни: " + database;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    std::replace(reason.begin(), reason.end(), '\r', ' ');
    if (!reason.empty() && reason != connectError)
        detail += (detail.empty() ? "" : "\n") + std::string("Причина: ") + reason;
    return detail;
}

// Carriage returns of the program's messages become line ends on a terminal.
std::string ForTerminal(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

// A progress line on standard error, redrawn a few times a second and at every step's end.
class TProgressLine : public IExportProgress {
public:
    explicit TProgressLine(std::ostream& err) : m_err(err) {}
    ~TProgressLine() override
    {
        if (m_drawn)
            m_err << "\n";
    }

    void ShowExportProgress(const std::string& text, int recordNumber, int recordCount) override
    {
        const auto now = std::chrono::steady_clock::now();
        const bool stepChanged = text != m_text;
        if (!stepChanged && recordNumber != recordCount && now - m_lastDraw < std::chrono::milliseconds(200))
            return;
        if (stepChanged && m_drawn)
            m_err << "\n";
        m_text = text;
        m_lastDraw = now;
        m_drawn = true;
        const int percent = recordCount > 0 ? static_cast<int>(100.0 * recordNumber / recordCount + 0.5) : 0;
        m_err << "\r" << text << ": " << recordNumber << " / " << recordCount << " (" << percent << "%)" << std::flush;
    }
    void ProcessMessages() override {}

private:
    std::ostream& m_err;
    std::string m_text;
    std::chrono::steady_clock::time_point m_lastDraw{};
    bool m_drawn = false;
};

TExportOperations OperationsFor(TCliOperations operations)
{
    switch (operations) {
    case TCliOperations::Deliveries: return TExportOperations{TExportSide::Deliveries};
    case TCliOperations::Sales: return TExportOperations{TExportSide::Sales};
    case TCliOperations::All: break;
    }
    return TExportOperations{TExportSide::Deliveries, TExportSide::Sales};
}

// The client library waits for the server up to its connect timeout whatever signal comes.
bool ConnectAbandonably(TDM& dataModule, const TCliOptions& options, const TAbandonableStage::TBeforeEnd& onAbandoned)
{
    // A signal that came before is told in order, with the report.
    if (TTerminationSignals::Received())
        return false;
    const TAbandonableStage connecting("export", onAbandoned);
    return ConnectForRun(dataModule, options);
}

} // namespace

std::string DatabaseOfOptions(const TCliOptions& options)
{
    if (options.Host && options.DatabaseFolder)
        return TDM::DatabaseNameFor(*options.Host, *options.DatabaseFolder);
    return std::string();
}

TCliExportRun::TCliExportRun(const TCliOptions& options, std::ostream& out, std::ostream& err, TCliRunRecord* record,
                             TAbandonableStage::TBeforeEnd onAbandonedConnect)
    : m_options(options),
      m_out(out),
      m_err(err),
      m_record(record),
      m_onAbandonedConnect(std::move(onAbandonedConnect)),
      m_dataModule(std::make_unique<TDM>()),
      m_operations(OperationsFor(options.Operations))
{
    if (options.RegistryFolder)
        SetRegistryFolder(*options.RegistryFolder);
    SetDM(m_dataModule.get());
}

TCliExportRun::~TCliExportRun()
{
    m_processor.reset();
    SetAppSettings(nullptr);
    m_settings.reset();
    SetDM(nullptr);
}

int TCliExportRun::Perform()
{
    // Standard error that is not a terminal gets lines that stay: one per step, then the outcome.
    if (m_options.Progress && !IsTerminalError(m_err))
        m_progressLog = std::make_unique<TProgressLog>(m_err, m_record);
    const int status = PerformStages();
    if (m_progressLog)
        m_progressLog->Outcome(status);
    return status;
}

int TCliExportRun::PerformStages()
{
    try {
        Connect();
        RefuseReportOverRunFiles();
        ReadSettings();
        CheckDatabase();
        RefuseMisplacedOutputs();
        Export();
        TellSuccess();
        return ExitSuccess;
    } catch (const TRunEnd& end) {
        return end.Status;
    } catch (const std::exception& error) {
        // errors of the settings or the checks themselves, with their own text
        return Ended(ExitExportFailed, ForTerminal(error.what()));
    }
}

int TCliExportRun::Ended(int status, const std::string& text, const std::string& detail)
{
    if (const int interrupted = ReportInterruption(m_err))
        return interrupted;
    m_err << text << "\n";
    if (!detail.empty())
        m_err << detail << "\n";
    if (m_record)
        m_record->ErrorText = text;
    return status;
}

void TCliExportRun::Fail(int status, const std::string& text, const std::string& detail)
{
    throw TRunEnd{Ended(status, text, detail)};
}

void TCliExportRun::Refuse(const std::string& text)
{
    if (const int interrupted = ReportInterruption(m_err))
        throw TRunEnd{interrupted};
    m_err << text << "\n";
    throw TRunEnd{ExitWrongArguments};
}

void TCliExportRun::Connect()
{
    TakeCredentialsFromEnvironment(*m_dataModule);
    // A signal while the client library waits ends the program from the watcher's thread: the
    // report and the log's last line are written there.
    const bool connected = ConnectAbandonably(*m_dataModule, m_options, [this](int signalNumber) {
        if (m_onAbandonedConnect)
            m_onAbandonedConnect(signalNumber);
        if (m_progressLog)
            m_progressLog->Outcome(128 + signalNumber);
    });
    if (m_record && m_dataModule->WireCompression())
        m_record->WireCompression = WireCompressionName(*m_dataModule->WireCompression());
    if (!connected) {
        if (m_record && !TTerminationSignals::Received()) {
            m_record->Database = DatabaseOfOptions(m_options);
            m_record->ConnectFailureReason = m_dataModule->ConnectFailureReason();
        }
        // The report of the failed run must not replace the database file it tried either.
        m_database = m_dataModule->LastConnectFailure().DatabaseName;
        if (const auto refusal = OutputRefusal(std::string(), std::string()))
            Refuse(*refusal);
        const std::string& connectError = m_dataModule->ConnectError();
        Fail(ExitNoConnection, (connectError.empty() ? "" : connectError + "\n") + "Грешка при свързване с базата данни!",
             ConnectFailureDetail(m_dataModule->LastConnectFailure().DatabaseName, m_dataModule->ConnectFailureReason(),
                                  connectError));
    }
    m_database = TDM::DatabaseNameFor(m_dataModule->ConnectedHost(), m_dataModule->ConnectedFolder());
}

// The report of any outcome from here on must not replace a file the run reads.
void TCliExportRun::RefuseReportOverRunFiles()
{
    if (const auto refusal = OutputRefusal(std::string(), std::string()))
        Refuse(*refusal);
    if (m_record) {
        m_record->Database = m_database;
        m_record->Wire = QueryConnectionWire();
    }
}

void TCliExportRun::ReadSettings()
{
    m_settings = std::make_unique<TSettings>(m_dataModule.get(), TSettingsStoreAccess::ReadOnly);
    SetAppSettings(m_settings.get());
    if (m_options.DeliveriesFile)
        m_settings->DeliveriesExportFileName = *m_options.DeliveriesFile;
    if (m_options.SalesFile)
        m_settings->SalesExportFileName = *m_options.SalesFile;
    m_deliveriesFile = m_operations.Contains(TExportSide::Deliveries) ? m_settings->DeliveriesExportFileName : "";
    m_salesFile = m_operations.Contains(TExportSide::Sales) ? m_settings->SalesExportFileName : "";
}

void TCliExportRun::CheckDatabase()
{
    std::string message;
    if (!CheckStoredProcs(message))
        Fail(ExitProcedureMissing, message);
    if (!IsDatabaseVersionCompatible(GetDatabaseVersion()) && !m_options.AcceptOldDatabase)
        Fail(ExitStoppedAtVersion, ForTerminal(kOldDatabaseVersionQuestion) + "\n(--accept-old-database answers: go on)");
}

// Every file the run writes, decided before the first is written.
void TCliExportRun::RefuseMisplacedOutputs()
{
    if (const auto refusal = OutputRefusal(m_deliveriesFile, m_salesFile))
        Refuse(*refusal);
    if (m_record)
        m_record->SetFiles(m_deliveriesFile, m_salesFile);
}

// "export-kredora-cli: --report: 'R' is the database file of this run" and the like: the import
// files and the report may be none of the files the run reads, nor one another.
std::optional<std::string> TCliExportRun::OutputRefusal(const std::string& deliveriesFile,
                                                        const std::string& salesFile) const
{
    const auto named = [](const std::optional<std::string>& given, const char* option, const char* setting) {
        return std::string(given ? option : setting);
    };
    const std::vector<TOutputPlace> outputs = {
        {named(m_options.DeliveriesFile, "--deliveries-file", "the deliveries file"), deliveriesFile,
         "the import file '" + deliveriesFile + "' of this run"},
        {named(m_options.SalesFile, "--sales-file", "the sales file"), salesFile,
         "the import file '" + salesFile + "' of this run"},
        {"--report", m_options.ReportFile.value_or(std::string()), std::string()},
    };
    std::vector<TProtectedFile> protectedFiles;
    if (!m_database.empty())
        protectedFiles.push_back({DatabaseFileOfLocation(m_database), "the database file of this run"});
    for (const TRootKey root : {TRootKey::HKEY_LOCAL_MACHINE, TRootKey::HKEY_CURRENT_USER})
        protectedFiles.push_back({RegistryRootFileName(root), "the settings file '" + RegistryRootFileName(root) + "'"});

    const std::optional<TOutputRefusal> refusal = FindOutputRefusal(outputs, protectedFiles);
    if (!refusal)
        return std::nullopt;
    // The sales file would replace the deliveries file and the run would still end with success.
    if (refusal->Output == 1 && refusal->OtherOutput == 0u)
        return "export-kredora-cli: the deliveries file '" + deliveriesFile + "' and the sales file '" + salesFile +
               "' are the same file";
    return "export-kredora-cli: " + refusal->Text;
}

void TCliExportRun::Export()
{
    std::unique_ptr<IExportProgress> progress;
    if (m_options.Progress && !m_progressLog)
        progress = std::make_unique<TProgressLine>(m_err);
    TInterruptibleProgress interruptible(m_progressLog ? m_progressLog.get() : progress.get());
    m_processor = std::make_unique<TExportProcessor>(nullptr, m_deliveriesFile, m_salesFile, &interruptible);
    m_processor->StartDate = m_options.StartDate;
    m_processor->EndDate = m_options.EndDate;
    m_processor->DeliveryTypeId = m_options.DeliveryTypeId;
    m_processor->SaleTypeId = m_options.SaleTypeId;
    // The log passes every line on to the record.
    if (m_progressLog)
        m_processor->SetLineObserver(m_progressLog.get());
    else
        m_processor->SetLineObserver(m_record);
    try {
        m_processor->Execute(m_operations, m_result);
        if (m_progressLog)
            m_progressLog->ExportEnded(true);
    } catch (const std::exception& error) {
        if (m_progressLog)
            m_progressLog->ExportEnded(false);
        progress.reset();
        Fail(ExitExportFailed, ForTerminal(WrapExportError(error.what())));
    }
}

// The verdict: a signal that came before it ends the run as interrupted; after it the run has
// succeeded, whatever comes.
void TCliExportRun::TellSuccess()
{
    if (const int interrupted = ReportInterruption(m_err))
        throw TRunEnd{interrupted};
    // Told at once: the report that may follow waits for nothing of it.
    m_out << ForTerminal(BuildExportSuccessMessage(m_result, m_deliveriesFile, m_salesFile)) << "\n" << std::flush;
}
