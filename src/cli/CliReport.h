#pragma once

#include "CliOptions.h"
#include "CliRunRecord.h"

#include <QDateTime>

#include <string>

// One command-line run as its report tells it.
struct TCliReportRun {
    const TCliOptions& Options;
    const TCliRunRecord& Record;
    int ExitStatus;
    QDateTime Started;  // UTC
    QDateTime Ended;
};

// The run report, a JSON document (see docs/report.md).
std::string BuildCliReport(const TCliReportRun& run);

// Writes the report atomically; false when it cannot be written.
bool WriteCliReport(const std::string& path, const TCliReportRun& run);
