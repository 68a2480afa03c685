/*
 * Turns the record of a finished run into a JSON report and writes it to disk. The frame with the
 * run's options, times and status comes first, then the entries for the files and the steps are
 * added to it. The files are read back from disk while the report is built, so the export must
 * have finished writing them by then. A file that cannot be read gets an error in its own entry
 * and does not stop the report.
 */
#include "CliReport.h"

#include "CliExporter.h"
#include "chain/RunReport.h"
#include "platform/AtomicFileWriter.h"
#include "platform/RecoverableName.h"
#include "platform/TerminationSignals.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <vector>

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Bytes, lines (line ends, as wc -l counts them) and SHA-256 of a file as it lies on disk. The
// file is opened by its own bytes: a name that is not UTF-8 must not pass through a conversion.
QJsonObject FileEntry(const std::string& path)
{
    QJsonObject entry;
    InsertRecoverableName(entry, QStringLiteral("path"), path);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        entry["error"] = QStringLiteral("the file cannot be read");
        return entry;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 bytes = 0;
    qint64 lines = 0;
    // The file is hashed in pieces of 1 MiB, so its size does not matter for memory: 1,500,000
    // bytes come as 1,048,576 and then 451,424.
    std::vector<char> chunk(1 << 20);
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // still count; the loop ends only after they were added.
        const std::streamsize count = file.gcount();
        if (count <= 0)
            break;
        const QByteArrayView view(chunk.data(), static_cast<qsizetype>(count));
        hash.addData(view);
        bytes += count;
        lines += std::count(chunk.begin(), chunk.begin() + count, '\n');
    }
    // The end of the file is no error here, only a failed read is. The entry then carries no size
    // or hash, since they would cover just a part of the file.
    if (file.bad()) {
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
    // An exit status above 128 stands for 128 plus the signal's number: 130 is signal 2. The
    // signal's text then replaces the error recorded by the run.
    if (run.ExitStatus < 128)
        return run.Record.ErrorText;
    return "the export was interrupted by " + SignalDescription(run.ExitStatus - 128);
}

} // namespace

std::string BuildCliReport(const TCliReportRun& run)
{
    QJsonArray files;
    for (const std::string& path : run.Record.WrittenFiles())
        files.append(FileEntry(path));
    QJsonArray steps;
    for (const TCliStepRecord& step : run.Record.Steps())
        steps.append(StepEntry(step));
    QJsonObject report = BuildRunReportFrame({run.Options, run.Record.Database, run.ExitStatus, ErrorText(run),
                                              run.Started, run.Ended, run.Record.ConnectFailureReason,
                                              run.Record.WireCompression, run.Record.Wire.Compressed,
                                              run.Record.Wire.Encrypted});
    report["files"] = files;
    report["steps"] = steps;
    return QJsonDocument(report).toJson(QJsonDocument::Indented).toStdString();
}

bool WriteCliReport(const std::string& path, const TCliReportRun& run)
{
    try {
        return WriteFileAtomically(path, BuildCliReport(run));
    } catch (const std::exception&) {
        // A failure while building the report counts like a failed write, so no standard exception
        // reaches the caller.
        return false;
    }
}
