/*
 * Maps the exit status of a run to the word for its outcome.
 */
#include "RunOutcome.h"

std::string CliOutcomeName(int exitStatus)
{
    switch (exitStatus) {
    case ExitSuccess: return "success";
    case ExitExportFailed: return "exportFailed";
    case ExitWrongArguments: return "wrongArguments";
    case ExitNoConnection: return "noConnection";
    case ExitProcedureMissing: return "procedureMissing";
    case ExitStoppedAtVersion: return "stoppedAtVersion";
    default: break;
    }
    // 130 (128 + signal 2) gives "interrupted"; 6 gives "failed".
    return exitStatus >= 128 ? "interrupted" : "failed";
}
