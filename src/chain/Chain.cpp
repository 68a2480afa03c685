#include "Chain.h"

#include "ChainList.h"
#include "ChainLock.h"
#include "ChainOptions.h"
#include "ChainPlaces.h"
#include "ChainReport.h"
#include "ChainScheduler.h"
#include "ChainSummary.h"
#include "RunOutcome.h"
#include "platform/TerminationSignals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <stdexcept>
#include <unistd.h>

namespace {

std::vector<TChainOutcome> OutcomesFor(const TChainOptions& options, const std::vector<TChainPharmacy>& pharmacies,
                                       const QDateTime& started)
{
    const std::string period = ChainPeriodLabel(options.Export.StartDate, options.Export.EndDate);
    const std::string stamp = ChainStamp(started);
    std::vector<TChainOutcome> outcomes;
    for (const TChainPharmacy& pharmacy : pharmacies) {
        TChainOutcome outcome;
        outcome.Pharmacy = pharmacy;
        outcome.Paths = ChainPathsFor(options.OutputFolder, pharmacy.Name, period, stamp);
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

// A standard descriptor the caller closed would otherwise be reused by the lock file or a
// child's descriptor, and the summary would be written into it.
void KeepStandardDescriptorsTaken()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);  // takes the lowest free descriptor: this one
}

// The termination signals are blocked in every thread and read by the watcher; a blocked
// signal is queued even when its action is "ignore", so a signal the caller ignored (nohup's
// SIGHUP, SIGINT of a job started in the background) would still stop the chain. Unblocked in
// this thread, the one the system looks at for a signal sent to the process, it is dropped as
// the caller meant it to be.
void LeaveIgnoredSignalsIgnored()
{
    sigset_t ignored;
    sigemptyset(&ignored);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current{};
        if (::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            sigaddset(&ignored, signalNumber);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &ignored, nullptr);
}

int ChainExitStatus(int signalNumber, const std::vector<TChainOutcome>& outcomes)
{
    if (signalNumber != 0)
        return 128 + signalNumber;
    const bool allSucceeded =
        std::all_of(outcomes.begin(), outcomes.end(), [](const TChainOutcome& outcome) { return outcome.Succeeded(); });
    return allSucceeded ? ExitSuccess : ExitExportFailed;
}

int RunChainOf(const TChainOptions& options, const std::vector<TChainPharmacy>& pharmacies, std::ostream& out,
             std::ostream& err)
{
    std::string lockError;
    const std::optional<TChainLock> lock = TChainLock::Acquire(options.OutputFolder, lockError);
    if (!lock) {
        err << "export-kredora-cli: " << lockError << "\n";
        return ExitExportFailed;
    }
    const QDateTime started = QDateTime::currentDateTimeUtc();
    std::vector<TChainOutcome> outcomes = OutcomesFor(options, pharmacies, started);
    err.flush();
    TChainProgress progress(STDERR_FILENO);
    int signalNumber = TChainScheduler(options, outcomes, progress).Run();
    const std::size_t dropped = progress.Dropped();
    if (dropped > 0)
        progress.Line("export-kredora-cli: " + std::to_string(dropped) +
                      " progress lines were dropped: standard error did not take them at once");
    if (signalNumber == 0)  // arrived after the last run ended: the chain still does not claim success
        signalNumber = TTerminationSignals::Received();
    const int exitStatus = ChainExitStatus(signalNumber, outcomes);
    if (signalNumber != 0)
        err << "export-kredora-cli: the chain was interrupted by " << SignalDescription(signalNumber) << "\n";
    const QDateTime ended = QDateTime::currentDateTimeUtc();
    const TChainReportRun run{options.ListFile, options.OutputFolder,  options.Jobs, options.TimeoutSeconds,
                              options.Export,   outcomes,             exitStatus,   started,
                              ended,            dropped};
    if (options.ReportFile && !WriteChainReport(*options.ReportFile, run))
        err << "export-kredora-cli: the report cannot be written to '" << *options.ReportFile << "'\n";
    PrintChainSummary({options.Export.StartDate, options.Export.EndDate, options.OutputFolder, started, ended},
                      outcomes, out);
    return exitStatus;
}

} // namespace

int RunChain(const TChainOptions& options, std::ostream& out, std::ostream& err)
{
    LeaveIgnoredSignalsIgnored();
    std::vector<TChainPharmacy> pharmacies;
    try {
        pharmacies = ReadChainList(options.ListFile);
        RefuseUnsafeChainPlaces(options, pharmacies);
    } catch (const std::invalid_argument& error) {
        err << "export-kredora-cli: " << error.what() << "\n";
        return ExitWrongArguments;
    } catch (const ETerminationRequested& stopped) {
        // Nothing has started and no pharmacy is known yet: nothing to sum up.
        err << "export-kredora-cli: the chain was interrupted by " << SignalDescription(stopped.SignalNumber)
            << " while its list was read\n";
        return 128 + stopped.SignalNumber;
    }
    KeepStandardDescriptorsTaken();
    try {
        return RunChainOf(options, pharmacies, out, err);
    } catch (const std::exception& error) {
        // Every run has been ended and reaped by the time the error gets here.
        err << "export-kredora-cli: the chain failed: " << error.what() << "\n";
        return ExitExportFailed;
    }
}
