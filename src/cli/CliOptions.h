#pragma once

#include "chain/ChainOptions.h"
#include "chain/RunOptions.h"

#include <string>
#include <vector>

// Parse the command line by its table (CliCommandLine.h); they throw std::invalid_argument
// with a message for the user. --period YYYY-MM|last-month|this-month stands for --from and
// --to; a start date after `today` is refused, an end date after it is taken as today. An
// option given twice, or one of another command, is refused.
TCliOptions ParseCliOptions(const std::vector<std::string>& args, TDateTime today);
// The chain names each pharmacy's server and files itself, so --host, --database-folder,
// --deliveries-file and --sales-file are refused.
TChainOptions ParseChainOptions(const std::vector<std::string>& args, TDateTime today);
