#include "ChainSummary.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>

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

} // namespace

TChainCounts CountOutcomes(const std::vector<TChainOutcome>& outcomes)
{
    TChainCounts counts;
    counts.Pharmacies = outcomes.size();
    for (const TChainOutcome& outcome : outcomes) {
        if (outcome.Succeeded())
            ++counts.Succeeded;
        else if (outcome.Outcome == "timedOut")
            ++counts.TimedOut;
        else if (outcome.Outcome == "notStarted")
            ++counts.NotStarted;
        else
            ++counts.Failed;
    }
    return counts;
}

void PrintChainSummary(const std::vector<TChainOutcome>& outcomes, std::ostream& out)
{
    size_t nameWidth = std::string("PHARMACY").size();
    size_t outcomeWidth = std::string("stoppedAtVersion").size();
    for (const TChainOutcome& outcome : outcomes) {
        nameWidth = std::max(nameWidth, outcome.Pharmacy.Name.size());
        outcomeWidth = std::max(outcomeWidth, outcome.Outcome.size());
    }
    out << std::left << std::setw(static_cast<int>(nameWidth)) << "PHARMACY" << "  "
        << std::setw(static_cast<int>(outcomeWidth)) << "OUTCOME" << std::right << "  " << std::setw(10)
        << "DELIVERIES" << "  " << std::setw(10) << "SALES" << "  " << std::setw(10) << "DURATION" << "\n";
    for (const TChainOutcome& outcome : outcomes)
        out << std::left << std::setw(static_cast<int>(nameWidth)) << outcome.Pharmacy.Name << "  "
            << std::setw(static_cast<int>(outcomeWidth)) << outcome.Outcome << std::right << "  " << std::setw(10)
            << LinesText(outcome.DeliveriesLines) << "  " << std::setw(10) << LinesText(outcome.SalesLines) << "  "
            << std::setw(10) << DurationText(outcome) << "\n";
    const TChainCounts counts = CountOutcomes(outcomes);
    out << counts.Pharmacies << " pharmacies: " << counts.Succeeded << " succeeded, " << counts.Failed
        << " failed, " << counts.TimedOut << " timed out, " << counts.NotStarted << " not started\n";
    out.flush();
}
