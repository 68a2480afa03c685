/*
 * Checks import files named on the command line, prints what was found in each and returns an exit
 * status. RunCliCheck strips the command's name, has the arguments parsed and validated, and hands
 * them to CheckFiles, which reads the files in order, prints a verdict over all of them and then
 * writes the JSON report if one was asked for. Findings go to `out`, while messages about
 * unreadable files, wrong arguments and failures go to `err`.
 */
#include "CliCheck.h"

#include "CliCommandLine.h"
#include "CliExporter.h"
#include "CliInterruption.h"
#include "check/ImportCheckReport.h"
#include "check/ImportFileChecker.h"
#include "platform/AtomicFileWriter.h"
#include "platform/OutputPlace.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

// The values rise with severity, because CheckFiles keeps the largest one it meets.
enum TCheckExitCode { CheckValid = 0, CheckBadLines = 1, CheckFailed = 2 };

struct TCheckArguments {
    std::vector<std::string> Paths;
    std::optional<std::string> ReportPath;
    bool Help = false;
};

TCheckArguments ParseCheckArguments(const std::vector<std::string>& args, TCliSpelling spelling)
{
    const TCliArguments given = ParseCliArguments(TCliCommand::Check, spelling, args);
    TCheckArguments parsed{given.CheckFiles, given.CheckReport, given.Help};
    // Help comes before the checks below, so it can be asked for without naming a file.
    if (parsed.Help)
        return parsed;
    const std::string spelled = CliCommandSpelled(TCliCommand::Check, spelling);
    if (parsed.Paths.empty())
        throw std::invalid_argument(spelled + ": at least one file path is expected");
    if (std::find(parsed.Paths.begin(), parsed.Paths.end(), std::string()) != parsed.Paths.end())
        throw std::invalid_argument(spelled + ": an empty file path");
    // The report replaces its file as a whole: not a checked file, nor a folder.
    if (parsed.ReportPath) {
        // Each checked file is listed as protected, so that FindOutputRefusal can refuse a report
        // path that would overwrite it.
        std::vector<TProtectedFile> checked;
        for (const std::string& path : parsed.Paths)
            checked.push_back({path, "the checked file '" + path + "'"});
        if (const auto refusal = FindOutputRefusal({{"--report", *parsed.ReportPath, std::string()}}, checked))
            throw std::invalid_argument(refusal->Text);
    }
    return parsed;
}

int CheckFiles(const TCheckArguments& arguments, std::ostream& out, std::ostream& err)
{
    std::vector<TImportFileCheck> checks;
    for (const std::string& path : arguments.Paths) {
        {
            // Opening a named pipe or reading a file may wait for good; no signal ends the wait.
            const TAbandonableStage reading("check");
            checks.push_back(CheckImportFile(path));
        }
        const TImportFileCheck& check = checks.back();
        // An unreadable file does not stop the run: its check stays in the list and counts in the
        // status, and the next file is read.
        if (!check.Readable()) {
            err << "export-kredora-cli: cannot read " << PrintableText(path) << ": " << check.ReadError << "\n";
            continue;
        }
        if (checks.size() > 1)
            out << "\n";
        out << FormatImportCheckText(check);
    }
    // Asked after the loop and before the verdict: an interrupted check prints no verdict and
    // writes no report.
    if (const int interrupted = ReportInterruption(err, "check"))
        return interrupted;
    out << "\n" << FormatImportCheckVerdict(checks) << std::flush;

    int status = CheckValid;
    // Files that are valid, bad and valid give 1; one unreadable file among them gives 2.
    for (const TImportFileCheck& check : checks)
        status = std::max<int>(status, !check.Readable() ? CheckFailed : check.Valid() ? CheckValid : CheckBadLines);
    if (arguments.ReportPath && !WriteFileAtomically(*arguments.ReportPath, FormatImportCheckJson(checks))) {
        err << "export-kredora-cli: cannot write the report " << PrintableText(*arguments.ReportPath) << "\n";
        // Replaces even a status of 0, as the caller asked for a report and got none.
        status = CheckFailed;
    }
    return status;
}

} // namespace

int RunCliCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // The inner handler answers wrong arguments with the usage; the outer ones turn any other
    // exception into status 2, so that none leaves this function.
    try {
        const TCliSpelling spelling = FindCliSpelling(args, TCliCommand::Check);
        const std::vector<std::string> own = CliCommandArguments(args, TCliCommand::Check);
        TCheckArguments arguments;
        try {
            arguments = ParseCheckArguments(own, spelling);
        } catch (const std::invalid_argument& error) {
            err << "export-kredora-cli: " << PrintableText(error.what()) << "\n"
                << CliUsage(TCliCommand::Check, spelling) << CliUsageHint(TCliCommand::Check);
            return CheckFailed;
        }
        if (arguments.Help)
            return Answer(CliCommandHelpText(TCliCommand::Check), out, err);
        return CheckFiles(arguments, out, err);
    } catch (const std::exception& error) {
        err << "export-kredora-cli: the check failed: " << error.what() << "\n";
        return CheckFailed;
    } catch (...) {
        err << "export-kredora-cli: the check failed\n";
        return CheckFailed;
    }
}
