#pragma once

#include "check/ControlTotals.h"
#include "database/ConnectionWire.h"
#include "export/ExportLineObserver.h"

#include <string>
#include <vector>

struct TCliStepRecord {
    TExportStep Step;
    TControlTotals Totals;
};

// What one command-line run did, for its report: the database, the error text, the files of
// the sides it exported and, for every step begun, its lines and control totals.
class TCliRunRecord : public IExportLineObserver {
public:
    void StepStarted(TExportStep step) override;
    void LineWritten(TExportStep step, const TExportLine& line) override;

    const std::vector<TCliStepRecord>& Steps() const { return m_steps; }
    bool AnyStepStarted(std::initializer_list<TExportStep> steps) const;

    // The file names of the sides the run writes (empty for a side it leaves out).
    void SetFiles(const std::string& deliveriesFile, const std::string& salesFile);
    // The files that the run has begun to write (a step of their side started).
    std::vector<std::string> WrittenFiles() const;

    std::string Database;   // host:path, empty when not known; never the credentials
    std::string ErrorText;  // as printed, empty when none
    std::string ConnectFailureReason;  // the server's or the system's reason of a failed connect
    // What the connection asked for ("auto", "on", "off"; empty before a connection was tried)
    // and how the server says the connection travels.
    std::string WireCompression;
    TConnectionWire Wire;

private:
    std::vector<TCliStepRecord> m_steps;
    std::string m_deliveriesFile;
    std::string m_salesFile;
};

// "deliveries", "deliveryCorrections", "sales", "writeOffs", "salesReports", "healthFundInvoices"
const char* ExportStepName(TExportStep step);
