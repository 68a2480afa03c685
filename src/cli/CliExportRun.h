#pragma once

#include "CliInterruption.h"
#include "CliOptions.h"
#include "CliRunRecord.h"
#include "export/ExportProcessor.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>

class TDM;
class TProgressLog;
class TSettings;

// The database location that a run tries, when the options name it without the store.
std::string DatabaseOfOptions(const TCliOptions& options);

// One export of the command line, stage by stage: connect, decide where the files may go, read
// the settings, check the database, export, tell the outcome. Every stage that cannot go on
// ends the run with its status; a termination signal before the verdict ends it as interrupted
// (128 + n), whatever stage it meets.
//
// The object holds the connection and the locks of the import files until it goes, so that a
// report written while it lives tells the files this run put in place.
class TCliExportRun {
public:
    // `onAbandonedConnect` runs when a signal ends the program while it connects (the report the
    // run promised); see TAbandonableStage.
    TCliExportRun(const TCliOptions& options, std::ostream& out, std::ostream& err, TCliRunRecord* record,
                  TAbandonableStage::TBeforeEnd onAbandonedConnect = {});
    ~TCliExportRun();
    TCliExportRun(const TCliExportRun&) = delete;
    TCliExportRun& operator=(const TCliExportRun&) = delete;

    // The exit status.
    int Perform();

private:
    int PerformStages();
    void Connect();
    void RefuseReportOverRunFiles();
    void ReadSettings();
    void CheckDatabase();
    void RefuseMisplacedOutputs();
    void Export();
    void TellSuccess();

    // The status of a run that ends with `status` and `text`, or as interrupted when a
    // termination signal came first (the one place that tells which).
    // `detail` follows the text on standard error only (the report keeps its own fields).
    int Ended(int status, const std::string& text, const std::string& detail = std::string());
    [[noreturn]] void Fail(int status, const std::string& text, const std::string& detail = std::string());
    // An argument error found once the run knows its files (no report is written).
    [[noreturn]] void Refuse(const std::string& text);
    std::optional<std::string> OutputRefusal(const std::string& deliveriesFile, const std::string& salesFile) const;

    const TCliOptions& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    TCliRunRecord* m_record;
    TAbandonableStage::TBeforeEnd m_onAbandonedConnect;
    std::unique_ptr<TDM> m_dataModule;
    std::unique_ptr<TSettings> m_settings;
    std::string m_database;
    TExportOperations m_operations;
    std::string m_deliveriesFile;
    std::string m_salesFile;
    TExportResult m_result;
    std::unique_ptr<TExportProcessor> m_processor;
    std::unique_ptr<TProgressLog> m_progressLog;
};
