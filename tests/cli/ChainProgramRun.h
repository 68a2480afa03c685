// The real export-kredora-cli run as a child process of the test, with standard output and
// error into files of the test's folder and an environment of its own.
#pragma once

#include "TestProcess.h"

// What the tests that use it have always found here.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using TProgramEnd = TTestProcessEnd;

inline std::string ReadWhole(const std::string& path)
{
    return ReadWholeFile(path);
}

// Where the program's standard output goes: a file of the test, a descriptor of the test, or
// nowhere (closed).
struct TStandardOutput {
    enum { File, Descriptor, Closed } Kind = File;
    int Fd = -1;
    bool ErrorsToo = false;  // standard error goes the same way (Descriptor only)
};

inline TTestProcessOptions ProgramRunOptions(const std::vector<std::string>& environment,
                                             const std::string& outputPrefix, TStandardOutput output)
{
    TTestProcessOptions options;
    options.OwnEnvironment = true;
    options.Environment = environment;
    options.InheritSignals = true;
    options.Out = output.Kind == TStandardOutput::Descriptor ? TTestStream::ToDescriptor(output.Fd)
        : output.Kind == TStandardOutput::Closed             ? TTestStream{TTestStream::Closed, "", -1}
                                                             : TTestStream::ToFile(outputPrefix + ".out");
    options.Err = output.Kind == TStandardOutput::Descriptor && output.ErrorsToo ? TTestStream::ToDescriptor(output.Fd)
                                                                                 : TTestStream::ToFile(outputPrefix + ".err");
    return options;
}

class TProgramRun {
public:
    TProgramRun(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& environment, const std::string& outputPrefix, TStandardOutput output = {})
        : m_errPath(outputPrefix + ".err"), m_process(program, args, ProgramRunOptions(environment, outputPrefix, output))
    {
    }

    bool Started() const { return m_process.Started(); }
    pid_t Pid() const { return m_process.Pid(); }
    std::string ErrSoFar() const { return ReadWholeFile(m_errPath); }
    void Signal(int signalNumber) const { m_process.Signal(signalNumber); }
    // Waits for the end; the tests' own deadlines decide before this one does.
    TProgramEnd Wait() { return m_process.Wait(std::chrono::hours(1)); }

private:
    std::string m_errPath;
    TTestProcess m_process;
};
