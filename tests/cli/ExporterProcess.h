// One run of the real export-kredora-cli as a child process of the test: standard output to a
// file, standard error read as it comes, signals sent from the test.
#pragma once

#include "TestProcess.h"

#include <gtest/gtest.h>

// What the tests that use it have always found here.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using TEnded = TTestProcessEnd;

struct TSpawnOptions {
    // Starts with SIGINT, SIGTERM and SIGHUP blocked, for a test that needs one of them pending
    // before main runs; otherwise the child starts with an empty signal mask, as from a shell.
    bool SignalsPendingBeforeMain = false;
    // Set to be ignored when the program starts, as nohup or a background job does.
    std::vector<int> Ignored;
    // Standard output and error are pipes whose reading end is already closed.
    bool ClosedPipes = false;
};

// The child is asleep in an open call (of a named pipe that has no partner yet).
inline bool IsAsleepOpening(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string syscall;
    std::getline(std::ifstream(proc + "/syscall"), syscall);
    std::string stat;
    std::getline(std::ifstream(proc + "/stat"), stat);
    const size_t state = stat.rfind(')');
    return syscall.rfind(std::to_string(SYS_openat) + " ", 0) == 0 && state != std::string::npos &&
           stat.compare(state, 3, ") S") == 0;
}

inline TTestProcessOptions ExporterProcessOptions(const std::string& outPath, const TSpawnOptions& spawn)
{
    TTestProcessOptions options;
    options.In = {TTestStream::Inherit, "", -1};
    options.Out = spawn.ClosedPipes ? TTestStream{TTestStream::ClosedPipe, "", -1} : TTestStream::ToFile(outPath);
    options.Err = {spawn.ClosedPipes ? TTestStream::ClosedPipe : TTestStream::Pipe, "", -1};
    if (spawn.SignalsPendingBeforeMain)
        options.Blocked = {SIGINT, SIGTERM, SIGHUP};
    options.Ignored = spawn.Ignored;
    return options;
}

class TExporterProcess {
public:
    TExporterProcess(const std::vector<std::string>& args, const std::string& outPath, const TSpawnOptions& options = {})
        : m_process(KREDORA_CLI_PATH, args, ExporterProcessOptions(outPath, options))
    {
        EXPECT_TRUE(m_process.Started()) << "cannot start " << KREDORA_CLI_PATH << ": errno " << m_process.StartError();
    }

    pid_t Pid() const { return m_process.Pid(); }
    bool WaitForError(const std::function<bool(const std::string&)>& seen) { return m_process.WaitForError(seen); }
    bool WaitFor(const std::function<bool()>& ready) { return m_process.WaitFor(ready); }
    void Signal(int signalNumber) const { m_process.Signal(signalNumber); }

    // Waits for the end. A program that has not ended after the generous deadline is killed
    // and the test fails: it would have waited for good.
    TEnded Wait(std::chrono::seconds deadline = std::chrono::seconds(120))
    {
        bool inTime = true;
        TEnded end = m_process.Wait(deadline, &inTime);
        if (!inTime)
            ADD_FAILURE() << "the program did not end; killed";
        return end;
    }

private:
    TTestProcess m_process;
};
