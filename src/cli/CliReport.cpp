#include "CliReport.h"

#include "CliExporter.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QString IsoDate(TDateTime date)
{
    const DateParts parts = DecodeDate(date);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.Year, parts.Month, parts.Day);
    return QString::fromLatin1(text);
}

QString OperationsName(TCliOperations operations)
{
    switch (operations) {
    case TCliOperations::Deliveries: return QStringLiteral("deliveries");
    case TCliOperations::Sales: return QStringLiteral("sales");
    case TCliOperations::All: break;
    }
    return QStringLiteral("all");
}

QJsonValue OptionalText(const std::string& text)
{
    return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(Text(text));
}

// Bytes, lines (line ends, as wc -l counts them) and SHA-256 of a file as it lies on disk.
QJsonObject FileEntry(const std::string& path)
{
    QJsonObject entry{{"path", Text(path)}};
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        entry["error"] = QStringLiteral("the file cannot be read");
        return entry;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 bytes = 0;
    qint64 lines = 0;
    QByteArray chunk;
    while (!(chunk = file.read(1 << 20)).isEmpty()) {
        hash.addData(chunk);
        bytes += chunk.size();
        lines += chunk.count('\n');
    }
    if (file.error() != QFileDevice::NoError) {
        entry["error"] = QStringLiteral("the file cannot be read");
        return entry;
    }
    entry["bytes"] = bytes;
    entry["lines"] = lines;
    entry["sha256"] = QString::fromLatin1(hash.result().toHex());
    return entry;
}

QJsonObject StepEntry(const TCliStepRecord& step)
{
    QJsonArray totals;
    for (const TColumnTotal& total : step.Totals.Totals())
        totals.append(QJsonObject{{"column", Text(total.Column)}, {"sum", Text(total.Sum)}});
    return QJsonObject{{"step", ExportStepName(step.Step)},
                       {"lines", static_cast<qint64>(step.Totals.Lines())},
                       {"totals", totals}};
}

std::string ErrorText(const TCliReportRun& run)
{
    if (run.ExitStatus < 128)
        return run.Record.ErrorText;
    const int signal = run.ExitStatus - 128;
    const char* name = sigabbrev_np(signal);
    return std::string("the export was interrupted by ") + (name ? std::string("SIG") + name + " " : "") + "(signal " +
           std::to_string(signal) + ")";
}

} // namespace

std::string CliOutcomeName(int exitStatus)
{
    switch (exitStatus) {
    case ExitSuccess: return "success";
    case ExitExportFailed: return "exportFailed";
    case ExitWrongArguments: return "wrongArguments";
    case ExitNoConnection: return "noConnection";
    case ExitProcedureMissing: return "procedureMissing";
    case ExitStoppedAtVersion: return "stoppedAtVersion";
    default: break;
    }
    return exitStatus >= 128 ? "interrupted" : "failed";
}

std::string BuildCliReport(const TCliReportRun& run)
{
    const TCliOptions& options = run.Options;
    QJsonArray files;
    for (const std::string& path : run.Record.WrittenFiles())
        files.append(FileEntry(path));
    QJsonArray steps;
    for (const TCliStepRecord& step : run.Record.Steps())
        steps.append(StepEntry(step));
    const QJsonObject report{
        {"program", QJsonObject{{"name", "export-kredora-cli"},
                                {"version", Text(GetFileVersionText(ProgramFilePath(), true))}}},
        {"started", run.Started.toString(Qt::ISODateWithMs)},
        {"ended", run.Ended.toString(Qt::ISODateWithMs)},
        {"durationMs", run.Started.msecsTo(run.Ended)},
        {"period", QJsonObject{{"from", IsoDate(options.StartDate)}, {"to", IsoDate(options.EndDate)}}},
        {"operations", OperationsName(options.Operations)},
        {"filters", QJsonObject{{"deliveryType", options.DeliveryTypeId}, {"saleType", options.SaleTypeId}}},
        {"database", OptionalText(run.Record.Database)},
        {"outcome", Text(CliOutcomeName(run.ExitStatus))},
        {"exitStatus", run.ExitStatus},
        {"error", OptionalText(ErrorText(run))},
        {"files", files},
        {"steps", steps},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented).toStdString();
}

bool WriteCliReport(const std::string& path, const TCliReportRun& run)
{
    try {
        return WriteFileAtomically(path, BuildCliReport(run));
    } catch (const std::exception&) {
        return false;
    }
}
