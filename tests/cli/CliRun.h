#pragma once

#include "cli/CliExporter.h"

#include <sstream>
#include <string>
#include <vector>

struct TRunResult {
    int ExitCode;
    std::string Out;
    std::string Err;
};

// The command line through the program's own entry, as main() calls it (without the program name).
inline TRunResult RunCliCommand(std::vector<std::string> args)
{
    args.insert(args.begin(), "export-kredora-cli");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    std::ostringstream out, err;
    const int code = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}
