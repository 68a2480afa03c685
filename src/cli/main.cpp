#include "CliExporter.h"
#include "CliInterruption.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Before the database client library starts any thread of its own.
    TTerminationSignals::BlockInProcess();
    KeepRunningOnClosedPipes();
    try {
        const TCliInterruption interruption;
        return RunCli(argc, argv, std::cout, std::cerr);
    } catch (const std::exception& error) {
        // RunCli traps the errors it knows; this is the last line against an unforeseen one.
        std::cerr << "export-kredora-cli: " << error.what() << "\n";
        return ExitExportFailed;
    }
}
