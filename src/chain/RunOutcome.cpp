#include "RunOutcome.h"

const char* RunOutcomeName(TRunOutcome outcome)
{
    switch (outcome) {
    case TRunOutcome::NotStarted: return "notStarted";
    case TRunOutcome::Success: return "success";
    case TRunOutcome::ExportFailed: return "exportFailed";
    case TRunOutcome::WrongArguments: return "wrongArguments";
    case TRunOutcome::NoConnection: return "noConnection";
    case TRunOutcome::ProcedureMissing: return "procedureMissing";
    case TRunOutcome::StoppedAtVersion: return "stoppedAtVersion";
    case TRunOutcome::Interrupted: return "interrupted";
    case TRunOutcome::Failed: return "failed";
    case TRunOutcome::TimedOut: return "timedOut";
    case TRunOutcome::Crashed: return "crashed";
    }
    return "failed";
}

TRunOutcome RunOutcomeOfExitStatus(int exitStatus)
{
    switch (exitStatus) {
    case ExitSuccess: return TRunOutcome::Success;
    case ExitExportFailed: return TRunOutcome::ExportFailed;
    case ExitWrongArguments: return TRunOutcome::WrongArguments;
    case ExitNoConnection: return TRunOutcome::NoConnection;
    case ExitProcedureMissing: return TRunOutcome::ProcedureMissing;
    case ExitStoppedAtVersion: return TRunOutcome::StoppedAtVersion;
    default: break;
    }
    return exitStatus >= 128 ? TRunOutcome::Interrupted : TRunOutcome::Failed;
}
