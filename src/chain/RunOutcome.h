#pragma once

#include <string>

// The exit statuses of an export run.
enum TCliExitCode {
    ExitSuccess = 0,
    ExitExportFailed = 1,
    ExitWrongArguments = 2,
    ExitNoConnection = 3,
    ExitProcedureMissing = 4,
    ExitStoppedAtVersion = 5,
};

// "success", "exportFailed", "noConnection", "procedureMissing", "stoppedAtVersion",
// "interrupted" (status 128 + signal)
std::string CliOutcomeName(int exitStatus);
