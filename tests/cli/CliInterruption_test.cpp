// The real export-kredora-cli, run as a child process over a generated year of data, ends in
// order when SIGINT, SIGTERM or SIGHUP arrives while it connects, fetches, writes or closes:
// status 128 + the signal's number, one line that says so, and never the success message.
#include "TestDatabase.h"
#include "export/ExportStrings.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kToolOptions = "Software\\Orvanta\\ExportKredora\\Options";
const char* const kSuccessLine = "Процесът зашърши успешно!";

std::string InterruptedLine(int signalNumber)
{
    const char* name = signalNumber == SIGINT ? "SIGINT" : signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP";
    return std::string("export-kredora-cli: the export was interrupted by ") + name + " (signal " +
           std::to_string(signalNumber) + ")\n";
}

struct TEnded {
    bool Exited = false;  // false: killed by a signal
    int Status = -1;
    std::string Out;
    std::string Err;
};

// One run of the program file. It starts with the three signals blocked, as if they had
// arrived while it was still loading: main takes them over from there.
class TExporterProcess {
public:
    TExporterProcess(const std::vector<std::string>& args, const std::string& outPath)
    {
        int errPipe[2];
        EXPECT_EQ(::pipe(errPipe), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        posix_spawn_file_actions_addclose(&actions, errPipe[0]);
        posix_spawn_file_actions_addclose(&actions, errPipe[1]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&blocked, signalNumber);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        std::vector<char*> argv;
        std::vector<std::string> all = args;
        all.insert(all.begin(), KREDORA_CLI_PATH);
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_pid, KREDORA_CLI_PATH, &actions, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(errPipe[1]);
        m_errFd = errPipe[0];
        m_outPath = outPath;
    }
    ~TExporterProcess()
    {
        if (m_errFd >= 0)
            ::close(m_errFd);
    }

    // Reads standard error until `seen` holds for what came so far; false when the program
    // closed it first (it ended).
    bool WaitForError(const std::function<bool(const std::string&)>& seen)
    {
        while (!seen(m_err)) {
            char buffer[4096];
            const ssize_t count = ::read(m_errFd, buffer, sizeof buffer);
            if (count <= 0)
                return false;
            m_err.append(buffer, static_cast<size_t>(count));
        }
        return true;
    }
    // Waits until `ready` holds or the program has ended; false in the second case.
    bool WaitFor(const std::function<bool()>& ready)
    {
        while (!ready()) {
            pollfd errFd{m_errFd, POLLIN, 0};
            if (::poll(&errFd, 1, 0) > 0 && !Drain())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Signal(int signalNumber) const { ::kill(m_pid, signalNumber); }

    TEnded Wait()
    {
        while (Drain()) {
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        std::ifstream out(m_outPath, std::ios::binary);
        std::ostringstream outText;
        outText << out.rdbuf();
        return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), outText.str(), m_err};
    }

private:
    bool Drain()
    {
        char buffer[4096];
        const ssize_t count = ::read(m_errFd, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        m_err.append(buffer, static_cast<size_t>(count));
        return true;
    }

    pid_t m_pid = -1;
    int m_errFd = -1;
    std::string m_err;
    std::string m_outPath;
};

// Text appears after another one in what the progress display wrote.
std::function<bool(const std::string&)> AfterStep(const char* step, const std::string& text)
{
    return [step, text](const std::string& err) {
        const size_t at = err.find(step);
        return at != std::string::npos && err.find(text, at) != std::string::npos;
    };
}

class CliInterruption : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_database = TestDatabase::Create().release();
        std::ifstream script(std::string(KREDORA_DB_DIR) + "/generate.sql", std::ios::binary);
        std::ostringstream text;
        text << script.rdbuf();
        s_database->Execute(text.str());
        // Enough rows that the sales fetch and the writing of the sales lines take a while.
        s_database->Execute("EXECUTE PROCEDURE SP_GENERATE_DATA(8000, 2000, 2025);");
    }
    static void TearDownTestSuite()
    {
        delete s_database;
        s_database = nullptr;
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/kredora-cli-signal-XXXXXX";
        m_folder = mkdtemp(pattern);
        SetRegistryFolder(Registry());
        TRegIniFile options(TRootKey::HKEY_LOCAL_MACHINE, kToolOptions);
        options.WriteString("", "DatabaseHostName", "localhost");
        options.WriteString("", "DatabaseFolder", s_database->Folder());
        options.WriteString("", "DeliveriesExportFileName", DeliveriesFile());
        options.WriteString("", "SalesExportFileName", SalesFile());
        SetRegistryFolder("");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Registry() const { return m_folder + "/registry"; }
    std::string DeliveriesFile() const { return m_folder + "/Import_Deliveries.txt"; }
    std::string SalesFile() const { return m_folder + "/Import_Sales.txt"; }

    std::unique_ptr<TExporterProcess> Start(bool progress)
    {
        std::filesystem::remove(DeliveriesFile());
        std::filesystem::remove(SalesFile());
        std::vector<std::string> args = {"--from", "01.01.2025", "--to", "31.12.2025", "--registry", Registry()};
        if (progress)
            args.push_back("--progress");
        return std::make_unique<TExporterProcess>(args, m_folder + "/stdout.txt");
    }

    static void ExpectInterrupted(const TEnded& ended, int signalNumber)
    {
        EXPECT_TRUE(ended.Exited) << "ended by signal " << -ended.Status;
        EXPECT_EQ(ended.Status, 128 + signalNumber);
        EXPECT_EQ(ended.Out, "");
        const std::string line = InterruptedLine(signalNumber);
        ASSERT_GE(ended.Err.size(), line.size()) << ended.Err;
        EXPECT_EQ(ended.Err.substr(ended.Err.size() - line.size()), line) << ended.Err;
        EXPECT_EQ(ended.Err.find("export was interrupted"), ended.Err.rfind("export was interrupted"));
        EXPECT_EQ(ended.Err.find("Възникна грешка"), std::string::npos) << ended.Err;
    }

    static TestDatabase* s_database;
    std::string m_folder;
};

TestDatabase* CliInterruption::s_database = nullptr;

struct TMoment {
    const char* Name;
    int Signal;
    bool Progress;
    // Waits in the test until the program has reached the moment; false when it ended first.
    std::function<bool(TExporterProcess&)> Reach;
};

} // namespace

TEST_F(CliInterruption, EachSignalAtEachStageEndsTheRunInOrder)
{
    const auto sideStarted = [](const std::string& file) {
        return [file](TExporterProcess& process) {
            return process.WaitFor([file] { return std::filesystem::exists(file); });
        };
    };
    const std::string sales = m_folder + "/Import_Sales.txt";
    const std::vector<TMoment> moments = {
        // pending before main runs: taken over at once, before the connection
        {"starting", SIGTERM, false, [](TExporterProcess&) { return true; }},
        {"starting", SIGHUP, true, [](TExporterProcess&) { return true; }},
        // the sales file is opened just before the sales query runs
        {"fetching the sales", SIGINT, false, sideStarted(sales)},
        {"fetching the sales", SIGHUP, true,
         [](TExporterProcess& process) {
             return process.WaitForError(AfterStep(ExportStrings::DeliveryCorrections.Processing, "(100%)"));
         }},
        {"writing the sales lines", SIGTERM, true,
         [](TExporterProcess& process) {
             return process.WaitForError(AfterStep(ExportStrings::Sales.Processing, ": 1 /"));
         }},
        {"writing the sales lines", SIGINT, false,
         [sales](TExporterProcess& process) {
             return process.WaitFor([sales] {
                 std::error_code error;
                 return std::filesystem::file_size(sales, error) > 0 && !error;
             });
         }},
    };
    for (const TMoment& moment : moments) {
        SCOPED_TRACE(std::string(moment.Name) + ", signal " + std::to_string(moment.Signal) +
                     (moment.Progress ? ", with progress" : ""));
        const auto process = Start(moment.Progress);
        ASSERT_TRUE(moment.Reach(*process)) << "the run ended before the moment";
        process->Signal(moment.Signal);
        ExpectInterrupted(process->Wait(), moment.Signal);
    }
}

TEST_F(CliInterruption, ASignalAtAnyMomentGivesAnHonestEnd)
{
    // An uninterrupted run first: it succeeds, and its length spreads the signals below.
    const auto start = std::chrono::steady_clock::now();
    const TEnded whole = Start(false)->Wait();
    const auto length = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    EXPECT_EQ(whole.Err, "");
    EXPECT_EQ(whole.Out.substr(0, std::string(kSuccessLine).size()), kSuccessLine);
    const std::string deliveries = [this] {
        std::ifstream in(DeliveriesFile(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();

    const int tries = 6;
    for (int i = 0; i < tries; ++i) {
        const int signalNumber = std::vector<int>{SIGTERM, SIGINT, SIGHUP}[static_cast<size_t>(i % 3)];
        SCOPED_TRACE("try " + std::to_string(i) + ", signal " + std::to_string(signalNumber));
        const auto process = Start(i % 2 == 1);
        std::this_thread::sleep_for(length * i / tries);
        process->Signal(signalNumber);
        const TEnded ended = process->Wait();
        // A signal after the files were closed may find the run complete; then it is a success
        // with complete files. Anything else is an interruption, never an error or a crash.
        if (ended.Status == 0) {
            EXPECT_NE(ended.Out.find(kSuccessLine), std::string::npos);
            EXPECT_EQ(ended.Err.find("interrupted"), std::string::npos) << ended.Err;
            std::ifstream in(DeliveriesFile(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            EXPECT_EQ(text.str(), deliveries);
        } else {
            ExpectInterrupted(ended, signalNumber);
        }
    }
}

TEST_F(CliInterruption, AnInterruptedRunLeavesItsReport)
{
    const std::string report = m_folder + "/report.json";
    const std::string sales = SalesFile();
    TExporterProcess process(
        {"--from", "01.01.2025", "--to", "31.12.2025", "--registry", Registry(), "--report", report},
        m_folder + "/stdout.txt");
    ASSERT_TRUE(process.WaitFor([sales] {
        std::error_code error;
        return std::filesystem::file_size(sales, error) > 0 && !error;
    })) << "the run ended before it wrote sales lines";
    process.Signal(SIGTERM);
    ExpectInterrupted(process.Wait(), SIGTERM);

    std::ifstream in(report, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    for (const char* part : {"\"outcome\": \"interrupted\"", "\"exitStatus\": 143",
                             "\"error\": \"the export was interrupted by SIGTERM (signal 15)\"",
                             "\"step\": \"sales\"", "Import_Sales.txt"})
        EXPECT_NE(text.str().find(part), std::string::npos) << part << " in\n" << text.str();
}
