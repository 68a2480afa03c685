// The real export-kredora-cli, run as a child process over a generated year of data, ends in
// order when SIGINT, SIGTERM or SIGHUP arrives while it connects, fetches, writes or closes:
// status 128 + the signal's number, one line that says so, and never the success message.
#include "ExporterProcess.h"
#include "NewContentFile.h"
#include "TestDatabase.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"
#include "SilentServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Text appears after another one in what the progress display wrote.
std::function<bool(const std::string&)> AfterStep(const char* step, const std::string& text)
{
    return [step, text](const std::string& err) {
        const size_t at = err.find(step);
        return at != std::string::npos && err.find(text, at) != std::string::npos;
    };
}

// The run writes lines of the new content of `file`.
std::function<bool()> WritingNewContent(const std::string& file)
{
    return [file] { return NewContentSize(file).value_or(0) > 0; };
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

    std::unique_ptr<TExporterProcess> Start(bool progress, const TSpawnOptions& options = {})
    {
        std::filesystem::remove(DeliveriesFile());
        std::filesystem::remove(SalesFile());
        std::vector<std::string> args = {"--from", "01.01.2025", "--to", "31.12.2025", "--registry", Registry()};
        if (progress)
            args.push_back("--progress");
        return std::make_unique<TExporterProcess>(args, m_folder + "/stdout.txt", options);
    }

    // With --progress into the pipe the outcome follows as the last line.
    static void ExpectInterrupted(const TEnded& ended, int signalNumber, bool progress = false)
    {
        EXPECT_TRUE(ended.Exited) << "ended by signal " << -ended.Status;
        EXPECT_EQ(ended.Status, 128 + signalNumber);
        EXPECT_EQ(ended.Out, "");
        std::string err = ended.Err;
        if (progress) {
            const size_t last = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
            const std::string outcome = err.substr(last == std::string::npos ? 0 : last + 1);
            EXPECT_EQ(outcome.rfind("export-kredora-cli: outcome: interrupted (exit status " +
                                        std::to_string(128 + signalNumber) + ") after ",
                                    0),
                      0u)
                << err;
            err.resize(last == std::string::npos ? 0 : last + 1);
        }
        EXPECT_EQ(err.find('\r'), std::string::npos) << err;
        const std::string line = InterruptedLine(signalNumber);
        ASSERT_GE(err.size(), line.size()) << ended.Err;
        EXPECT_EQ(err.substr(err.size() - line.size()), line) << ended.Err;
        EXPECT_EQ(err.find("export was interrupted"), err.rfind("export was interrupted"));
        EXPECT_EQ(err.find("Възникна грешка"), std::string::npos) << ended.Err;
    }

    static TestDatabase* s_database;
    std::string m_folder;
};

TestDatabase* CliInterruption::s_database = nullptr;

struct TMoment {
    const char* Name;
    int Signal;
    bool Progress;
    bool PendingBeforeMain;
    // Waits in the test until the program has reached the moment; false when it ended first.
    std::function<bool(TExporterProcess&)> Reach;
};

} // namespace

