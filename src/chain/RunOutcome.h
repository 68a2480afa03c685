#pragma once

// The exit statuses of an export run.
enum TCliExitCode {
    ExitSuccess = 0,
    ExitExportFailed = 1,
    ExitWrongArguments = 2,
    ExitNoConnection = 3,
    ExitProcedureMissing = 4,
    ExitStoppedAtVersion = 5,
};

// How a run ended: a single run by its exit status, a pharmacy's run of a chain also by the
// chain's view of it (notStarted, failed, timedOut, crashed).
enum class TRunOutcome {
    NotStarted,
    Success,
    ExportFailed,
    WrongArguments,
    NoConnection,
    ProcedureMissing,
    StoppedAtVersion,
    Interrupted,  // status 128 + signal, or ended by the chain after a signal
    Failed,
    TimedOut,
    Crashed,
};

// The outcome's name in reports, the chain's summary and its counts: "success",
// "exportFailed", "noConnection", "timedOut", ...
const char* RunOutcomeName(TRunOutcome outcome);

// The outcome of a run that exited with `exitStatus`.
TRunOutcome RunOutcomeOfExitStatus(int exitStatus);
