#pragma once

#include "chain/ChainOptions.h"
#include "chain/RunOptions.h"

#include <string>
#include <vector>

// The command lines of an export and of a chain, read by their declarations (CliCommandLine.h);
// they throw std::invalid_argument with a message for the user. --period
// YYYY-MM|last-month|this-month stands for --from and --to; a start date after `today` is
// refused, an end date after it is taken as today. An option given twice, or one of another
// command, is refused. `args` may start with the command's name.
TCliOptions ParseCliOptions(const std::vector<std::string>& args, TDateTime today);
// The chain names each pharmacy's server and files itself, so --host, --database-folder,
// --deliveries-file and --sales-file are refused.
TChainOptions ParseChainOptions(const std::vector<std::string>& args, TDateTime today);

// The checks and conversions of the options' values; each throws TCliUsageError whose message
// starts with `option`.
TDateTime ParseDateArgument(const std::string& option, const std::string& text);
void CheckPeriodArgument(const std::string& option, const std::string& text);
int ParseTypeArgument(const std::string& option, const std::string& text);
TCliOperations ParseOperationsArgument(const std::string& option, const std::string& text);
TWireCompression ParseWireCompressionArgument(const std::string& option, const std::string& text);
int ParseCountArgument(const std::string& option, const std::string& text, int maximum);
