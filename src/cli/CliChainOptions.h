#pragma once

#include "CliOptions.h"

#include <optional>
#include <string>
#include <vector>

// export-kredora-cli --chain LIST --output DIR [period] [--jobs N] [--timeout SECONDS]
//                    [--report PATH] [--progress] [--operations, --delivery-type, --sale-type,
//                    --registry, --accept-old-database]
struct TChainOptions {
    std::string ListFile;
    std::string OutputFolder;
    int Jobs = 4;
    std::optional<int> TimeoutSeconds;
    std::optional<std::string> ReportFile;
    bool Progress = false;
    // The period and the export options that every pharmacy's run gets.
    TCliOptions Export;
};

bool IsChainCommand(const std::vector<std::string>& args);  // "--chain" stands where an option does

// Throws std::invalid_argument with a message for the user. The chain names each pharmacy's
// server and files itself, so --host, --database-folder, --deliveries-file and --sales-file
// are refused.
TChainOptions ParseChainOptions(const std::vector<std::string>& args, TDateTime today);

extern const char* const kChainUsage;
