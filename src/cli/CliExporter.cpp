#include "CliExporter.h"

#include "CliChainCommand.h"
#include "CliCommandLine.h"
#include "CliCheck.h"
#include "CliConnection.h"
#include "CliHelp.h"
#include "CliInterruption.h"
#include "CliReport.h"
#include "database/ConnectionWire.h"
#include "database/DataModule.h"
#include "database/DatabaseChecks.h"
#include "export/ExportMessages.h"
#include "export/ExportProcessor.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"
#include "platform/RegistryFolder.h"
#include "platform/SameFile.h"
#include "platform/TextEncoding.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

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
    case TCliOperations::Deliveries: return TExportOperations{1};
    case TCliOperations::Sales: return TExportOperations{2};
    case TCliOperations::All: break;
    }
    return TExportOperations{1, 2};
}

// Prints an error text and keeps it for the run's record.
class TErrorOutput {
public:
    TErrorOutput(std::ostream& err, TCliRunRecord* record) : m_err(err), m_record(record) {}
    int Fail(int exitCode, const std::string& text)
    {
        m_err << text << "\n";
        if (m_record)
            m_record->ErrorText = text;
        return exitCode;
    }

private:
    std::ostream& m_err;
    TCliRunRecord* m_record;
};

// The location that was tried, when it is known without the store.
std::string DatabaseOfOptions(const TCliOptions& options)
{
    if (options.Host && options.DatabaseFolder)
        return TDM::DatabaseNameFor(*options.Host, *options.DatabaseFolder);
    return std::string();
}

// The report replaces its file as a whole: it must not name an import file of the run.
std::optional<std::string> ReportReplacesImportFile(const TCliOptions& options, const std::string& deliveriesFile,
                                                    const std::string& salesFile)
{
    if (!options.ReportFile)
        return std::nullopt;
    for (const std::string& importFile : {deliveriesFile, salesFile})
        if (IsSameFile(*options.ReportFile, importFile))
            return "export-kredora-cli: --report: '" + *options.ReportFile + "' is the import file '" + importFile +
                   "' of this run";
    return std::nullopt;
}

// The report must not replace a file that the run reads either: the database, when it lies on
// this computer, and the files of the settings store.
std::optional<std::string> ReportReplacesRunFile(const TCliOptions& options, const std::string& database)
{
    if (!options.ReportFile)
        return std::nullopt;
    const std::string thisComputer = "127.0.0.1:";
    if (database.rfind(thisComputer, 0) == 0 && IsSameFile(*options.ReportFile, database.substr(thisComputer.size())))
        return "export-kredora-cli: --report: '" + *options.ReportFile + "' is the database file of this run";
    for (const TRootKey root : {TRootKey::HKEY_LOCAL_MACHINE, TRootKey::HKEY_CURRENT_USER})
        if (IsSameFile(*options.ReportFile, RegistryRootFileName(root)))
            return "export-kredora-cli: --report: '" + *options.ReportFile + "' is the settings file '" +
                   RegistryRootFileName(root) + "'";
    return std::nullopt;
}

// The report of a run that a signal ends while it connects (the run ends on the watcher's thread).
TAbandonableStage::TBeforeEnd g_reportOfAbandonedConnect;

int RunCliExportWithReport(const TCliOptions& options, std::ostream& out, std::ostream& err)
{
    TCliRunRecord record;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    g_reportOfAbandonedConnect = [&options, started](int signalNumber) {
        TCliRunRecord connecting;
        connecting.Database = DatabaseOfOptions(options);
        const int status = 128 + signalNumber;
        if (!WriteCliReport(*options.ReportFile,
                            {options, connecting, status, started, QDateTime::currentDateTimeUtc()})) {
            const std::string line =
                "export-kredora-cli: the report cannot be written to '" + *options.ReportFile + "'\n";
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        }
    };
    struct ForgetReport {
        ~ForgetReport() { g_reportOfAbandonedConnect = nullptr; }
    } forgetReport;
    const int exitStatus = RunCliExport(options, out, err, &record);
    const QDateTime ended = QDateTime::currentDateTimeUtc();
    // Wrong arguments run nothing and write no report.
    if (exitStatus == ExitWrongArguments)
        return exitStatus;
    // The run's own status stands whether or not its report can be written.
    if (!WriteCliReport(*options.ReportFile, {options, record, exitStatus, started, ended}))
        err << "export-kredora-cli: the report cannot be written to '" << *options.ReportFile << "'\n";
    // A signal while the report was written ends the run as interrupted (told only once).
    if (exitStatus < 128)
        if (const int interrupted = ReportInterruption(err))
            return interrupted;
    return exitStatus;
}

// The client library waits for the server up to its connect timeout whatever signal comes.
bool ConnectAbandonably(TDM& dataModule, const TCliOptions& options)
{
    // A signal that came before is told in order, with the report.
    if (TTerminationSignals::Received())
        return false;
    const TAbandonableStage connecting("export", g_reportOfAbandonedConnect);
    return ConnectForRun(dataModule, options);
}

} // namespace

// An answer to --help or --version that cannot be written is a failure, not a success; a reader
// that took what it wanted and closed the pipe (`--help | head -1`) is none.
int Answer(const std::string& text, std::ostream& out, std::ostream& err)
{
    errno = 0;
    out << text << std::flush;
    if (out || errno == EPIPE)
        return ExitSuccess;
    err << "export-kredora-cli: the answer cannot be written to standard output\n";
    return ExitExportFailed;
}

