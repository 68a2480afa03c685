#pragma once

#include "ChainSummary.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

// The whole chain as its report tells it.
struct TChainReportRun {
    const std::string& ListFile;
    const std::string& OutputFolder;
    int Jobs;
    std::optional<int> TimeoutSeconds;
    const TCliOptions& Options;
    const std::vector<TChainOutcome>& Outcomes;
    int ExitStatus;
    QDateTime Started;  // UTC
    QDateTime Ended;
};

// The chain's report, a JSON document (see docs/report.md).
std::string BuildChainReport(const TChainReportRun& run);
// Writes it atomically; false when it cannot be written.
bool WriteChainReport(const std::string& path, const TChainReportRun& run);
