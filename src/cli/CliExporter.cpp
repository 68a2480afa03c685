#include "CliExporter.h"

#include "CliCheck.h"
#include "CliInterruption.h"
#include "app/core/DataModule.h"
#include "app/core/DatabaseChecks.h"
#include "export/ExportMessages.h"
#include "export/ExportProcessor.h"
#include "platform/RegistryFolder.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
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

} // namespace

int RunCliExport(const TCliOptions& options, std::ostream& out, std::ostream& err)
{
    if (options.RegistryFolder)
        SetRegistryFolder(*options.RegistryFolder);

    TDM dataModule;
    SetDM(&dataModule);
    struct ResetDM {
        ~ResetDM() { SetDM(nullptr); }
    } resetDM;
    if (!dataModule.ConnectFromRegistry()) {
        if (const int interrupted = ReportInterruption(err))
            return interrupted;
        if (!dataModule.ConnectError().empty())
            err << dataModule.ConnectError() << "\n";
        err << "Грешка при свързване с базата данни!\n";
        return ExitNoConnection;
    }
    if (const int interrupted = ReportInterruption(err))
        return interrupted;

    try {
        TSettings settings(&dataModule, TSettingsStoreAccess::ReadOnly);
        SetAppSettings(&settings);
        struct ResetSettings {
            ~ResetSettings() { SetAppSettings(nullptr); }
        } resetSettings;

        std::string message;
        if (!CheckStoredProcs(message)) {
            err << message << "\n";
            return ExitProcedureMissing;
        }
        if (!IsDatabaseVersionCompatible(GetDatabaseVersion()) && !options.AcceptOldDatabase) {
            err << ForTerminal(kOldDatabaseVersionQuestion) << "\n"
                << "(--accept-old-database answers: go on)\n";
            return ExitStoppedAtVersion;
        }

        const TExportOperations operations = OperationsFor(options.Operations);
        const std::string deliveriesFile = operations.Contains(1) ? settings.DeliveriesExportFileName : "";
        const std::string salesFile = operations.Contains(2) ? settings.SalesExportFileName : "";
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
            processor.Execute(operations, result);
        } catch (const std::exception& error) {
            if (const int interrupted = ReportInterruption(err))
                return interrupted;
            err << ForTerminal(WrapExportError(error.what())) << "\n";
            return ExitExportFailed;
        }
        if (const int interrupted = ReportInterruption(err))
            return interrupted;
        out << ForTerminal(BuildExportSuccessMessage(result, deliveriesFile, salesFile)) << "\n";
        return ExitSuccess;
    } catch (const std::exception& error) {
        if (const int interrupted = ReportInterruption(err))
            return interrupted;
        // errors of the settings or the checks themselves, with their own text
        err << ForTerminal(error.what()) << "\n";
        return ExitExportFailed;
    }
}

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (IsCheckCommand(args)) return RunCliCheck(args, out, err);
    TCliOptions options;
    try {
        options = ParseCliOptions(args, Today());
    } catch (const std::invalid_argument& error) {
        err << "export-kredora-cli: " << error.what() << "\n" << kCliUsage;
        return ExitWrongArguments;
    }
    if (options.Help) {
        out << kCliUsage;
        return ExitSuccess;
    }
    return RunCliExport(options, out, err);
}
