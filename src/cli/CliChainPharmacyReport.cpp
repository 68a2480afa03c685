/*
 * Completes the JSON report of one pharmacy once its run in a chain has ended. The report that the
 * run wrote is read back, or one is built from the outcome when there is none to read; the
 * outcome, the files' final places and the chain's own part are then set in it, and it is written
 * to the same path. On the way the outcome itself gains its error text and whether the report was
 * written, so a caller should read those two only afterwards.
 */
#include "CliChainPharmacyReport.h"

#include "CliReport.h"
#include "database/DataModule.h"
#include "platform/AtomicFileWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const qint64 kLogTailBytes = 1000;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// A file that cannot be opened, does not parse or holds no JSON object gives the same answer: no
// report.
std::optional<QJsonObject> ReadReport(const std::string& path)
{
    QFile file(Text(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The end of what the run printed, for a run that left no error text in a report.
std::string LogTail(const std::string& path)
{
    QFile file(Text(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // For a log of 2500 bytes reading starts at byte 1500, so the text may begin in the middle of
    // a line.
    if (file.size() > kLogTailBytes)
        file.seek(file.size() - kLogTailBytes);
    return file.readAll().trimmed().toStdString();
}

// The report the run would have written, for a run that wrote none.
QJsonObject ReportOfTheChain(const TChainOutcome& outcome, const TCliOptions& options)
{
    TCliOptions pharmacyOptions = options;
    pharmacyOptions.Host = outcome.Pharmacy.Host;
    pharmacyOptions.DatabaseFolder = outcome.Pharmacy.DatabaseFolder;
    TCliRunRecord record;
    record.Database = TDM::DatabaseNameFor(outcome.Pharmacy.Host, outcome.Pharmacy.DatabaseFolder);
    record.ErrorText = outcome.Error;
    // A run ended by a signal has no status of its own: SIGKILL (9) gives 137 here for building
    // the report, and the field is set to null further down.
    const int exitStatus = outcome.ExitStatus ? *outcome.ExitStatus : 128 + outcome.EndSignal.value_or(0);
    const std::string text = BuildCliReport({pharmacyOptions, record, exitStatus, outcome.Started, outcome.Ended});
    QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    report["outcome"] = Text(outcome.Outcome);
    report["error"] = outcome.Error.empty() ? QJsonValue() : QJsonValue(Text(outcome.Error));
    if (!outcome.ExitStatus)
        report["exitStatus"] = QJsonValue();
    return report;
}

// The run wrote its files under the new names: a file put into place now lies under the
// final name, a file of a failed run has been removed.
QJsonArray FilesWhereTheyLie(const QJsonArray& files, const TChainOutcome& outcome)
{
    QJsonArray result;
    for (const QJsonValue& value : files) {
        QJsonObject file = value.toObject();
        const std::string path = file["path"].toString().toStdString();
        // Without a replacement each entry keeps its path and is only marked as removed.
        if (!outcome.FilesReplaced)
            file["removed"] = true;
        else if (path == outcome.Paths.NewDeliveriesFile)
            file["path"] = Text(outcome.Paths.DeliveriesFile);
        else if (path == outcome.Paths.NewSalesFile)
            file["path"] = Text(outcome.Paths.SalesFile);
        result.append(file);
    }
    return result;
}

QJsonObject ChainPart(const TChainOutcome& outcome)
{
    return QJsonObject{
        {"pharmacy", Text(outcome.Pharmacy.Name)},
        {"outcome", Text(outcome.Outcome)},
        {"importFiles", outcome.FilesReplaced ? "replaced" : "kept"},
        {"error", outcome.Error.empty() ? QJsonValue() : QJsonValue(Text(outcome.Error))},
        {"log", Text(outcome.Paths.LogFile)},
    };
}

} // namespace

void CompletePharmacyReport(TChainOutcome& outcome, const TCliOptions& options)
{
    // The error text is settled first, since both the built report and the chain's part copy it.
    // An error already in the outcome stays; otherwise the run's report is asked, and the log's
    // tail only if that gave nothing. A run that succeeded gets no error text.
    std::optional<QJsonObject> report = ReadReport(outcome.Paths.ReportFile);
    if (report && outcome.Error.empty() && !outcome.Succeeded())
        outcome.Error = (*report)["error"].toString().toStdString();
    if (outcome.Error.empty() && !outcome.Succeeded())
        outcome.Error = LogTail(outcome.Paths.LogFile);
    if (!report)
        report = ReportOfTheChain(outcome, options);
    (*report)["outcome"] = Text(outcome.Outcome);
    (*report)["files"] = FilesWhereTheyLie((*report)["files"].toArray(), outcome);
    (*report)["chain"] = ChainPart(outcome);
    const QByteArray text = QJsonDocument(*report).toJson(QJsonDocument::Indented);
    outcome.ReportWritten = WriteFileAtomically(outcome.Paths.ReportFile, text.toStdString());
}
