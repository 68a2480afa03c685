/*
 * Takes one pharmacy of a chain through its run, from free file names to the final outcome.
 * PreparePharmacy opens the folder and chooses the names, PharmacyRunArguments hands them to the
 * run, and FinishPharmacy judges how the run ended and puts its files in place. The run writes
 * under new names, so the earlier exports stay until it has succeeded. The state passes between
 * these steps in TChainOutcome, whose Folder is held from preparation until AbandonPharmacy lets
 * it go.
 */
#include "ChainPharmacy.h"

#include "ChainPharmacyFolder.h"
#include "RunOutcome.h"
#include "platform/AtomicFileWriter.h"
#include "platform/TerminationSignals.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kDeliveriesName = "Import_Deliveries.txt";
const char* const kSalesName = "Import_Sales.txt";
const int kMaxReportNameTries = 100;

std::string TwoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string IsoDay(TDateTime date)
{
    const DateParts parts = DecodeDate(date);
    return std::to_string(parts.Year) + "-" + TwoDigits(parts.Month) + "-" + TwoDigits(parts.Day);
}

// The day after the end must be the first of a month: 2024-02-01 to 2024-02-29 is whole, but with
// an end of 2024-02-28 the next day is the 29th and it is not.
bool IsWholeMonth(TDateTime from, TDateTime to)
{
    const DateParts first = DecodeDate(from);
    const DateParts last = DecodeDate(to);
    return first.Day == 1 && first.Year == last.Year && first.Month == last.Month && DecodeDate(to + 1).Day == 1;
}

bool ExportsDeliveries(const TCliOptions& options)
{
    return options.Operations != TCliOperations::Sales;
}

bool ExportsSales(const TCliOptions& options)
{
    return options.Operations != TCliOperations::Deliveries;
}

// Puts the new files in place of the earlier ones; both are checked and written whole before the
// first rename, so that a failure leaves both earlier files as they were.
bool PutNewFilesInPlace(TChainOutcome& outcome, const TCliOptions& options)
{
    // The line counts come back in the order of these names, so deliveries are added before sales
    // here and read before sales below.
    std::vector<std::string> finalNames;
    if (ExportsDeliveries(options))
        finalNames.push_back(kDeliveriesName);
    if (ExportsSales(options))
        finalNames.push_back(kSalesName);
    if (!outcome.Folder) {
        outcome.Error = "the folder '" + outcome.Paths.Folder + "' is not held by the chain";
        return false;
    }
    const std::optional<std::vector<long long>> lines = outcome.Folder->PutNewFilesInPlace(finalNames, outcome.Error);
    if (!lines)
        return false;
    // The index moves only for files that were exported: with sales alone, the sales count is at
    // 0.
    size_t next = 0;
    if (ExportsDeliveries(options))
        outcome.DeliveriesLines = (*lines)[next++];
    if (ExportsSales(options))
        outcome.SalesLines = (*lines)[next++];
    return true;
}

// The outcome from the way the run ended, before its files are looked at.
void SettleOutcome(TChainOutcome& outcome, const TChainRunEnd& end)
{
    if (WIFEXITED(end.WaitStatus))
        outcome.ExitStatus = WEXITSTATUS(end.WaitStatus);
    else if (WIFSIGNALED(end.WaitStatus))
        outcome.EndSignal = WTERMSIG(end.WaitStatus);
    // Exit status 0 is looked at before the time limit, so a run that finished its work just as
    // the limit struck still counts as a success.
    if (outcome.ExitStatus == 0) {
        outcome.Outcome = TRunOutcome::Success;
        return;
    }
    if (end.TimedOut) {
        outcome.Outcome = TRunOutcome::TimedOut;
        outcome.Error = "no end within the time limit of " + std::to_string(end.TimeoutSeconds) + " s" +
                        (end.KilledByChain ? "; ended with SIGKILL " + std::to_string(end.KillDelaySeconds) + " s after SIGTERM"
                                           : "; ended on SIGTERM");
        return;
    }
    // A run that exited by itself with a failure gets its outcome from the status alone; no error
    // text is set here.
    if (outcome.ExitStatus) {
        outcome.Outcome = RunOutcomeOfExitStatus(*outcome.ExitStatus);
        return;
    }
    // Only runs ended by a signal get this far. A SIGKILL from the chain means that the chain was
    // being stopped; a signal from elsewhere counts as a crash of the run.
    const int signalNumber = outcome.EndSignal.value_or(0);
    outcome.Outcome = end.KilledByChain ? TRunOutcome::Interrupted : TRunOutcome::Crashed;
    outcome.Error = (end.KilledByChain ? "ended with SIGKILL " + std::to_string(end.KillDelaySeconds) +
                                             " s after the chain's signal"
                                       : "the run was ended by " + SignalDescription(signalNumber));
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The run named the files it wrote under their new names; once they are in place its log names
// them where they lie. A log that cannot be read or rewritten stays as the run left it.
void NameFilesInPlaceInLog(const TChainPaths& paths)
{
    std::ifstream in(paths.LogFile, std::ios::binary);
    if (!in)
        return;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return;
    const std::string before = text;
    ReplaceAll(text, paths.NewDeliveriesFile, paths.DeliveriesFile);
    ReplaceAll(text, paths.NewSalesFile, paths.SalesFile);
    if (text != before)
        WriteFileAtomically(paths.LogFile, text);
}

} // namespace

// A whole month gives "2024-02", the first seven characters of its first day; other periods give
// both days, as in "2024-02-01_2024-02-15".
std::string ChainPeriodLabel(TDateTime from, TDateTime to)
{
    if (IsWholeMonth(from, to))
        return IsoDay(from).substr(0, 7);
    return IsoDay(from) + "_" + IsoDay(to);
}

