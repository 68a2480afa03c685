#pragma once

#include "RunOptions.h"

#include <optional>
#include <string>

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
