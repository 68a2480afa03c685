#pragma once

#include "ChainList.h"
#include "RunOptions.h"
#include "RunOutcome.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

// Where one pharmacy's run of a chain writes: DIR/NAME/Import_Deliveries.txt and
// Import_Sales.txt, replaced only by a run that succeeded (the run writes the new files
// beside them), and DIR/NAME/reports/<period>-<UTC stamp>.json with the run's output in a
// .log file of the same name.
struct TChainPaths {
    std::string Folder;
    std::string DeliveriesFile;
    std::string SalesFile;
    std::string NewDeliveriesFile;
    std::string NewSalesFile;
    std::string ReportFile;
    std::string LogFile;
};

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

    bool Succeeded() const { return Outcome == TRunOutcome::Success; }
    long long DurationMs() const { return Started.isValid() ? Started.msecsTo(Ended) : 0; }
};

// Creates the pharmacy's folders and finds report and log names not used yet; false with
// the outcome's error set when that fails.
bool PreparePharmacy(TChainOutcome& outcome);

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

// Settles the outcome of a run that ended: on success both new files are renamed into place
// (and the run's log names them there), else they are removed and the earlier files stay; CompletePharmacyReport
// then tells it.
void FinishPharmacy(TChainOutcome& outcome, const TCliOptions& options, const TChainRunEnd& end);
