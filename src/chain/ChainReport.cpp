/*
 * Turns the result of a chain into one JSON document and puts it on disk. WriteChainReport hands
 * the text made by BuildChainReport to the atomic writer; BuildChainReport takes the outcomes in
 * the order of their vector, makes an entry of each and adds the counts and the chain's settings.
 * A value that is absent is written as null under its key instead of being left out, which is the
 * work of the small helpers. The data comes from the TChainReportRun, except the program's
 * version, which is looked up while the report is built.
 */
#include "ChainReport.h"

#include "RunReport.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"
#include "platform/RecoverableName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}



// A reason that was never set and one set to an empty text both become null; a reader cannot tell
// them apart.
QJsonValue OptionalText(const std::string& text)
{
    return text.empty() ? QJsonValue() : QJsonValue(Text(text));
}

// Paths are bytes, and a text that quotes one may hold bytes that are not UTF-8: written as the
// run report writes them, percent-encoded with the mark beside them.
void InsertName(QJsonObject& object, const char* key, const std::string& bytes)
{
    InsertRecoverableName(object, QString::fromLatin1(key), bytes);
}

// Without bytes the plain key holds null, and InsertRecoverableName is not called for it.
void InsertOptionalName(QJsonObject& object, const char* key, const std::string& bytes)
{
    if (bytes.empty())
        object[QString::fromLatin1(key)] = QJsonValue();
    else
        InsertName(object, key, bytes);
}

// Zero is a value, not an absence: 0 lines are reported as 0, and only an empty optional gives
// null.
QJsonValue OptionalNumber(const std::optional<long long>& number)
{
    return number ? QJsonValue(static_cast<qint64>(*number)) : QJsonValue();
}

// The milliseconds are kept, and a UTC time ends in Z, as in 2024-03-05T07:08:09.123Z. An invalid
// time becomes null.
QJsonValue Time(const QDateTime& time)
{
    return time.isValid() ? QJsonValue(time.toString(Qt::ISODateWithMs)) : QJsonValue();
}

QJsonObject FileEntry(const std::string& path, const std::optional<long long>& lines, bool replaced)
{
    QJsonObject entry{{"replaced", replaced}, {"lines", OptionalNumber(lines)}};
    InsertName(entry, "path", path);
    return entry;
}

QJsonObject PharmacyEntry(const TChainOutcome& outcome, const TCliOptions& options)
{
    QJsonArray files;
    // Sales alone leaves the deliveries file out of the array, Deliveries alone the sales file;
    // otherwise both are listed, deliveries first. FilesReplaced is one flag for the whole run, so
    // both entries carry the same value.
    if (options.Operations != TCliOperations::Sales)
        files.append(FileEntry(outcome.Paths.DeliveriesFile, outcome.DeliveriesLines, outcome.FilesReplaced));
    if (options.Operations != TCliOperations::Deliveries)
        files.append(FileEntry(outcome.Paths.SalesFile, outcome.SalesLines, outcome.FilesReplaced));
    // Without a start time there is no duration to compute, and a log path already filled in is
    // reported as null.
    const bool started = outcome.Started.isValid();
    QJsonObject entry{
        {"name", Text(outcome.Pharmacy.Name)},
        {"outcome", RunOutcomeName(outcome.Outcome)},
        {"exitStatus", outcome.ExitStatus ? QJsonValue(*outcome.ExitStatus) : QJsonValue()},
        {"signal", outcome.EndSignal ? QJsonValue(*outcome.EndSignal) : QJsonValue()},
        {"reason", OptionalText(outcome.Reason)},
        {"files", files},
        {"started", Time(outcome.Started)},
        {"ended", Time(outcome.Ended)},
        {"durationMs", started ? QJsonValue(outcome.DurationMs()) : QJsonValue()},
    };
    InsertName(entry, "host", outcome.Pharmacy.Host);
    InsertName(entry, "databaseFolder", outcome.Pharmacy.DatabaseFolder);
    InsertOptionalName(entry, "error", outcome.Error);
    // The path alone does not prove that the run wrote its report: ReportWritten decides whether
    // it is named.
    InsertOptionalName(entry, "report", outcome.ReportWritten ? outcome.Paths.ReportFile : std::string());
    InsertOptionalName(entry, "log", started ? outcome.Paths.LogFile : std::string());
    return entry;
}

// A null timeoutSeconds means that the runs had no time limit.
QJsonObject ChainEntry(const TChainReportRun& run)
{
    QJsonObject chain{{"jobs", run.Jobs},
                      {"timeoutSeconds", run.TimeoutSeconds ? QJsonValue(*run.TimeoutSeconds) : QJsonValue()}};
    InsertName(chain, "list", run.ListFile);
    InsertName(chain, "output", run.OutputFolder);
    return chain;
}

// Follows the shell's convention of 128 plus the signal number: 130 (SIGINT) and 143 (SIGTERM)
// give Interrupted, while 1 or 2 gives Failed.
TRunOutcome ChainOutcome(int exitStatus)
{
    return exitStatus == 0 ? TRunOutcome::Success : exitStatus >= 128 ? TRunOutcome::Interrupted : TRunOutcome::Failed;
}

} // namespace

std::string BuildChainReport(const TChainReportRun& run)
{
    QJsonArray pharmacies;
    for (const TChainOutcome& outcome : run.Outcomes)
        pharmacies.append(PharmacyEntry(outcome, run.Options));
    const TChainCounts counts = CountOutcomes(run.Outcomes);
    // QJsonObject sorts its keys, so the text does not follow the order written here; only the
    // arrays keep theirs. The casts of the counts are needed because a size_t converts equally
    // well to several types QJsonValue accepts, which the compiler rejects as ambiguous.
    const QJsonObject report{
        {"program", QJsonObject{{"name", "export-kredora-cli"},
                                {"version", Text(GetFileVersionText(ProgramFilePath(), true))}}},
        {"chain", ChainEntry(run)},
        {"started", Time(run.Started)},
        {"ended", Time(run.Ended)},
        {"durationMs", run.Started.msecsTo(run.Ended)},
        {"period", QJsonObject{{"from", IsoDay(run.Options.StartDate)}, {"to", IsoDay(run.Options.EndDate)}}},
        {"operations", OperationsName(run.Options.Operations)},
        {"filters", QJsonObject{{"deliveryType", run.Options.DeliveryTypeId}, {"saleType", run.Options.SaleTypeId}}},
        {"outcome", RunOutcomeName(ChainOutcome(run.ExitStatus))},
        {"exitStatus", run.ExitStatus},
        {"counts", QJsonObject{{"pharmacies", static_cast<qint64>(counts.Pharmacies)},
                               {"succeeded", static_cast<qint64>(counts.Succeeded)},
                               {"failed", static_cast<qint64>(counts.Failed)},
                               {"timedOut", static_cast<qint64>(counts.TimedOut)},
                               {"interrupted", static_cast<qint64>(counts.Interrupted)},
                               {"crashed", static_cast<qint64>(counts.Crashed)},
                               {"notStarted", static_cast<qint64>(counts.NotStarted)}}},
        {"pharmacies", pharmacies},
        {"progressLinesDropped", static_cast<qint64>(run.ProgressLinesDropped)},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented).toStdString();
}

bool WriteChainReport(const std::string& path, const TChainReportRun& run)
{
    // The report is built inside the try as well, so an exception while building it gives false
    // just as a failed write does.
    try {
        return WriteFileAtomically(path, BuildChainReport(run));
    } catch (const std::exception&) {
        return false;
    }
}
