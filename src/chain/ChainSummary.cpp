#include "ChainSummary.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <map>

namespace {

std::string LinesText(const std::optional<long long>& lines)
{
    return lines ? std::to_string(*lines) : "-";
}

std::string DurationText(const TChainOutcome& outcome)
{
    if (!outcome.Started.isValid())
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(outcome.DurationMs()) / 1000.0);
    return text;
}

std::string LocalTimeText(const QDateTime& time)
{
    if (!time.isValid())
        return "-";
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")).toStdString();
}

// What the server said of the run's connection.
std::string ConnectionText(const TChainOutcome& outcome)
{
    if (!outcome.WireCompressed && !outcome.WireEncrypted)
        return "-";
    const bool compressed = outcome.WireCompressed.value_or(false);
    const bool encrypted = outcome.WireEncrypted.value_or(false);
    if (compressed && encrypted)
        return "compressed, encrypted";
    if (compressed)
        return "compressed";
    return encrypted ? "encrypted" : "plain";
}

std::string ReasonInWords(const std::string& outcome)
{
    static const std::map<std::string, std::string> words = {
        {"exportFailed", "the export failed"},
        {"noConnection", "no connection to the database"},
        {"procedureMissing", "a stored procedure is missing in the database"},
        {"stoppedAtVersion", "the database is older than the supported version"},
        {"wrongArguments", "the run refused its arguments"},
        {"interrupted", "stopped by a signal"},
        {"timedOut", "no end within the time limit"},
        {"crashed", "the run ended abnormally"},
        {"failed", "the run could not be carried out"},
        {"notStarted", "not started: the chain was stopped"},
    };
    const auto found = words.find(outcome);
    return found != words.end() ? found->second : outcome;
}

// The reason in words and what became of the pharmacy's import files.
std::string ResultText(const TChainOutcome& outcome)
{
    if (outcome.Succeeded())
        return "exported, files replaced";
    const bool earlierFiles =
        std::filesystem::exists(outcome.Paths.DeliveriesFile) || std::filesystem::exists(outcome.Paths.SalesFile);
    return ReasonInWords(RunOutcomeName(outcome.Outcome)) + (earlierFiles ? "; earlier files kept" : "; no earlier files");
}

} // namespace

TChainCounts CountOutcomes(const std::vector<TChainOutcome>& outcomes)
{
    TChainCounts counts;
    counts.Pharmacies = outcomes.size();
    for (const TChainOutcome& outcome : outcomes) {
        if (outcome.Succeeded())
            ++counts.Succeeded;
        else if (outcome.Outcome == TRunOutcome::TimedOut)
            ++counts.TimedOut;
        else if (outcome.Outcome == TRunOutcome::NotStarted)
            ++counts.NotStarted;
        else if (outcome.Outcome == TRunOutcome::Interrupted)
            ++counts.Interrupted;
        else if (outcome.Outcome == TRunOutcome::Crashed)
            ++counts.Crashed;
        else
            ++counts.Failed;
    }
    return counts;
}

void PrintChainSummary(const TChainSummaryHeader& header, const std::vector<TChainOutcome>& outcomes,
                       std::ostream& out)
{
    out << "Export of " << FormatDate(header.From) << " - " << FormatDate(header.To) << " into "
        << header.OutputFolder << "\n"
        << "Started " << LocalTimeText(header.Started) << ", ended " << LocalTimeText(header.Ended) << "\n\n";
    size_t nameWidth = std::string("PHARMACY").size();
    size_t outcomeWidth = std::string("stoppedAtVersion").size();
    for (const TChainOutcome& outcome : outcomes) {
        nameWidth = std::max(nameWidth, outcome.Pharmacy.Name.size());
        outcomeWidth = std::max(outcomeWidth, std::string(RunOutcomeName(outcome.Outcome)).size());
    }
    const int connectionWidth = static_cast<int>(std::string("compressed, encrypted").size());
    out << std::left << std::setw(static_cast<int>(nameWidth)) << "PHARMACY" << "  "
        << std::setw(static_cast<int>(outcomeWidth)) << "OUTCOME" << std::right << "  " << std::setw(10)
        << "DELIVERIES" << "  " << std::setw(10) << "SALES" << "  " << std::setw(10) << "DURATION" << "  "
        << std::left << std::setw(connectionWidth) << "CONNECTION" << "  RESULT\n";
    for (const TChainOutcome& outcome : outcomes) {
        out << std::left << std::setw(static_cast<int>(nameWidth)) << outcome.Pharmacy.Name << "  "
            << std::setw(static_cast<int>(outcomeWidth)) << RunOutcomeName(outcome.Outcome) << std::right << "  " << std::setw(10)
            << LinesText(outcome.DeliveriesLines) << "  " << std::setw(10) << LinesText(outcome.SalesLines) << "  "
            << std::setw(10) << DurationText(outcome) << "  " << std::left << std::setw(connectionWidth)
            << ConnectionText(outcome) << "  " << ResultText(outcome) << "\n";
        if (!outcome.Succeeded() && !outcome.Paths.LogFile.empty() && std::filesystem::exists(outcome.Paths.LogFile))
            out << std::string(nameWidth + 2, ' ') << "log: " << outcome.Paths.LogFile << "\n";
    }
    out << std::right;
    const TChainCounts counts = CountOutcomes(outcomes);
    out << counts.Pharmacies << " pharmacies: " << counts.Succeeded << " succeeded, " << counts.Failed
        << " failed, " << counts.TimedOut << " timed out, " << counts.Interrupted << " interrupted, " << counts.Crashed
        << " crashed, " << counts.NotStarted << " not started\n";
    out.flush();
}
