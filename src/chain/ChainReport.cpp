#include "ChainReport.h"

#include "RunReport.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}



QJsonValue OptionalText(const std::string& text)
{
    return text.empty() ? QJsonValue() : QJsonValue(Text(text));
}

QJsonValue OptionalNumber(const std::optional<long long>& number)
{
    return number ? QJsonValue(static_cast<qint64>(*number)) : QJsonValue();
}

QJsonValue Time(const QDateTime& time)
{
    return time.isValid() ? QJsonValue(time.toString(Qt::ISODateWithMs)) : QJsonValue();
}

QJsonObject FileEntry(const std::string& path, const std::optional<long long>& lines, bool replaced)
{
    return QJsonObject{{"path", Text(path)}, {"replaced", replaced}, {"lines", OptionalNumber(lines)}};
}

QJsonObject PharmacyEntry(const TChainOutcome& outcome, const TCliOptions& options)
{
    QJsonArray files;
    if (options.Operations != TCliOperations::Sales)
        files.append(FileEntry(outcome.Paths.DeliveriesFile, outcome.DeliveriesLines, outcome.FilesReplaced));
    if (options.Operations != TCliOperations::Deliveries)
        files.append(FileEntry(outcome.Paths.SalesFile, outcome.SalesLines, outcome.FilesReplaced));
    const bool started = outcome.Started.isValid();
    return QJsonObject{
        {"name", Text(outcome.Pharmacy.Name)},
        {"host", Text(outcome.Pharmacy.Host)},
        {"databaseFolder", Text(outcome.Pharmacy.DatabaseFolder)},
        {"outcome", Text(outcome.Outcome)},
        {"exitStatus", outcome.ExitStatus ? QJsonValue(*outcome.ExitStatus) : QJsonValue()},
        {"signal", outcome.EndSignal ? QJsonValue(*outcome.EndSignal) : QJsonValue()},
        {"error", OptionalText(outcome.Error)},
        {"report", outcome.ReportWritten ? QJsonValue(Text(outcome.Paths.ReportFile)) : QJsonValue()},
        {"log", started && !outcome.Paths.LogFile.empty() ? QJsonValue(Text(outcome.Paths.LogFile)) : QJsonValue()},
        {"files", files},
        {"started", Time(outcome.Started)},
        {"ended", Time(outcome.Ended)},
        {"durationMs", started ? QJsonValue(outcome.DurationMs()) : QJsonValue()},
    };
}

const char* ChainOutcomeName(int exitStatus)
{
    return exitStatus == 0 ? "success" : exitStatus >= 128 ? "interrupted" : "failed";
}

} // namespace

std::string BuildChainReport(const TChainReportRun& run)
{
    QJsonArray pharmacies;
    for (const TChainOutcome& outcome : run.Outcomes)
        pharmacies.append(PharmacyEntry(outcome, run.Options));
    const TChainCounts counts = CountOutcomes(run.Outcomes);
    const QJsonObject report{
        {"program", QJsonObject{{"name", "export-kredora-cli"},
                                {"version", Text(GetFileVersionText(ProgramFilePath(), true))}}},
        {"chain", QJsonObject{{"list", Text(run.ListFile)},
                              {"output", Text(run.OutputFolder)},
                              {"jobs", run.Jobs},
                              {"timeoutSeconds", run.TimeoutSeconds ? QJsonValue(*run.TimeoutSeconds) : QJsonValue()}}},
        {"started", Time(run.Started)},
        {"ended", Time(run.Ended)},
        {"durationMs", run.Started.msecsTo(run.Ended)},
        {"period", QJsonObject{{"from", IsoDay(run.Options.StartDate)}, {"to", IsoDay(run.Options.EndDate)}}},
        {"operations", OperationsName(run.Options.Operations)},
        {"filters", QJsonObject{{"deliveryType", run.Options.DeliveryTypeId}, {"saleType", run.Options.SaleTypeId}}},
        {"outcome", ChainOutcomeName(run.ExitStatus)},
        {"exitStatus", run.ExitStatus},
        {"counts", QJsonObject{{"pharmacies", static_cast<qint64>(counts.Pharmacies)},
                               {"succeeded", static_cast<qint64>(counts.Succeeded)},
                               {"failed", static_cast<qint64>(counts.Failed)},
                               {"timedOut", static_cast<qint64>(counts.TimedOut)},
                               {"notStarted", static_cast<qint64>(counts.NotStarted)}}},
        {"pharmacies", pharmacies},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented).toStdString();
}

bool WriteChainReport(const std::string& path, const TChainReportRun& run)
{
    try {
        return WriteFileAtomically(path, BuildChainReport(run));
    } catch (const std::exception&) {
        return false;
    }
}
