#pragma once

#include "ChainList.h"
#include "RunOptions.h"
#include "RunOutcome.h"

#include <QDateTime>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where one pharmacy's run of a chain writes: DIR/NAME/Import_Deliveries.txt and
// Import_Sales.txt, replaced only by a run that succeeded (the run writes the new files
// beside them, under names claimed for this run alone), and
// DIR/NAME/reports/<period>-<UTC stamp>.json with the run's output in a .log file of the same
// name.
struct TChainPaths {
    std::string OutputFolder;  // DIR as given
    std::string Folder;
    std::string ReportsFolder;
    std::string DeliveriesFile;
    std::string SalesFile;
    std::string NewDeliveriesFile;  // empty until PreparePharmacy has claimed a name
    std::string NewSalesFile;
    std::string ReportFile;
    std::string LogFile;
};

class TPharmacyFolder;

// "2026-11" for a calendar month, else "2026-11-01_2026-11-15".
std::string ChainPeriodLabel(TDateTime from, TDateTime to);
// "20261201T060000Z"
std::string ChainStamp(const QDateTime& utc);

TChainPaths ChainPathsFor(const std::string& outputFolder, const std::string& name, const std::string& periodLabel,
                          const std::string& stamp);

// What became of one pharmacy of the chain.
struct TChainOutcome {
    TChainPharmacy Pharmacy;
    TChainPaths Paths;
    TRunOutcome Outcome = TRunOutcome::NotStarted;
    std::optional<int> ExitStatus;       // the run's exit status when it exited
    std::optional<int> EndSignal;        // the signal that ended it when it did not exit
    std::string Error;
    std::string Reason;  // why the run's connection failed, from its report (the server's or the system's words)
    bool FilesReplaced = false;
    std::optional<long long> DeliveriesLines;  // lines of the files put into place
    std::optional<long long> SalesLines;
    QDateTime Started;  // UTC; invalid when the run never started
    QDateTime Ended;
    bool ReportWritten = false;
    // How the run's connection travelled, as its server told it (nothing when it did not say).
    std::optional<bool> WireCompressed;
    std::optional<bool> WireEncrypted;
    // From PreparePharmacy to the end of the run: the pharmacy's folder, held against another
    // chain, and the new files' names as claimed.
    std::shared_ptr<TPharmacyFolder> Folder;

    bool Succeeded() const { return Outcome == TRunOutcome::Success; }
    long long DurationMs() const { return Started.isValid() ? Started.msecsTo(Ended) : 0; }
};

// Opens the pharmacy's folder and its reports folder beneath the output folder, creating them,
// following no symbolic link; holds the folder against another chain run (a folder shared by
// two chains through a mount), claims names of the run's own for the new files, and finds
// report and log names not used yet. False with the outcome's error set when that fails.
bool PreparePharmacy(TChainOutcome& outcome);

// For a run that could not be started: removes the new files' names claimed for it and lets
// the folder go.
void AbandonPharmacy(TChainOutcome& outcome);

// The command line of the pharmacy's run: the chain's period and export options, the
// pharmacy's server and folder, its new files and its report.
std::vector<std::string> PharmacyRunArguments(const TCliOptions& options, const TChainOutcome& outcome);

// How the run ended, as the chain's scheduler saw it.
struct TChainRunEnd {
    int WaitStatus = 0;
    bool TimedOut = false;
    bool KilledByChain = false;  // SIGKILL after the run did not end on SIGTERM
    int TimeoutSeconds = 0;
    int KillDelaySeconds = 10;  // from SIGTERM to SIGKILL
};

// Settles the outcome of a run that ended: on success both new files are flushed to disk,
// renamed into place and the folder flushed (and the run's log names them there), else they
// are removed and the earlier files stay; the folder is let go. CompletePharmacyReport then
// tells it.
void FinishPharmacy(TChainOutcome& outcome, const TCliOptions& options, const TChainRunEnd& end);
