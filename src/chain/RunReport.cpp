/*
 * Builds the JSON object that run reports have in common from one frame of run data. Values that
 * are not known are written as null instead of being left out, so a reader finds the same keys in
 * each report. The small helpers decide between null and a value; paths and error texts go through
 * InsertRecoverableName because they may hold bytes that are not UTF-8.
 */
#include "RunReport.h"

#include "RunOutcome.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"
#include "platform/RecoverableName.h"

#include <cstdio>

namespace {

QString Text(const std::string& text)
{
    // fromStdString reads UTF-8 and replaces invalid bytes, so a text that must survive byte for
    // byte cannot go this way.
    return QString::fromStdString(text);
}

QJsonValue OptionalText(const std::string& text)
{
    return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(Text(text));
}

// The database location is a path, too: kept recoverable when it is not UTF-8.
void InsertDatabase(QJsonObject& report, const std::string& database)
{
    if (database.empty())
        report["database"] = QJsonValue(QJsonValue::Null);
    else
        InsertRecoverableName(report, QStringLiteral("database"), database);
}

QJsonValue OptionalFlag(const std::optional<bool>& flag)
{
    // Keeps three states apart: true, false, and null when the server did not say.
    return flag ? QJsonValue(*flag) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString IsoDay(TDateTime date)
{
    const DateParts parts = DecodeDate(date);
    char text[16];
    // Zero padding gives ten characters for a four-digit year, such as "2026-03-07", which fit the
    // buffer with their terminator.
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

QJsonObject BuildRunReportFrame(const TRunReportFrame& run)
{
    const TCliOptions& options = run.Options;
    // Qt sorts the keys of an object, so the order of these entries does not show in the written
    // JSON.
    QJsonObject report{
        {"program", QJsonObject{{"name", "export-kredora-cli"},
                                {"version", Text(GetFileVersionText(ProgramFilePath(), true))}}},
        {"started", run.Started.toString(Qt::ISODateWithMs)},
        {"ended", run.Ended.toString(Qt::ISODateWithMs)},
        {"durationMs", run.Started.msecsTo(run.Ended)},
        {"period", QJsonObject{{"from", IsoDay(options.StartDate)}, {"to", IsoDay(options.EndDate)}}},
        {"operations", OperationsName(options.Operations)},
        {"filters", QJsonObject{{"deliveryType", options.DeliveryTypeId}, {"saleType", options.SaleTypeId}}},
        {"outcome", RunOutcomeName(RunOutcomeOfExitStatus(run.ExitStatus))},
        {"exitStatus", run.ExitStatus},
        {"wireCompression", OptionalText(run.WireCompression)},
        {"wireCompressed", OptionalFlag(run.WireCompressed)},
        {"wireEncrypted", OptionalFlag(run.WireEncrypted)},
    };
    InsertDatabase(report, run.Database);
    // The error may quote a file name: kept recoverable like the paths.
    if (run.ErrorText.empty())
        report["error"] = QJsonValue(QJsonValue::Null);
    else
        InsertRecoverableName(report, QStringLiteral("error"), run.ErrorText);
    // Beside the error, why a connection failed: the message itself never says.
    report["reason"] = OptionalText(run.ConnectFailureReason);
    return report;
}
