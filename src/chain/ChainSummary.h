#pragma once

#include "ChainPharmacy.h"

#include <ostream>
#include <string>
#include <vector>

struct TChainCounts {
    size_t Pharmacies = 0;
    size_t Succeeded = 0;
    size_t Failed = 0;  // ended with an error of their own; each other outcome has its own count
    size_t TimedOut = 0;
    size_t Interrupted = 0;  // ended by the chain's signal, passed on to the run
    size_t Crashed = 0;      // ended by a signal that nobody sent them
    size_t NotStarted = 0;
};

TChainCounts CountOutcomes(const std::vector<TChainOutcome>& outcomes);

// What the summary's header tells: the period, the output folder, when the chain ran.
struct TChainSummaryHeader {
    TDateTime From = 0;
    TDateTime To = 0;
    std::string OutputFolder;
    QDateTime Started;  // UTC; shown in local time
    QDateTime Ended;
};

// The table for standard output, for people: the header, then one line per pharmacy in list
// order (name, outcome, lines of each file put into place, duration, what the server said of
// the connection, the reason in words and whether the earlier files were kept), with the path of
// its log under a pharmacy that did not succeed and, under one whose connection failed, the
// server's or the system's reason; then the counts.
void PrintChainSummary(const TChainSummaryHeader& header, const std::vector<TChainOutcome>& outcomes,
                       std::ostream& out);
