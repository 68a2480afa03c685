#pragma once

#include "CliOptions.h"

#include <ostream>

enum TCliExitCode {
    ExitSuccess = 0,
    ExitExportFailed = 1,
    ExitWrongArguments = 2,
    ExitNoConnection = 3,
    ExitProcedureMissing = 4,
    ExitStoppedAtVersion = 5,
};

// One export with the window program's connection, settings and checks, without any window.
// Writes the success message to `out` and every error text to `err`.
int RunCliExport(const TCliOptions& options, std::ostream& out, std::ostream& err);

// The command line as main() gets it.
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err);