int RunCliExport(const TCliOptions& options, std::ostream& out, std::ostream& err, TCliRunRecord* record)
{
    if (options.RegistryFolder)
        SetRegistryFolder(*options.RegistryFolder);

    TErrorOutput errors(err, record);
    TDM dataModule;
    SetDM(&dataModule);
    struct ResetDM {
        ~ResetDM() { SetDM(nullptr); }
    } resetDM;
    TakeCredentialsFromEnvironment(dataModule);
    const bool connected = ConnectAbandonably(dataModule, options);
    if (record && dataModule.WireCompression())
        record->WireCompression = WireCompressionName(*dataModule.WireCompression());
    if (!connected) {
        if (const int interrupted = ReportInterruption(err))
            return interrupted;
        if (record) {
            record->Database = DatabaseOfOptions(options);
            record->ConnectFailureReason = dataModule.ConnectFailureReason();
        }
        const std::string& connectError = dataModule.ConnectError();
        return errors.Fail(ExitNoConnection,
                           (connectError.empty() ? "" : connectError + "\n") + "Грешка при свързване с базата данни!");
    }
    if (const int interrupted = ReportInterruption(err))
        return interrupted;
    const std::string database = TDM::DatabaseNameFor(dataModule.ConnectedHost(), dataModule.ConnectedFolder());
    if (const auto clash = ReportReplacesRunFile(options, database)) {
        err << *clash << "\n";
        return ExitWrongArguments;
    }
    if (record) {
        record->Database = database;
        record->Wire = QueryConnectionWire();
    }

    try {
        TSettings settings(&dataModule, TSettingsStoreAccess::ReadOnly);
        SetAppSettings(&settings);
        struct ResetSettings {
            ~ResetSettings() { SetAppSettings(nullptr); }
        } resetSettings;

        if (options.DeliveriesFile)
            settings.DeliveriesExportFileName = *options.DeliveriesFile;
        if (options.SalesFile)
            settings.SalesExportFileName = *options.SalesFile;

        std::string message;
        if (!CheckStoredProcs(message))
            return errors.Fail(ExitProcedureMissing, message);
        if (!IsDatabaseVersionCompatible(GetDatabaseVersion()) && !options.AcceptOldDatabase)
            return errors.Fail(ExitStoppedAtVersion,
                               ForTerminal(kOldDatabaseVersionQuestion) + "\n(--accept-old-database answers: go on)");

        const TExportOperations operations = OperationsFor(options.Operations);
        const std::string deliveriesFile = operations.Contains(1) ? settings.DeliveriesExportFileName : "";
        const std::string salesFile = operations.Contains(2) ? settings.SalesExportFileName : "";
        // The sales file would empty the deliveries file and the run would still end with success.
        if (IsSameFile(deliveriesFile, salesFile)) {
            err << "export-kredora-cli: the deliveries file '" << deliveriesFile << "' and the sales file '" << salesFile
                << "' are the same file\n";
            return ExitWrongArguments;
        }
        if (const auto clash = ReportReplacesImportFile(options, deliveriesFile, salesFile)) {
            err << *clash << "\n";
            return ExitWrongArguments;
        }
        if (record)
            record->SetFiles(deliveriesFile, salesFile);
        TExportResult result;
        try {
            std::unique_ptr<TProgressLine> progress;
            if (options.Progress)
                progress = std::make_unique<TProgressLine>(err);
            TInterruptibleProgress interruptible(progress.get());
            TExportProcessor processor(nullptr, deliveriesFile, salesFile, &interruptible);
            processor.StartDate = options.StartDate;
            processor.EndDate = options.EndDate;
            processor.DeliveryTypeId = options.DeliveryTypeId;
            processor.SaleTypeId = options.SaleTypeId;
            processor.SetLineObserver(record);
            processor.Execute(operations, result);
        } catch (const std::exception& error) {
            if (const int interrupted = ReportInterruption(err))
                return interrupted;
            return errors.Fail(ExitExportFailed, ForTerminal(WrapExportError(error.what())));
        }
        if (const int interrupted = ReportInterruption(err))
            return interrupted;
        out << ForTerminal(BuildExportSuccessMessage(result, deliveriesFile, salesFile)) << "\n";
        return ExitSuccess;
    } catch (const std::exception& error) {
        if (const int interrupted = ReportInterruption(err))
            return interrupted;
        // errors of the settings or the checks themselves, with their own text
        return errors.Fail(ExitExportFailed, ForTerminal(error.what()));
    }
}

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    switch (FindCliCommand(args)) {
    case TCliCommand::Check: return RunCliCheck(args, out, err);
    case TCliCommand::Chain: return RunCliChain(args, out, err);
    case TCliCommand::Export: break;
    }
    TCliOptions options;
    try {
        options = ParseCliOptions(args, Today());
    } catch (const std::invalid_argument& error) {
        err << "export-kredora-cli: " << PrintableText(error.what()) << "\n" << CliUsage(TCliCommand::Export);
        return ExitWrongArguments;
    }
    if (options.Help)
        return Answer(kCliHelp, out, err);
    if (options.Version)
        return Answer("export-kredora-cli " + GetFileVersionText(ProgramFilePath(), true) + "\n", out, err);
    if (const auto clash = ReportReplacesImportFile(options, options.DeliveriesFile.value_or(std::string()),
                                                    options.SalesFile.value_or(std::string()))) {
        err << *clash << "\n" << CliUsage(TCliCommand::Export);
        return ExitWrongArguments;
    }
    if (options.ReportFile)
        return RunCliExportWithReport(options, out, err);
    return RunCliExport(options, out, err);
}
