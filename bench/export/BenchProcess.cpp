/*
 * Runs a function or a program in a forked child and measures it. Both entry points open a pipe,
 * flush stdio, note the start time and fork; the child sends its text through the pipe while the
 * parent closes its own write end and hands the read end to Collect. Collect drains the pipe, then
 * reaps the child and fills in status, times and memory.
 */
#include "BenchProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// End of file arrives once all copies of the write end are closed, so the caller must close its
// own copy first or this read blocks for good.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

void WriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += static_cast<size_t>(n);
    }
}

TChildResult Collect(pid_t pid, int readFd, double start)
{
    TChildResult result;
    // Read before waiting: a child with more text than the pipe holds would block in write and
    // never exit.
    result.Output = ReadAll(readFd);
    ::close(readFd);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would add up the earlier ones
    // too.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.WallSeconds = MonotonicSeconds() - start;
    result.PeakRssKb = usage.ru_maxrss;
    result.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child killed by signal 9 gives 137.
    result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace

double MonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TChildResult RunInChild(const std::function<std::string()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    // Text still buffered here would be copied by fork and printed a second time when the child
    // flushes.
    std::fflush(nullptr);
    const double start = MonotonicSeconds();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::close(fds[0]);
        int code = 0;
        std::string text;
        try {
            text = work();
        } catch (const std::exception& error) {
            text = std::string("error: ") + error.what() + "\n";
            code = 1;
        }
        WriteAll(fds[1], text);
        ::close(fds[1]);
        // _exit runs no exit handlers and flushes no stdio, so what the work printed has to go out
        // here.
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(fds[1]);
    return Collect(pid, fds[0], start);
}

TChildResult RunProgram(const std::vector<std::string>& argv, const std::string& inputFile,
                        const std::string& outputFile, const std::vector<std::string>& environment)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);
    const double start = MonotonicSeconds();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::close(fds[0]);
        const int in = ::open(inputFile.c_str(), O_RDONLY);
        const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 stands for a file that did not open, 127 below for a program that did not start;
        // both leave Output empty.
        if (in < 0 || out < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(fds[1], 2);
        // putenv keeps the pointer, and the strings outlive the exec; the parent's environment
        // stays as it was.
        for (const std::string& entry : environment)
            ::putenv(const_cast<char*>(entry.c_str()));
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return Collect(pid, fds[0], start);
}
