/*
 * Checks import files through the command line and compares the exit status, the printed summary
 * and the JSON report with what is expected. The fixture makes a folder before each test and
 * removes it afterwards; the tests fill it from one good and one bad sales line and pass the paths
 * to the command's entry inside the test process. The test that cuts a file short starts the real
 * program instead, so that a signal would end that child and not the tests. Status 0 stands for
 * valid files, 1 for bad lines and 2 for arguments, files or reports that fail.
 */
#include "CliRun.h"
#include "TestProcess.h"
#include "cli/CliCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace {

// The amounts are easy to add up by hand: 1.500 times 2.25 is 3.375, given as 3.38. The line
// carries its own CR LF, since one ending in LF alone is reported as bad.
const char* const kSale = "3|101|05.03.2024|123|Name|BG1|7|Art|pcs|1.500|2.25|3.38|2|0|5|remark\r\n";
// The impossible date is the one fault reported for this line; the empty last field raises none.
const char* const kBadDate = "3|102|31.02.2026|123|Name|BG1|7|Art|pcs|1.000|2.25|2.25|1|0|5|\r\n";

class CliCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the X's, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kredora-check-XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = m_folder + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the content is in
        // the file before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    // Through the program's own entry, as main() calls it.
    static TRunResult Run(std::vector<std::string> args) { return RunCliCommand(std::move(args)); }

    std::string m_folder;
};

} // namespace

TEST_F(CliCheck, PrintsTheSummaryOfEachFile)
{
    const std::string good = Write("good.txt", std::string(kSale) + kSale);
    // Three lines, two of them bad. All three count under document type 3, and the line with the
    // bad date still enters the totals: 1.500 + 1.000 = 2.500 and 3.38 + 2.25 = 5.63. The cut line
    // has no amounts to add.
    const std::string bad = Write("bad.txt", std::string(kSale) + kBadDate + "3|103\n");
    const TRunResult result = Run({"--check", good, bad});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out,
        good + ": valid\n"
        "  file kind: sales\n"
        "  lines: 2\n"
        "  lines per document type:\n"
        "     3             2\n"
        "  control totals:\n"
        "    quantity                               3.000\n"
        "    price                                   4.50\n"
        "    value                                   6.76\n"
        "  bad lines: 0\n"
        "\n" +
        bad + ": INVALID, 2 bad lines\n"
        "  file kind: sales\n"
        "  lines: 3\n"
        "  lines per document type:\n"
        "     3             3\n"
        "  control totals:\n"
        "    quantity                               2.500\n"
        "    price                                   4.50\n"
        "    value                                   5.63\n"
        "  bad lines: 2\n"
        "    line 2, field 3 (document date): \"31.02.2026\": there is no day 31 in that month\n"
        "    line 3: the line ends with LF without CR\n"
        "\n"
        "2 files checked: 1 valid, 1 invalid\n");
    EXPECT_EQ(Run({"--check", good}).ExitCode, 0);
}

TEST_F(CliCheck, WritesTheReportAsJsonInPlace)
{
    const std::string good = Write("good.txt", kSale);
    const std::string bad = Write("bad.txt", std::string(kSale) + kBadDate);
    const std::string report = m_folder + "/report.json";
    // The report's path is already taken, so the run has to replace a file. The folder must then
    // hold good.txt, bad.txt and report.json, which is the 3 counted at the end.
    Write("report.json", "old report");
    const TRunResult result = Run({"--check", good, bad, "--report", report});
    EXPECT_EQ(result.ExitCode, 1);

    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(Read(report))).object();
    EXPECT_FALSE(root["valid"].toBool());
    const QJsonArray files = root["files"].toArray();
    ASSERT_EQ(files.size(), 2);
    // Entries follow the order of the arguments, so index 1 is the file with the bad date.
    const QJsonObject second = files[1].toObject();
    EXPECT_EQ(second["path"].toString().toStdString(), bad);
    EXPECT_EQ(second["kind"].toString(), "sales");
    EXPECT_EQ(second["lines"].toInt(), 2);
    EXPECT_EQ(second["badLines"].toInt(), 1);
    EXPECT_EQ(second["documentTypes"].toArray()[0].toObject()["documentType"].toInt(), 3);
    EXPECT_EQ(second["documentTypes"].toArray()[0].toObject()["lines"].toInt(), 2);
    const QJsonObject quantity = second["totals"].toArray()[0].toObject();
    EXPECT_EQ(quantity["column"].toString(), "quantity");
    EXPECT_EQ(quantity["sum"].toString(), "2.500");  // totals are strings: exact decimals
    const QJsonObject problem = second["problems"].toArray()[0].toObject();
    EXPECT_EQ(problem["line"].toInt(), 2);
    EXPECT_EQ(problem["field"].toInt(), 3);
    EXPECT_EQ(problem["fieldName"].toString(), "document date");
    EXPECT_TRUE(files[0].toObject()["valid"].toBool());
    // the old report was replaced as a whole, no temporary file is left
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 3);
}

