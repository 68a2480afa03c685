/*
 * Prints the result of a chain as a table for people and sorts the outcomes into counts.
 * PrintChainSummary goes through the outcomes twice, first to measure the columns and then to
 * write the rows, and ends with the totals from CountOutcomes. The helpers turn one outcome into
 * the text of one column, with "-" for what is not known. Some of the text depends on which import
 * files and logs exist on disk at the moment of printing, so the runs must have ended by then.
 */
#include "ChainSummary.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>

namespace {

// A file of no lines shows 0; "-" means that no number is known.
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

// The zone's abbreviation at the end tells the reader which local time is meant, also when the
// clock changed between start and end.
std::string LocalTimeText(const QDateTime& time)
{
    if (!time.isValid())
        return "-";
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")).toStdString();
}

// What the server said of the run's connection.
std::string ConnectionText(const TChainOutcome& outcome)
{
    // Only when both answers are missing is the connection unknown. If just one is there, the
    // other counts as no: compressed without word on encryption gives "compressed", and a lone
    // "not encrypted" gives "plain".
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

std::string ReasonInWords(TRunOutcome outcome)
{
    // There is no default, so that a compiler can warn when a new outcome has no words here; the
    // return after the switch serves a value outside the list.
    switch (outcome) {
    case TRunOutcome::Success: return "exported";
    case TRunOutcome::ExportFailed: return "the export failed";
    case TRunOutcome::NoConnection: return "no connection to the database";
    case TRunOutcome::ProcedureMissing: return "a stored procedure is missing in the database";
    case TRunOutcome::StoppedAtVersion: return "the database is older than the supported version";
    case TRunOutcome::WrongArguments: return "the run refused its arguments";
    case TRunOutcome::Interrupted: return "stopped by a signal";
    case TRunOutcome::TimedOut: return "no end within the time limit";
    case TRunOutcome::Crashed: return "the run ended abnormally";
    case TRunOutcome::Failed: return "the run could not be carried out";
    case TRunOutcome::NotStarted: return "not started: the chain was stopped";
    }
    return "the run could not be carried out";
}

// The server's or the system's words on one line of the table: the line ends of a server's
// message become blanks, and bytes a terminal should not get are escaped.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (const char c : text) {
        // A line end adds a blank only after text that does not already end in one, so CR LF gives
        // a single blank and leading line ends vanish: "\r\nno route\r\nto host\n" becomes "no
        // route to host".
        const bool lineEnd = c == '\n' || c == '\r';
        if (!lineEnd)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    // Escaping comes last; done earlier, it would meet the line ends before they had become
    // blanks.
    return PrintableText(line);
}

// The reason in words and what became of the pharmacy's import files.
std::string ResultText(const TChainOutcome& outcome)
{
    if (outcome.Succeeded())
        return "exported, files replaced";
    // One of the two files is enough, whichever operations the run was asked for. The disk is
    // looked at only for a pharmacy that did not succeed.
    const bool earlierFiles =
        std::filesystem::exists(outcome.Paths.DeliveriesFile) || std::filesystem::exists(outcome.Paths.SalesFile);
    return ReasonInWords(outcome.Outcome) + (earlierFiles ? "; earlier files kept" : "; no earlier files");
}

} // namespace

// Every outcome lands in exactly one count, so the six add up to Pharmacies. Failed takes what the
// named cases leave over, such as NoConnection, WrongArguments or ProcedureMissing; a new outcome
// falls there too unless it gets a branch.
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
    // The columns start at the width of a fixed text and only grow: the name column has at least
    // the 8 characters of its heading, the outcome column the 16 of "stoppedAtVersion", so short
    // outcomes do not narrow it.
    size_t nameWidth = std::string("PHARMACY").size();
    size_t outcomeWidth = std::string("stoppedAtVersion").size();
    for (const TChainOutcome& outcome : outcomes) {
        nameWidth = std::max(nameWidth, outcome.Pharmacy.Name.size());
        outcomeWidth = std::max(outcomeWidth, std::string(RunOutcomeName(outcome.Outcome)).size());
    }
    // The longest text ConnectionText can return, 21 characters; a longer one added there has to
    // be measured here as well, or the RESULT column shifts.
    const int connectionWidth = static_cast<int>(std::string("compressed, encrypted").size());
    // A width holds for the next item only and is set again for each column, while left and right
    // stay in force until changed. The headings must use the same widths and sides as the rows
    // below.
    out << std::left << std::setw(static_cast<int>(nameWidth)) << "PHARMACY" << "  "
        << std::setw(static_cast<int>(outcomeWidth)) << "OUTCOME" << std::right << "  " << std::setw(10)
        << "DELIVERIES" << "  " << std::setw(10) << "SALES" << "  " << std::setw(10) << "DURATION" << "  "
        << std::left << std::setw(connectionWidth) << "CONNECTION" << "  RESULT\n";
    for (const TChainOutcome& outcome : outcomes) {
        // The numbers stand on the right. One wider than its 10 characters is printed whole and
        // moves the rest of its row.
        out << std::left << std::setw(static_cast<int>(nameWidth)) << outcome.Pharmacy.Name << "  "
            << std::setw(static_cast<int>(outcomeWidth)) << RunOutcomeName(outcome.Outcome) << std::right << "  " << std::setw(10)
            << LinesText(outcome.DeliveriesLines) << "  " << std::setw(10) << LinesText(outcome.SalesLines) << "  "
            << std::setw(10) << DurationText(outcome) << "  " << std::left << std::setw(connectionWidth)
            << ConnectionText(outcome) << "  " << ResultText(outcome) << "\n";
        // The indent is the name column plus its gap of two, so these lines begin under OUTCOME:
        // 10 blanks for names of up to 8 characters. The log is named only if the file is really
        // there.
        if (!outcome.Succeeded() && !outcome.Paths.LogFile.empty() && std::filesystem::exists(outcome.Paths.LogFile))
            out << std::string(nameWidth + 2, ' ') << "log: " << outcome.Paths.LogFile << "\n";
        if (!outcome.Succeeded() && !outcome.Reason.empty())
            out << std::string(nameWidth + 2, ' ') << "reason: " << OneLine(outcome.Reason) << "\n";
    }
    // The rows leave the stream set to left; this puts back the usual side for the caller, who
    // owns the stream.
    out << std::right;
    const TChainCounts counts = CountOutcomes(outcomes);
    out << counts.Pharmacies << " pharmacies: " << counts.Succeeded << " succeeded, " << counts.Failed
        << " failed, " << counts.TimedOut << " timed out, " << counts.Interrupted << " interrupted, " << counts.Crashed
        << " crashed, " << counts.NotStarted << " not started\n";
    // Pushes out what is still buffered, so that a failed write shows in the stream's state when
    // this returns.
    out.flush();
}
