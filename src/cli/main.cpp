#include "CliExporter.h"
#include "CliInterruption.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Before the database client library starts any thread of its own.
    TTerminationSignals::BlockInProcess();
    const TCliInterruption interruption;
    return RunCli(argc, argv, std::cout, std::cerr);
}
