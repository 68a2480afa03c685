// --progress of a single run on the real export-kredora-cli: redrawn in place on a terminal,
// and where standard error is a file or a pipe, a line per step when it ends and a last line with
// the outcome, whatever the outcome.
#include "ExporterProcess.h"
#include "SilentServer.h"
#include "TestDatabase.h"
#include "export/ExportStrings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <termios.h>
#include <thread>

namespace {

struct TStepLines {
    std::string Step;
    int Lines;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A pseudo-terminal whose far end the program gets as standard error, raw (no line end is
// turned into CR LF); what the program writes is read as it comes.
class TTerminal {
public:
    TTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(m_master, 0);
        EXPECT_EQ(::grantpt(m_master), 0);
        EXPECT_EQ(::unlockpt(m_master), 0);
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(m_slave, 0);
        termios mode{};
        EXPECT_EQ(::tcgetattr(m_slave, &mode), 0);
        ::cfmakeraw(&mode);
        EXPECT_EQ(::tcsetattr(m_slave, TCSANOW, &mode), 0);
        m_reader = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t count = ::read(m_master, buffer, sizeof buffer);
                if (count > 0)
                    m_text.append(buffer, static_cast<size_t>(count));
                else if (count == 0 || errno != EINTR)
                    break;  // EIO: every far end is closed
            }
        });
    }
    ~TTerminal()
    {
        CloseFarEnd();
        if (m_reader.joinable())
            m_reader.join();
        ::close(m_master);
    }

    int FarEnd() const { return m_slave; }
    void CloseFarEnd()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        m_slave = -1;
    }
    // Everything written, once the program has ended (and with it the last far end).
    std::string Text()
    {
        CloseFarEnd();
        if (m_reader.joinable())
            m_reader.join();
        return m_text;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::thread m_reader;
    std::string m_text;
};

class CliProgress : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_database = TestDatabase::Create(true).release(); }
    static void TearDownTestSuite()
    {
        delete s_database;
        s_database = nullptr;
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/kredora-cli-progress-XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    std::vector<std::string> Args(const std::string& host, const std::string& folder) const
    {
        return {"--period",          "2026-10",         "--host",       host,
                "--database-folder", folder,            "--deliveries-file", Path("Import_Deliveries.txt"),
                "--sales-file",      Path("Import_Sales.txt"), "--registry", Path("registry"),
                "--report",          Path("report.json"), "--progress"};
    }
    std::vector<std::string> Args() const { return Args("localhost", s_database->Folder()); }

    TEnded Run(const std::vector<std::string>& args, const TTestStream& err)
    {
        TTestProcessOptions options;
        options.Out = TTestStream::ToFile(Path("stdout.txt"));
        options.Err = err;
        TTestProcess process(KREDORA_CLI_PATH, args, options);
        EXPECT_TRUE(process.Started());
        return process.Wait();
    }

    // Each step of the run's report with the lines it wrote.
    std::vector<TStepLines> ReportSteps() const
    {
        const QJsonObject report =
            QJsonDocument::fromJson(QByteArray::fromStdString(ReadWholeFile(Path("report.json")))).object();
        std::vector<TStepLines> steps;
        for (const QJsonValue& step : report["steps"].toArray())
            steps.push_back({step["step"].toString().toStdString(), step["lines"].toInt()});
        return steps;
    }

    static TestDatabase* s_database;
    std::string m_folder;
};

TestDatabase* CliProgress::s_database = nullptr;

const std::regex kSeconds("[0-9]+\\.[0-9] s");

// The log's lines, each matched whole: the steps with the report's counts, then the outcome.
void ExpectLog(const std::string& err, const std::vector<TStepLines>& steps, const std::string& outcome)
{
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), '\n') << err;
    const std::vector<std::string> lines = Lines(err);
    ASSERT_EQ(lines.size(), steps.size() + 1) << err;
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string expected = "export-kredora-cli: step " + steps[i].Step + ": " +
                                     std::to_string(steps[i].Lines) + (steps[i].Lines == 1 ? " line" : " lines") +
                                     " in ";
        EXPECT_EQ(lines[i].substr(0, expected.size()), expected) << err;
        EXPECT_TRUE(std::regex_match(lines[i].substr(std::min(expected.size(), lines[i].size())), kSeconds)) << lines[i];
    }
    const std::string expected = "export-kredora-cli: outcome: " + outcome + " after ";
    EXPECT_EQ(lines.back().substr(0, expected.size()), expected) << err;
    EXPECT_TRUE(std::regex_match(lines.back().substr(std::min(expected.size(), lines.back().size())), kSeconds))
        << lines.back();
}

} // namespace

