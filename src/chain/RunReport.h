#pragma once

#include "RunOptions.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>

// What every run report tells (see docs/report.md), whatever the run exported: the program,
// the times, the period and the filters, the outcome and the database. A run adds its files
// and steps; the chain writes the same frame for a run that left no report.
struct TRunReportFrame {
    const TCliOptions& Options;
    std::string Database;  // host:path, empty when not known; never the credentials
    int ExitStatus;
    std::string ErrorText;  // empty when none
    QDateTime Started;      // UTC
    QDateTime Ended;
    // Why the connection failed, in the words of the server or the system; empty when it did not.
    std::string ConnectFailureReason = {};
    // What the connection asked for ("auto", "on", "off"; empty when no connection was tried)
    // and what the server said of it (nothing when it did not say).
    std::string WireCompression = {};
    std::optional<bool> WireCompressed = {};
    std::optional<bool> WireEncrypted = {};
};

QJsonObject BuildRunReportFrame(const TRunReportFrame& run);

// "2026-11-30"
QString IsoDay(TDateTime date);
// "all", "deliveries", "sales"
QString OperationsName(TCliOperations operations);
