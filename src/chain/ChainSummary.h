#pragma once

#include "ChainPharmacy.h"

#include <ostream>
#include <string>
#include <vector>

struct TChainCounts {
    size_t Pharmacies = 0;
    size_t Succeeded = 0;
    size_t Failed = 0;  // not counting the timed-out and the not started ones
    size_t TimedOut = 0;
    size_t NotStarted = 0;
};

TChainCounts CountOutcomes(const std::vector<TChainOutcome>& outcomes);

// The table for standard output: one line per pharmacy in list order (name, outcome, lines of
// each file put into place, duration), then the counts.
void PrintChainSummary(const std::vector<TChainOutcome>& outcomes, std::ostream& out);