// The Z is literal text and nothing is converted here, so the caller must pass a UTC time; 5 March
// 2024, 14:07:09 gives 20240305T140709Z.
std::string ChainStamp(const QDateTime& utc)
{
    return utc.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toStdString();
}

// For "out", "north" and "2024-02" the report is out/north/reports/2024-02-STAMP.json, with the
// log beside it. The names of the new files are left empty until PreparePharmacy sets them.
TChainPaths ChainPathsFor(const std::string& outputFolder, const std::string& name, const std::string& periodLabel,
                          const std::string& stamp)
{
    TChainPaths paths;
    paths.OutputFolder = outputFolder;
    paths.Folder = (outputFolder.ends_with('/') ? outputFolder : outputFolder + "/") + name;
    paths.ReportsFolder = paths.Folder + "/reports";
    paths.DeliveriesFile = paths.Folder + "/" + kDeliveriesName;
    paths.SalesFile = paths.Folder + "/" + kSalesName;
    const std::string report = paths.ReportsFolder + "/" + periodLabel + "-" + stamp;
    paths.ReportFile = report + ".json";
    paths.LogFile = report + ".log";
    return paths;
}

// Must succeed before PharmacyRunArguments is called, which needs the names set here. On failure
// the outcome is Failed and holds no folder.
bool PreparePharmacy(TChainOutcome& outcome)
{
    TChainPaths& paths = outcome.Paths;
    std::unique_ptr<TPharmacyFolder> folder =
        TPharmacyFolder::Open(paths.OutputFolder, outcome.Pharmacy.Name, outcome.Error);
    if (!folder) {
        outcome.Outcome = TRunOutcome::Failed;
        return false;
    }
    // A second chain run within the same second gets names of its own.
    const std::string base = paths.ReportFile.substr(0, paths.ReportFile.size() - 5);
    const std::string reportsFolder = "reports/";
    // Looks the name up relative to the opened folder, not by its full path. A symbolic link
    // counts as taken even when its target does not exist.
    const auto taken = [&](const std::string& path) {
        struct stat info{};
        const std::string name = reportsFolder + path.substr(paths.ReportsFolder.size() + 1);
        return ::fstatat(folder->Fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    };
    // Report and log share one number, so both change as soon as either is taken: first no suffix,
    // then -2 up to -100, after which the pharmacy fails.
    for (int n = 2; taken(paths.ReportFile) || taken(paths.LogFile); ++n) {
        if (n > kMaxReportNameTries) {
            outcome.Outcome = TRunOutcome::Failed;
            outcome.Error = "no free report name in '" + paths.ReportsFolder + "'";
            return false;
        }
        paths.ReportFile = base + "-" + std::to_string(n) + ".json";
        paths.LogFile = base + "-" + std::to_string(n) + ".log";
    }
    paths.NewDeliveriesFile = folder->NameNewFile(kDeliveriesName);
    paths.NewSalesFile = folder->NameNewFile(kSalesName);
    // Handed over only when nothing can fail any more; the earlier returns let the local pointer
    // close the folder.
    outcome.Folder = std::move(folder);
    return true;
}

// May be called for a pharmacy that was never prepared or is already finished, since an empty
// Folder is skipped.
void AbandonPharmacy(TChainOutcome& outcome)
{
    if (outcome.Folder)
        outcome.Folder->RemoveNewFiles();
    outcome.Folder.reset();
}

// Both file options are passed even when only one kind is exported; --operations decides what the
// run writes. The paths are the new names, not those of the earlier exports.
std::vector<std::string> PharmacyRunArguments(const TCliOptions& options, const TChainOutcome& outcome)
{
    const char* operations = options.Operations == TCliOperations::Deliveries ? "deliveries"
                              : options.Operations == TCliOperations::Sales   ? "sales"
                                                                              : "all";
    std::vector<std::string> args = {"--from",          FormatDate(options.StartDate),
                                     "--to",            FormatDate(options.EndDate),
                                     "--operations",    operations,
                                     "--delivery-type", std::to_string(options.DeliveryTypeId),
                                     "--sale-type",     std::to_string(options.SaleTypeId),
                                     "--host",          outcome.Pharmacy.Host,
                                     "--database-folder", outcome.Pharmacy.DatabaseFolder,
                                     "--deliveries-file", outcome.Paths.NewDeliveriesFile,
                                     "--sales-file",    outcome.Paths.NewSalesFile,
                                     "--report",        outcome.Paths.ReportFile};
    if (options.RegistryFolder) {
        args.push_back("--registry");
        args.push_back(*options.RegistryFolder);
    }
    if (options.AcceptOldDatabase)
        args.push_back("--accept-old-database");
    if (options.WireCompression) {
        args.push_back("--wire-compression");
        args.push_back(WireCompressionName(*options.WireCompression));
    }
    return args;
}

// Called once the run has ended, as it needs the wait status and the files the run left.
void FinishPharmacy(TChainOutcome& outcome, const TCliOptions& options, const TChainRunEnd& end)
{
    SettleOutcome(outcome, end);
    // A run that succeeded still ends as Failed when its files cannot be put in place, so
    // FilesReplaced is worked out only after this.
    if (outcome.Succeeded() && !PutNewFilesInPlace(outcome, options))
        outcome.Outcome = TRunOutcome::Failed;
    outcome.FilesReplaced = outcome.Succeeded();
    if (outcome.FilesReplaced)
        NameFilesInPlaceInLog(outcome.Paths);
    // Reached after success and failure alike, so the folder is not held beyond this pharmacy's
    // end.
    AbandonPharmacy(outcome);
}
