#pragma once

#include <functional>
#include <string>
#include <vector>

// What a child process left: its text, exit status, wall time and peak memory.
struct TChildResult {
    std::string Output;      // what the work returned (RunInChild) or the program's standard error
    int ExitStatus = -1;     // exit code, or 128 + signal
    double WallSeconds = 0;
    long PeakRssKb = 0;      // ru_maxrss of the child
    double CpuSeconds = 0;   // user and system time of the child
};

// Runs `work` in a forked child (its own peak memory, nothing shared after the fork) and hands
// back what it returned. A thrown error becomes "error: text" and exit status 1. Fork before
// the parent loads any database client state.
TChildResult RunInChild(const std::function<std::string()>& work);

// Runs a program with standard input from `inputFile` and standard output to `outputFile`;
// standard error comes back in Output. `environment` entries are added as NAME=value.
TChildResult RunProgram(const std::vector<std::string>& argv, const std::string& inputFile,
                        const std::string& outputFile, const std::vector<std::string>& environment);

double MonotonicSeconds();
