#include "CliExporter.h"

#include "CliChainCommand.h"
#include "CliCommandLine.h"
#include "CliCheck.h"
#include "CliExportRun.h"
#include "CliHelp.h"
#include "CliInterruption.h"
#include "CliReport.h"
#include "database/DataModule.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"
#include "platform/RegistryFolder.h"
#include "platform/SameFile.h"
#include "platform/TextEncoding.h"

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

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

// The run and its report: the report tells the verdict the run gave, written while the run
// still holds its files, so that it describes the files this run put in place.
int RunCliExportWithReport(const TCliOptions& options, std::ostream& out, std::ostream& err)
{
    TCliRunRecord record;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // The report of a run that a signal ends while it connects (the run ends on the watcher's thread).
    const auto reportOfAbandonedConnect = [&options, started](int signalNumber) {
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
    TCliExportRun run(options, out, err, &record, reportOfAbandonedConnect);
    const int exitStatus = run.Perform();
    // Wrong arguments run nothing and write no report.
    if (exitStatus == ExitWrongArguments)
        return exitStatus;
    // The run's own status stands whether or not its report can be written.
    if (!WriteCliReport(*options.ReportFile, {options, record, exitStatus, started, QDateTime::currentDateTimeUtc()}))
        err << "export-kredora-cli: the report cannot be written to '" << *options.ReportFile << "'\n";
    return exitStatus;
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
    return TCliExportRun(options, out, err, record).Perform();
}

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    switch (FindCliCommand(args)) {
    case TCliCommand::Check: return RunCliCheck(args, out, err);
    case TCliCommand::Chain: return RunCliChain(args, out, err);
    case TCliCommand::Help: return RunCliHelp(args, out, err);
    case TCliCommand::Export: break;
    }
    const TCliSpelling spelling = FindCliSpelling(args, TCliCommand::Export);
    TCliOptions options;
    try {
        options = ParseCliOptions(args, Today());
    } catch (const std::invalid_argument& error) {
        err << "export-kredora-cli: " << PrintableText(error.what()) << "\n"
            << CliUsage(TCliCommand::Export, spelling) << CliUsageHint(TCliCommand::Export);
        return ExitWrongArguments;
    }
    if (options.Help)
        return Answer(spelling == TCliSpelling::Named ? CliCommandHelpText(TCliCommand::Export) : kCliHelp, out, err);
    if (options.Version)
        return Answer("export-kredora-cli " + GetFileVersionText(ProgramFilePath(), true) + "\n", out, err);
    if (const auto clash = ReportReplacesImportFile(options, options.DeliveriesFile.value_or(std::string()),
                                                    options.SalesFile.value_or(std::string()))) {
        err << *clash << "\n" << CliUsage(TCliCommand::Export, spelling) << CliUsageHint(TCliCommand::Export);
        return ExitWrongArguments;
    }
    if (options.ReportFile)
        return RunCliExportWithReport(options, out, err);
    return RunCliExport(options, out, err);
}