TEST_F(CliInterruption, EachSignalAtEachStageEndsTheRunInOrder)
{
    const std::string sales = m_folder + "/Import_Sales.txt";
    // The sales query runs once the deliveries file is in place and the sales file's new content
    // has begun (an empty temporary file beside it).
    const auto salesStepStarted = [sales, deliveries = DeliveriesFile()](TExporterProcess& process) {
        return process.WaitFor([sales, deliveries] {
            std::error_code error;
            return std::filesystem::file_size(deliveries, error) > 0 && !error && NewContentSize(sales).has_value();
        });
    };
    const std::vector<TMoment> moments = {
        // pending before main runs: taken over at once, before the connection
        {"starting", SIGTERM, false, true, [](TExporterProcess&) { return true; }},
        {"starting", SIGHUP, true, true, [](TExporterProcess&) { return true; }},
        // the sales file is opened just before the sales query runs
        {"fetching the sales", SIGINT, false, false, salesStepStarted},
        // Into a pipe the progress is a line when each step ends: the corrections' line comes as
        // the sales step begins.
        {"fetching the sales", SIGHUP, true, false,
         [](TExporterProcess& process) {
             return process.WaitForError(AfterStep("export-kredora-cli: step deliveryCorrections: ", " lines in "));
         }},
        {"writing the sales lines", SIGTERM, true, false,
         [sales](TExporterProcess& process) { return process.WaitFor(WritingNewContent(sales)); }},
        {"writing the sales lines", SIGINT, false, false,
         [sales](TExporterProcess& process) { return process.WaitFor(WritingNewContent(sales)); }},
    };
    for (const TMoment& moment : moments) {
        SCOPED_TRACE(std::string(moment.Name) + ", signal " + std::to_string(moment.Signal) +
                     (moment.Progress ? ", with progress" : ""));
        const auto process = Start(moment.Progress, {moment.PendingBeforeMain, {}, false});
        ASSERT_TRUE(moment.Reach(*process)) << "the run ended before the moment";
        process->Signal(moment.Signal);
        const TEnded ended = process->Wait();
        ExpectInterrupted(ended, moment.Signal, moment.Progress);
        // The step the signal cut short is told as stopped, not as ended.
        if (moment.Progress && std::string(moment.Name) == "writing the sales lines") {
            EXPECT_NE(ended.Err.find("export-kredora-cli: step sales: stopped after "), std::string::npos) << ended.Err;
            EXPECT_EQ(ended.Err.find("export-kredora-cli: step sales: "),
                      ended.Err.find("export-kredora-cli: step sales: stopped after "))
                << ended.Err;
        }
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
        // The first signal goes at once, before main may have run: it must be pending then.
        const bool progress = i % 2 == 1;
        const auto process = Start(progress, {i == 0, {}, false});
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
            ExpectInterrupted(ended, signalNumber, progress);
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
    ASSERT_TRUE(process.WaitFor(WritingNewContent(sales))) << "the run ended before it wrote sales lines";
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

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Signals the caller set to be ignored (nohup, a background job) stay ignored, and a reader of
// standard output and error that went away does not cut the export short: the run goes to its
// end with complete files and the export's own status.
TEST_F(CliInterruption, IgnoredSignalsAndClosedPipesLeaveTheRunWhole)
{
    const TEnded whole = Start(false)->Wait();
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    const std::string deliveries = ReadWhole(DeliveriesFile());
    const std::string sales = ReadWhole(SalesFile());
    const std::string salesFile = SalesFile();
    const auto writingSales = WritingNewContent(salesFile);

    struct TCase {
        const char* Name;
        std::vector<int> Ignored;
        bool ClosedPipes;
        std::vector<int> Sent;  // while the sales lines are written
    };
    const TCase cases[] = {
        {"SIGHUP ignored", {SIGHUP}, false, {SIGHUP}},
        {"SIGINT and SIGTERM ignored", {SIGINT, SIGTERM}, false, {SIGINT, SIGTERM}},
        {"closed pipes", {}, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSpawnOptions options;
        options.Ignored = c.Ignored;
        options.ClosedPipes = c.ClosedPipes;
        const auto process = Start(true, options);
        ASSERT_TRUE(process->WaitFor(writingSales)) << "the run ended before it wrote sales lines";
        for (const int signalNumber : c.Sent)
            process->Signal(signalNumber);
        const TEnded ended = process->Wait();
        EXPECT_TRUE(ended.Exited) << "ended by signal " << -ended.Status;
        EXPECT_EQ(ended.Status, 0) << ended.Err;
        EXPECT_EQ(ended.Err.find("interrupted"), std::string::npos) << ended.Err;
        if (!c.ClosedPipes) {
            EXPECT_NE(ended.Out.find(kSuccessLine), std::string::npos);
        }
        EXPECT_EQ(ReadWhole(DeliveriesFile()), deliveries);
        EXPECT_EQ(ReadWhole(SalesFile()), sales);
    }
    // An ignored signal leaves the others working.
    TSpawnOptions hangUpIgnored;
    hangUpIgnored.Ignored = {SIGHUP};
    const auto process = Start(false, hangUpIgnored);
    ASSERT_TRUE(process->WaitFor(writingSales)) << "the run ended before it wrote sales lines";
    process->Signal(SIGTERM);
    ExpectInterrupted(process->Wait(), SIGTERM);
}


// --check on a named pipe waits in the system for a writer, then for data; a signal ends it all
// the same, with 128 + its number and the line that says so.
TEST(CliCheckInterruption, ASignalEndsACheckThatWaitsOnAFile)
{
    char pattern[] = "/tmp/kredora-check-signal-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string fifo = folder + "/Import_Sales.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct TCase {
        const char* Name;
        int Signal;
        bool Writer;  // the test holds the pipe open for writing and writes nothing
    };
    for (const TCase& c : {TCase{"opening", SIGTERM, false}, TCase{"opening", SIGHUP, false},
                           TCase{"reading", SIGINT, true}, TCase{"reading", SIGTERM, true}}) {
        SCOPED_TRACE(std::string(c.Name) + ", signal " + std::to_string(c.Signal));
        TExporterProcess process({"--check", fifo}, folder + "/stdout.txt");
        int writer = -1;
        if (c.Writer) {
            // succeeds once the check has the pipe open for reading
            ASSERT_TRUE(process.WaitFor([&] { return (writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
        } else {
            ASSERT_TRUE(process.WaitFor([&] { return IsAsleepOpening(process.Pid()); }));
        }
        process.Signal(c.Signal);
        const TEnded ended = process.Wait();
        if (writer >= 0)
            ::close(writer);
        EXPECT_TRUE(ended.Exited) << "ended by signal " << -ended.Status;
        EXPECT_EQ(ended.Status, 128 + c.Signal);
        EXPECT_EQ(ended.Err, "export-kredora-cli: the check was interrupted by " +
                                 std::string(c.Signal == SIGINT ? "SIGINT" : c.Signal == SIGTERM ? "SIGTERM" : "SIGHUP") +
                                 " (signal " + std::to_string(c.Signal) + ")\n");
    }
    std::filesystem::remove_all(folder);
}


// A signal while the exporter waits for a server that never answers ends the run at once as
// interrupted, and a run that promised a report leaves it, telling the interruption.
TEST(CliConnectInterruption, ASignalWhileConnectingEndsTheRunAndLeavesItsReport)
{
    char pattern[] = "/tmp/kredora-connect-signal-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    struct TCase {
        int Signal;
        bool Report;
    };
    for (const TCase& c : {TCase{SIGTERM, true}, TCase{SIGINT, false}, TCase{SIGHUP, true}, TCase{SIGINT, true}}) {
        SCOPED_TRACE("signal " + std::to_string(c.Signal) + (c.Report ? ", with a report" : ""));
        const TSilentServer server;
        const std::string report = folder + "/report.json";
        std::filesystem::remove(report);
        std::vector<std::string> args = {"--period", "2026-10", "--host", server.Host(), "--database-folder",
                                         folder + "/db", "--deliveries-file", folder + "/d.txt", "--sales-file",
                                         folder + "/s.txt"};
        if (c.Report) {
            args.push_back("--report");
            args.push_back(report);
        }
        TExporterProcess process(args, folder + "/stdout.txt");
        ASSERT_TRUE(process.WaitFor([&] { return server.HasWaitingClient(); })) << "the run did not connect";
        process.Signal(c.Signal);
        const TEnded ended = process.Wait();
        EXPECT_TRUE(ended.Exited) << "ended by signal " << -ended.Status;
        EXPECT_EQ(ended.Status, 128 + c.Signal) << ended.Err;
        EXPECT_EQ(ended.Err, InterruptedLine(c.Signal));
        EXPECT_EQ(ended.Out, "");
        EXPECT_FALSE(std::filesystem::exists(folder + "/d.txt"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/s.txt"));
        if (!c.Report)
            continue;
        std::ifstream in(report, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string name = c.Signal == SIGINT ? "SIGINT" : c.Signal == SIGTERM ? "SIGTERM" : "SIGHUP";
        for (const std::string& part :
             {std::string("\"outcome\": \"interrupted\""),
              "\"exitStatus\": " + std::to_string(128 + c.Signal),
              "\"error\": \"the export was interrupted by " + name + " (signal " + std::to_string(c.Signal) + ")\"",
              "\"database\": \"" + server.Host() + ":" + folder + "/db/Medikon2.gdb\""})
            EXPECT_NE(text.str().find(part), std::string::npos) << part << " in\n" << text.str();
    }
    std::filesystem::remove_all(folder);
}
