/*
 * Turns what a pharmacy's run left behind into its final report, and fills the gaps in the outcome
 * from it. CompletePharmacyReport reads the run's report, settles the error text, builds a
 * substitute report if none could be read, then overwrites the outcome, file list and chain part
 * and writes the result back over the same path. The outcome and FilesReplaced must be settled
 * before the call, because the report's wording follows from them. Names and paths are handled as
 * bytes throughout, since they need not be UTF-8.
 */
#include "ChainPharmacyReport.h"

#include "RunReport.h"
#include "platform/AtomicFileWriter.h"
#include "platform/DatabaseLocation.h"
#include "platform/RecoverableName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <sstream>

namespace {

const std::streamoff kLogTailBytes = 1000;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Paths are bytes: a folder named in Windows-1251 is no UTF-8 and cannot go through a QString.
std::optional<std::string> ReadBytes(const std::string& path, std::streamoff lastBytes = -1)
{
    // A file that cannot be opened gives nothing, while an empty one gives an empty string. A
    // negative lastBytes means the whole file.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    if (lastBytes >= 0) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        // For a limit of 1000, a file of 2500 bytes is read from offset 1500 and one of 400 bytes
        // from the start.
        in.seekg(size > lastBytes ? size - lastBytes : 0);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<QJsonObject> ReadReport(const std::string& path)
{
    const std::optional<std::string> text = ReadBytes(path);
    if (!text)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(*text), &error);
    // A damaged report, or one whose top level is not an object, counts as no report, so the chain
    // writes its own in its place.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The bytes of a name that a report holds under `key`, percent-encoded or not.
std::string NameBytes(const QJsonObject& object, const QString& key)
{
    const std::string text = object[key].toString().toStdString();
    // The flag beside the name decides: with it "%CF" is the single byte 0xCF, without it those
    // three characters are the name itself.
    if (!object[key + QStringLiteral("PercentEncoded")].toBool())
        return text;
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

void InsertName(QJsonObject& object, const QString& key, const std::string& bytes)
{
    // Removed first so that a flag belonging to the earlier value cannot stay behind and cause the
    // new one to be decoded wrongly.
    object.remove(key + QStringLiteral("PercentEncoded"));
    InsertRecoverableName(object, key, bytes);
}

// The end of what the run printed, for a run that left no error text in a report.
std::string LogTail(const std::string& path)
{
    const std::optional<std::string> tail = ReadBytes(path, kLogTailBytes);
    // The tail may begin in the middle of a line. A log that cannot be read gives an empty text,
    // which the caller takes as no error text found.
    return tail ? QByteArray::fromStdString(*tail).trimmed().toStdString() : std::string();
}

// The report the run would have written, for a run that wrote none.
QJsonObject ReportOfTheChain(const TChainOutcome& outcome, const TCliOptions& options)
{
    // Follows the shell's convention for a run ended by a signal: SIGKILL, 9, gives 137. The
    // report frame needs a number, and the field is set to null below when the run did not exit.
    const int exitStatus = outcome.ExitStatus ? *outcome.ExitStatus : 128 + outcome.EndSignal.value_or(0);
    QJsonObject report = BuildRunReportFrame(
        {options, DatabaseLocation(outcome.Pharmacy.Host, outcome.Pharmacy.DatabaseFolder), exitStatus, outcome.Error,
         outcome.Started, outcome.Ended, "", "", std::nullopt, std::nullopt});
    report["files"] = QJsonArray();
    report["steps"] = QJsonArray();
    report["outcome"] = RunOutcomeName(outcome.Outcome);
    if (!outcome.ExitStatus)
        report["exitStatus"] = QJsonValue();
    return report;
}

// The run wrote its files under the new names: they are named where they lie, under the
// final names; a file of a failed run has been removed, and the earlier file lies there.
QJsonArray FilesWhereTheyLie(const QJsonArray& files, const TChainOutcome& outcome)
{
    QJsonArray result;
    for (const QJsonValue& value : files) {
        QJsonObject file = value.toObject();
        const std::string path = NameBytes(file, QStringLiteral("path"));
        // Without a replacement each listed file is marked as removed, whatever its path.
        if (!outcome.FilesReplaced)
            file["removed"] = true;
        // The new names are empty until they have been claimed, so without the emptiness test an
        // entry lacking a path would match one of them.
        if (!path.empty() && path == outcome.Paths.NewDeliveriesFile)
            InsertName(file, QStringLiteral("path"), outcome.Paths.DeliveriesFile);
        else if (!path.empty() && path == outcome.Paths.NewSalesFile)
            InsertName(file, QStringLiteral("path"), outcome.Paths.SalesFile);
        result.append(file);
    }
    return result;
}

QJsonObject ChainPart(const TChainOutcome& outcome)
{
    QJsonObject part{
        {"pharmacy", Text(outcome.Pharmacy.Name)},
        {"outcome", RunOutcomeName(outcome.Outcome)},
        {"importFiles", outcome.FilesReplaced ? "replaced" : "kept"},
        {"reason", outcome.Reason.empty() ? QJsonValue() : QJsonValue(Text(outcome.Reason))},
    };
    // Both may contain a path in any encoding, so they go in through InsertName; an empty one is
    // written as null.
    for (const auto& [key, bytes] : {std::pair(QStringLiteral("error"), outcome.Error),
                                     std::pair(QStringLiteral("log"), outcome.Paths.LogFile)}) {
        if (bytes.empty())
            part[key] = QJsonValue();
        else
            InsertName(part, key, bytes);
    }
    return part;
}

} // namespace

// The error text of a failed run comes from the first source that has one: the chain's own text,
// the run's report, the end of its log, then a fixed sentence with the exit status. A successful
// run takes none of them.
void CompletePharmacyReport(TChainOutcome& outcome, const TCliOptions& options)
{
    std::optional<QJsonObject> report = ReadReport(outcome.Paths.ReportFile);
    if (report) {
        const auto flag = [&](const char* name) {
            const QJsonValue value = (*report)[name];
            // A missing or non-boolean value stays unset, which keeps "not said" apart from false.
            return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
        };
        outcome.WireCompressed = flag("wireCompressed");
        outcome.WireEncrypted = flag("wireEncrypted");
    }
    if (report && outcome.Error.empty() && !outcome.Succeeded())
        outcome.Error = NameBytes(*report, QStringLiteral("error"));
    // Taken whenever a report was read, for successful runs too; a missing or null reason becomes
    // an empty text.
    if (report)
        outcome.Reason = (*report)["reason"].toString().toStdString();
    if (outcome.Error.empty() && !outcome.Succeeded())
        outcome.Error = LogTail(outcome.Paths.LogFile);
    if (outcome.Error.empty() && !outcome.Succeeded())  // e.g. a full disk took its log and its report
        outcome.Error = "the run ended with exit status " + std::to_string(outcome.ExitStatus.value_or(-1)) +
                        " and left no error text";
    // Placed after the error text is settled, because the substitute report copies it from the
    // outcome.
    if (!report)
        report = ReportOfTheChain(outcome, options);
    (*report)["outcome"] = RunOutcomeName(outcome.Outcome);
    (*report)["files"] = FilesWhereTheyLie((*report)["files"].toArray(), outcome);
    (*report)["chain"] = ChainPart(outcome);
    const QByteArray text = QJsonDocument(*report).toJson(QJsonDocument::Indented);
    outcome.ReportWritten = WriteFileAtomically(outcome.Paths.ReportFile, text.toStdString());
}
