#pragma once

#include "chain/RunOptions.h"

#include <string>
#include <vector>

// Parses the command line; throws std::invalid_argument with a message for the user.
// Dates after `today` are taken as today. --period YYYY-MM|last-month|this-month stands for
// --from and --to.
TCliOptions ParseCliOptions(const std::vector<std::string>& args, TDateTime today);

extern const char* const kCliUsage;