// `--progress 2> run.log` and `--progress 2>&1 | tee`: a line when each step ends, with the
// lines it wrote (the report's figures) and its seconds, and the outcome last.
TEST_F(CliProgress, IntoAFileOrAPipeEachStepIsALineAndTheOutcomeEndsIt)
{
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a file");
        const TEnded ended =
            Run(Args(), pipe ? TTestStream{TTestStream::Pipe, "", -1} : TTestStream::ToFile(Path("run.log")));
        ASSERT_EQ(ended.Status, 0) << ended.Err;
        const std::vector<TStepLines> steps = ReportSteps();
        ASSERT_EQ(steps.size(), 6u);
        EXPECT_GT(steps[2].Lines, 0);  // the demo's sales
        ExpectLog(ended.Err, steps, "success (exit status 0)");
    }
}

// Every way a run ends leaves the outcome as the log's last line: a run that cannot connect, and
// one a signal ends while the client library waits for a server that never answers.
TEST_F(CliProgress, IntoAFileEveryOutcomeIsTheLastLine)
{
    {
        const TEnded ended = Run(Args("localhost", m_folder + "/none"), TTestStream::ToFile(Path("run.log")));
        EXPECT_EQ(ended.Status, 3) << ended.Err;
        EXPECT_NE(ended.Err.find("Грешка при свързване с базата данни!\n"), std::string::npos) << ended.Err;
        const std::vector<std::string> lines = Lines(ended.Err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("export-kredora-cli: outcome: noConnection (exit status 3) after ", 0), 0u)
            << ended.Err;
        EXPECT_EQ(ended.Err.find("export-kredora-cli: step "), std::string::npos) << ended.Err;
    }
    {
        const TSilentServer silent;
        TTestProcessOptions options;
        options.Out = TTestStream::ToFile(Path("stdout.txt"));
        options.Err = TTestStream::ToFile(Path("run.log"));
        TTestProcess process(KREDORA_CLI_PATH, Args(silent.Host(), "/srv/none"), options);
        ASSERT_TRUE(process.WaitFor([&] { return silent.HasWaitingClient(); }));
        process.Signal(SIGTERM);
        const TEnded ended = process.Wait();
        EXPECT_EQ(ended.Status, 143) << ended.Err;
        const std::vector<std::string> lines = Lines(ended.Err);
        ASSERT_EQ(lines.size(), 2u) << ended.Err;
        EXPECT_EQ(lines[0], "export-kredora-cli: the export was interrupted by SIGTERM (signal 15)");
        EXPECT_EQ(lines[1].rfind("export-kredora-cli: outcome: interrupted (exit status 143) after ", 0), 0u)
            << ended.Err;
    }
}

// On a terminal the line is redrawn in place as before: per step a run of "\r TEXT: N / COUNT
// (P%)" that ends with the whole count, a line end between the steps and after the last, and no
// log line.
TEST_F(CliProgress, OnATerminalTheLineIsRedrawnInPlace)
{
    TTerminal terminal;
    const TEnded ended = Run(Args(), TTestStream::ToDescriptor(terminal.FarEnd()));
    const std::string err = terminal.Text();
    ASSERT_EQ(ended.Status, 0) << err;
    const std::vector<TStepLines> steps = ReportSteps();
    const std::pair<const char*, const char*> texts[] = {
        {"deliveries", ExportStrings::Deliveries.Processing},
        {"deliveryCorrections", ExportStrings::DeliveryCorrections.Processing},
        {"sales", ExportStrings::Sales.Processing},
        {"writeOffs", ExportStrings::WriteOffs.Processing},
        {"salesReports", ExportStrings::SalesReports.Processing},
        {"healthFundInvoices", ExportStrings::HealthFundInvoices.Processing},
    };
    // A step without lines draws nothing.
    std::string redraws;
    for (const TStepLines& step : steps) {
        if (step.Lines == 0)
            continue;
        const auto text = std::find_if(std::begin(texts), std::end(texts),
                                       [&](const auto& known) { return step.Step == known.first; });
        ASSERT_NE(text, std::end(texts)) << step.Step;
        const std::string count = std::to_string(step.Lines);
        redraws += "(\\r" + std::string(text->second) + ": [0-9]+ / " + count + " \\([0-9]+%\\))*\\r" +
                   text->second + ": " + count + " / " + count + " \\(100%\\)\\n";
    }
    // The step texts hold no character that a regular expression would take for its own.
    EXPECT_TRUE(std::regex_match(err, std::regex(redraws))) << err;
    EXPECT_EQ(err.find("export-kredora-cli:"), std::string::npos) << err;
}
