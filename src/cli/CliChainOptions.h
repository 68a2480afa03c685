#pragma once

#include "CliOptions.h"
#include "chain/ChainOptions.h"

#include <string>
#include <vector>

bool IsChainCommand(const std::vector<std::string>& args);  // "--chain" stands where an option does

// Throws std::invalid_argument with a message for the user. The chain names each pharmacy's
// server and files itself, so --host, --database-folder, --deliveries-file and --sales-file
// are refused.
TChainOptions ParseChainOptions(const std::vector<std::string>& args, TDateTime today);

extern const char* const kChainUsage;
