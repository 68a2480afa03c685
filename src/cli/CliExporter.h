#pragma once

#include "CliOptions.h"
#include "CliRunRecord.h"
#include "chain/RunOutcome.h"

#include <ostream>
#include <string>

// One export with the window program's connection, settings and checks, without any window.
// Writes the success message to `out` and every error text to `err`. A record, when given,
// learns the database, the files, every line written and the error text.
int RunCliExport(const TCliOptions& options, std::ostream& out, std::ostream& err, TCliRunRecord* record = nullptr);

// Writes the answer to --help or --version; one that cannot be written is a failure.
int Answer(const std::string& text, std::ostream& out, std::ostream& err);

// The command line as main() gets it.
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err);