TEST_F(CliCheck, ExitCodeTwoForArgumentsFilesAndReportsThatFail)
{
    const std::string good = Write("good.txt", kSale);
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // Each case has one fault in its arguments, and the usage expected after the message is the
    // same for all four. Standard output must stay empty: nothing is checked once the arguments
    // are refused.
    const Case cases[] = {
        {{"--check"}, "export-kredora-cli: --check: at least one file path is expected\n"},
        {{"--check", good, "--report"}, "export-kredora-cli: --report: a file path is expected\n"},
        {{"--check", good, "--from", "01.10.2026"}, "export-kredora-cli: --check does not take --from\n"},
        {{"--check", good, "--report", m_folder + "/a.json", "--report", m_folder + "/b.json"},
            "export-kredora-cli: --report given twice\n"},
    };
    for (const Case& c : cases) {
        const TRunResult result = Run(c.args);
        EXPECT_EQ(result.ExitCode, 2) << c.err;
        EXPECT_EQ(result.Err, std::string(c.err) + "Usage: export-kredora-cli --check FILE... [--report PATH]\n"
                                                   "Run 'export-kredora-cli help check' for its options, "
                                                   "'export-kredora-cli help' for the other commands.\n");
        EXPECT_EQ(result.Out, "");
    }

    // an unreadable file: the others are still checked and the report still written
    const TRunResult missing = Run({"--check", m_folder + "/none.txt", good, "--report", m_folder + "/r.json"});
    // The unreadable file decides the status: 2, although the other file is valid.
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_EQ(missing.Err, "export-kredora-cli: cannot read " + m_folder + "/none.txt: No such file or directory\n");
    EXPECT_NE(missing.Out.find(good + ": valid\n"), std::string::npos);
    EXPECT_NE(missing.Out.find("2 files checked: 1 valid, 0 invalid, 1 unreadable\n"), std::string::npos);
    const QJsonObject first = QJsonDocument::fromJson(QByteArray::fromStdString(Read(m_folder + "/r.json")))
                                  .object()["files"].toArray()[0].toObject();
    EXPECT_FALSE(first["readable"].toBool());
    EXPECT_EQ(first["error"].toString(), "No such file or directory");

    EXPECT_EQ(Run({"--check", m_folder}).ExitCode, 2);  // a folder
    // The file itself is valid, so the 2 comes from the report, whose folder does not exist.
    const TRunResult noReport = Run({"--check", good, "--report", m_folder + "/no-folder/r.json"});
    EXPECT_EQ(noReport.ExitCode, 2);
    EXPECT_EQ(noReport.Err, "export-kredora-cli: cannot write the report " + m_folder + "/no-folder/r.json\n");
}

namespace {

// Whether the process `pid` has `path` open or mapped.
bool ProcessHolds(pid_t pid, const std::string& path)
{
    // The error code keeps a process that is already gone from throwing when its folder is opened;
    // the loop then has nothing to visit.
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            return true;
    // A file that was mapped and then closed is no longer under fd but still stands in maps, where
    // the path ends the line. Hence the comparison with the end of each line.
    std::ifstream maps(proc + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

} // namespace

// A file cut short while the program checks it ends the check with a message and status 2 (or,
// when the cut comes too late to matter, with the verdict on what was read): never with a fault.
TEST_F(CliCheck, AFileCutShortWhileItIsCheckedIsNamedNotAFault)
{
    std::string sales;
    // The line is 70 bytes long, so this stops at 599187 lines, just over 40 MiB: enough work for
    // the cut to have a chance of landing in the middle of the check.
    while (sales.size() < (std::size_t{40} << 20))
        sales += kSale;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string path = Write("sales.txt", sales);
        const std::string errFile = m_folder + "/err.txt";
        TTestProcessOptions options;
        options.Err = TTestStream::ToFile(errFile);
        TTestProcess check(EXPORT_KREDORA_CLI, {"--check", path}, options);
        ASSERT_TRUE(check.Started());
        // Cutting before the program has the file would merely give it an empty one. The result is
        // not tested, because a check that ends early is covered by the status 0 accepted below.
        check.WaitFor([&] { return ProcessHolds(check.Pid(), path); }, std::chrono::seconds(30));
        // Touching a mapped page beyond the new end of a file raises SIGBUS, the signal that the
        // next assertion would show.
        EXPECT_EQ(::truncate(path.c_str(), 0), 0);
        const TTestProcessEnd ended = check.Wait();
        ASSERT_TRUE(ended.Exited) << "ended by signal " << -ended.Status;
        if (ended.Status == 2)
            EXPECT_EQ(ended.Err, "export-kredora-cli: cannot read " + path + ": the file changed while it was read\n");
        else
            EXPECT_EQ(ended.Status, 0) << ended.Err;
    }
}

// Devices that never end or are no text are refused at once, with the reason and status 2.
TEST_F(CliCheck, ADeviceIsRefusedWithItsReason)
{
    for (const char* device : {"/dev/zero", "/dev/urandom"}) {
        const TRunResult result = Run({"--check", device});
        EXPECT_EQ(result.ExitCode, 2) << device;
        EXPECT_EQ(result.Err, "export-kredora-cli: cannot read " + std::string(device) +
                                  ": not a regular file, a pipe or a terminal\n");
    }
}
