// The run report and the checker's report at their edges: names that are not UTF-8, texts that
// hold the separator, a report path that names an import file, answers that cannot be written.
#include "CliExporterFixture.h"
#include "TestProcess.h"
#include "cli/CliOptions.h"

#include <algorithm>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// "Доставки.txt" and "База" in Windows-1251: bytes that are not UTF-8.
const std::string kCp1251Deliveries = "\xC4\xEE\xF1\xF2\xE0\xE2\xEA\xE8.txt";
const std::string kCp1251Folder = "\xC1\xE0\xE7\xE0";
const char* const kSaleLine = "3|101|05.03.2024|123|Name|BG1|7|Art|pcs|1.500|2.25|3.38|2|0|5|remark\r\n";

QJsonObject ReadJson(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return QJsonDocument::fromJson(QByteArray::fromStdString(content.str())).object();
}

std::string PercentDecoded(const QString& text)
{
    return QByteArray::fromPercentEncoding(text.toUtf8()).toStdString();
}

std::string Sha256(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

std::string Totals(const QJsonObject& report)
{
    return QJsonDocument(report["steps"].toArray()).toJson(QJsonDocument::Compact).toStdString();
}

// The real program file with its standard output on /dev/full.
int RunProgramIntoFullDevice(const std::string& arguments)
{
    const int status = std::system((std::string(EXPORT_KREDORA_CLI) + " " + arguments + " >/dev/full 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(CliExporter, ReportKeepsNamesThatAreNotUtf8Recoverable)
{
    const std::string deliveries = File(kCp1251Deliveries);
    const auto run = Run({"--period", "2026-10", "--deliveries-file", deliveries, "--report", File("r.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const QJsonObject entry = ReadJson(File("r.json"))["files"].toArray()[0].toObject();
    EXPECT_TRUE(entry["pathPercentEncoded"].toBool());
    EXPECT_EQ(PercentDecoded(entry["path"].toString()), deliveries);
    EXPECT_FALSE(entry.contains("error")) << entry["error"].toString().toStdString();
    const std::string content = Read(deliveries);
    EXPECT_EQ(entry["bytes"].toInteger(), static_cast<qint64>(content.size()));
    EXPECT_EQ(entry["sha256"].toString().toStdString(), Sha256(content));
    // a UTF-8 name stays as it is, without the mark
    const QJsonObject sales = ReadJson(File("r.json"))["files"].toArray()[1].toObject();
    EXPECT_EQ(sales["path"].toString().toStdString(), File("Import_Sales.txt"));
    EXPECT_FALSE(sales.contains("pathPercentEncoded"));

    // the database location, here of a run that could not connect
    const auto unconnected = Run({"--period", "2026-10", "--host", "localhost", "--database-folder",
                                  File(kCp1251Folder + "%20"), "--report", File("r.json")});
    EXPECT_EQ(unconnected.ExitCode, 3);
    const QJsonObject report = ReadJson(File("r.json"));
    EXPECT_TRUE(report["databasePercentEncoded"].toBool());
    EXPECT_EQ(PercentDecoded(report["database"].toString()), "127.0.0.1:" + File(kCp1251Folder + "%20") + "/Medikon2.gdb");
}

// A connection that fails keeps the program's message as the error and puts the server's or the
// system's reason beside it; a run that connected has none.
TEST_F(CliExporter, ReportGivesTheReasonOfAFailedConnection)
{
    const struct {
        const char* Name;
        std::string Host;
        std::string Folder;
        const char* Reason;  // a part of the server's or the system's text
    } cases[] = {
        {"nobody listens", "127.0.0.1/1", m_database->Folder(), "Failed to establish a connection"},
        {"no database there", "localhost", File("nowhere"), "nowhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto run = Run({"--period", "2026-10", "--host", c.Host, "--database-folder", c.Folder, "--report",
                              File("r.json")});
        EXPECT_EQ(run.ExitCode, 3);
        // standard error names the database tried and the reason too, on one line each
        // (this computer's name is given as the address the connection used)
        const std::string host = c.Host == "localhost" ? "127.0.0.1" : c.Host;
        EXPECT_TRUE(run.Err.starts_with("Грешка при свързване с базата данни!\nБаза данни: " + host + ":" + c.Folder +
                                        "/Medikon2.gdb\nПричина: "))
            << run.Err;
        EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 3) << run.Err;
        const QJsonObject report = ReadJson(File("r.json"));
        EXPECT_EQ(report["error"].toString(), QString::fromUtf8("Грешка при свързване с базата данни!"));
        EXPECT_TRUE(report["reason"].toString().contains(QString::fromUtf8(c.Reason))) << report["reason"].toString().toStdString();
    }
    ASSERT_EQ(Run({"--period", "2026-10", "--report", File("r.json")}).ExitCode, 0);
    EXPECT_TRUE(ReadJson(File("r.json"))["reason"].isNull());
}

// An error that quotes a Windows-1251 file name keeps its bytes recoverable, as the paths do.
TEST_F(CliExporter, ReportKeepsAnErrorThatIsNotUtf8Recoverable)
{
    const std::string store = File(kCp1251Folder);  // a settings store in a Windows-1251 folder, with a broken line
    std::filesystem::create_directory(store);
    std::ofstream(store + "/HKEY_LOCAL_MACHINE.reg", std::ios::binary) << "Windows Registry Editor Version 5.00\nbroken\n";
    const auto run = RunWithStore({"--period", "2026-10", "--report", File("r.json")}, store);
    ASSERT_EQ(run.ExitCode, 3) << run.Err;
    ASSERT_NE(run.Err.find(store), std::string::npos) << run.Err;
    const QJsonObject report = ReadJson(File("r.json"));
    EXPECT_TRUE(report["errorPercentEncoded"].toBool());
    EXPECT_EQ(PercentDecoded(report["error"].toString()) + "\n", run.Err);
    EXPECT_EQ(report["error"].toString().indexOf(QChar(0xFFFD)), -1);
    // a UTF-8 error stays as it is, without the mark
    const auto plain = Run({"--period", "2026-10", "--operations", "deliveries", "--deliveries-file",
                            File("no-folder/d.txt"), "--report", File("r.json")});
    ASSERT_EQ(plain.ExitCode, 1) << plain.Err;
    const QJsonObject plainReport = ReadJson(File("r.json"));
    EXPECT_EQ(plainReport["error"].toString().toStdString() + "\n", plain.Err);
    EXPECT_FALSE(plainReport.contains("errorPercentEncoded"));
}

TEST_F(CliExporter, CheckReportKeepsNamesThatAreNotUtf8Recoverable)
{
    const std::string path = File(kCp1251Deliveries);
    std::ofstream(path, std::ios::binary) << kSaleLine;
    const auto run = RunCliCommand({"--check", path, "--report", File("c.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const QJsonObject entry = ReadJson(File("c.json"))["files"].toArray()[0].toObject();
    EXPECT_TRUE(entry["pathPercentEncoded"].toBool());
    EXPECT_EQ(PercentDecoded(entry["path"].toString()), path);
    EXPECT_TRUE(entry["valid"].toBool());
}

// Two texts of one sale hold "|" (the invoice number and the remark): the report sums the same
// amounts as when they do not.
TEST_F(CliExporter, ReportTotalsStayInTheirColumnsWhenTextsHoldTheSeparator)
{
    m_database->Execute("UPDATE SALE SET INVOICE_NO = 'F-0000000126' WHERE ID = 4;");
    const std::vector<std::string> args = {"--period", "2026-09", "--operations", "sales", "--report", File("r.json")};
    ASSERT_EQ(Run(args).ExitCode, 0);
    const std::string plain = Totals(ReadJson(File("r.json")));

    m_database->Execute("UPDATE SALE SET INVOICE_NO = 'F|0000000126' WHERE ID = 4;");
    ASSERT_EQ(Run(args).ExitCode, 0);
    ASSERT_NE(Read(File("Import_Sales.txt")).find("F|0000000126"), std::string::npos);
    EXPECT_EQ(Totals(ReadJson(File("r.json"))), plain);
    EXPECT_NE(plain.find("\"value\""), std::string::npos) << plain;
}

// The report replaces its file as a whole: naming an import file of the run, however it is
// spelled, is an argument error that leaves every file as it was.
TEST_F(CliExporter, AReportOverAnImportFileIsAnArgumentError)
{
    const std::vector<std::string> period = {"--period", "2026-10"};
    ASSERT_EQ(Run(period).ExitCode, 0);
    const std::string deliveries = Read(File("Import_Deliveries.txt"));
    const std::string sales = Read(File("Import_Sales.txt"));
    std::filesystem::create_symlink(File("Import_Deliveries.txt"), File("link.txt"));
    std::filesystem::create_hard_link(File("Import_Sales.txt"), File("hard.txt"));
    std::filesystem::create_directory(File("sub"));
    std::filesystem::create_symlink("new.txt", File("dangling.txt"));

    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"the stored deliveries file", {"--report", File("Import_Deliveries.txt")}},
        {"the stored sales file through \"..\"", {"--report", File("sub/../Import_Sales.txt")}},
        {"a symbolic link to the deliveries file", {"--report", File("link.txt")}},
        {"a hard link to the sales file", {"--report", File("hard.txt")}},
        {"the given sales file", {"--sales-file", File("hard.txt"), "--report", File("hard.txt")}},
        {"a given file that does not exist yet", {"--deliveries-file", File("new.txt"), "--report", File("sub/../new.txt")}},
        {"a link to a file that does not exist yet, the report its target", {"--deliveries-file", File("dangling.txt"),
                                                                             "--report", File("new.txt")}},
        {"the report a link to a file that does not exist yet", {"--sales-file", File("new.txt"), "--report",
                                                                 File("dangling.txt")}},
        {"a file of one side that does not exist yet", {"--operations", "sales", "--sales-file", File("new.txt"),
                                                        "--report", File("./new.txt")}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = period;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = Run(args);
        EXPECT_EQ(run.ExitCode, 2) << c.what;
        EXPECT_NE(run.Err.find("--report"), std::string::npos) << c.what << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << c.what;
        EXPECT_EQ(Read(File("Import_Deliveries.txt")), deliveries) << c.what;
        EXPECT_EQ(Read(File("Import_Sales.txt")), sales) << c.what;
        EXPECT_FALSE(std::filesystem::exists(File("new.txt"))) << c.what;
    }
    // --check likewise, for the files it checks
    const auto check = RunCliCommand({"--check", File("Import_Sales.txt"), "--report", File("hard.txt")});
    EXPECT_EQ(check.ExitCode, 2);
    EXPECT_NE(check.Err.find("--report"), std::string::npos) << check.Err;
    EXPECT_EQ(Read(File("Import_Sales.txt")), sales);
    // a report beside the files is fine
    EXPECT_EQ(Run({"--period", "2026-10", "--report", File("r.json")}).ExitCode, 0);
}

// The report replaces its file as a whole: naming the run's database (on this computer) or the
// settings store, however it is spelled, is an argument error that leaves the file as it was.
TEST_F(CliExporter, AReportOverTheDatabaseOrTheSettingsIsAnArgumentError)
{
    const std::string database = m_database->Folder() + "/Medikon2.gdb";
    const std::string settings = Registry() + "/HKEY_LOCAL_MACHINE.reg";
    ASSERT_TRUE(std::filesystem::exists(database));
    ASSERT_TRUE(std::filesystem::exists(settings));
    std::filesystem::create_symlink(database, File("db-link"));
    // The server writes to the database as it runs: the file itself must stay, not its bytes.
    const auto inode = [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const auto databaseInode = inode(database);
    const std::string settingsBefore = Read(settings);
    const struct {
        const char* what;
        std::string report;
    } cases[] = {
        {"the database file", database},
        {"the database file through \"..\"", m_database->Folder() + "/../" +
                                                 std::filesystem::path(m_database->Folder()).filename().string() +
                                                 "/Medikon2.gdb"},
        {"a link to the database file", File("db-link")},
        {"the settings file", settings},
    };
    for (const auto& c : cases) {
        const auto run = Run({"--period", "2026-10", "--report", c.report});
        EXPECT_EQ(run.ExitCode, 2) << c.what << ": " << run.Err;
        EXPECT_NE(run.Err.find("--report"), std::string::npos) << c.what << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << c.what;
        EXPECT_EQ(inode(database), databaseInode) << c.what;
        EXPECT_NE(Read(database).rfind("{", 0), 0u) << c.what;
        EXPECT_EQ(Read(settings), settingsBefore) << c.what;
    }
    EXPECT_EQ(Run({"--period", "2026-10", "--report", File("r.json")}).ExitCode, 0);
}

// One file as both import files: the sales would replace the deliveries. However it is spelled,
// an argument error that writes nothing.
TEST_F(CliExporter, OneFileAsBothImportFilesIsAnArgumentError)
{
    ASSERT_EQ(Run({"--period", "2026-10"}).ExitCode, 0);
    const std::string deliveries = Read(File("Import_Deliveries.txt"));
    std::filesystem::create_symlink(File("Import_Deliveries.txt"), File("link.txt"));
    std::filesystem::create_directory(File("sub"));
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"the stored deliveries file as the sales file", {"--sales-file", File("Import_Deliveries.txt")}},
        {"a link to it", {"--sales-file", File("link.txt")}},
        {"a new file twice", {"--deliveries-file", File("new.txt"), "--sales-file", File("sub/../new.txt")}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--period", "2026-10", "--report", File("r.json")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = Run(args);
        EXPECT_EQ(run.ExitCode, 2) << c.what;
        EXPECT_NE(run.Err.find("the same file"), std::string::npos) << c.what << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << c.what;
        EXPECT_EQ(Read(File("Import_Deliveries.txt")), deliveries) << c.what;
        EXPECT_FALSE(std::filesystem::exists(File("new.txt"))) << c.what;
    }
    // one side alone may name any file
    EXPECT_EQ(Run({"--period", "2026-10", "--operations", "sales", "--sales-file", File("Import_Deliveries.txt")}).ExitCode, 0);
}

TEST(CliPeriod, AMonthThatHasNotBegunIsAnArgumentError)
{
    const TDateTime today = EncodeDate(2026, 12, 15);
    for (const char* month : {"2099-01", "2027-01"}) {
        try {
            ParseCliOptions({"--period", month}, today);
            ADD_FAILURE() << month;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), std::string("--period: ") + month + " has not begun yet");
        }
    }
    EXPECT_EQ(ParseCliOptions({"--period", "2026-12"}, today).EndDate, today);
    EXPECT_EQ(ParseCliOptions({"--period", "this-month"}, today).StartDate, EncodeDate(2026, 12, 1));
    const auto run = RunCliCommand({"--period", "2099-01"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err.rfind("export-kredora-cli: --period: 2099-01 has not begun yet\n", 0), 0u) << run.Err;
}

// A reader that closed the pipe (`--help | head -1`) took what it wanted: the answer ends quietly.
TEST(CliAnswers, AClosedPipeEndsTheAnswerQuietly)
{
    for (const char* argument : {"--version", "--help", "-h"}) {
        SCOPED_TRACE(argument);
        char errName[] = "/tmp/kredora-answer-XXXXXX";
        const int errFile = ::mkstemp(errName);
        ASSERT_GE(errFile, 0);
        ::close(errFile);
        TTestProcessOptions options;
        options.In = {TTestStream::Inherit, "", -1};
        options.Out = {TTestStream::ClosedPipe, "", -1};  // no reader from the start
        options.Err = TTestStream::ToFile(errName);
        TTestProcess answer(EXPORT_KREDORA_CLI, {argument}, options);
        ASSERT_TRUE(answer.Started());
        const TTestProcessEnd ended = answer.Wait();
        ::unlink(errName);
        ASSERT_TRUE(ended.Exited) << "ended by signal " << -ended.Status;
        EXPECT_EQ(ended.Status, 0);
        EXPECT_EQ(ended.Err, "") << "something was written to standard error";
    }
}

// What the user typed is echoed with its bytes that are not printable UTF-8 escaped, as the
// checker quotes field values; Cyrillic stays as it is.
TEST(CliAnswers, BytesThatAreNotPrintableUtf8AreEscaped)
{
    const struct {
        std::vector<std::string> Args;
        std::string Err;
    } cases[] = {
        {{"--period", "\xC0\x1B[2J"}, "export-kredora-cli: --period: expected YYYY-MM, last-month or this-month, got "
                                        "'\\xC0\\x1B[2J'\n"},
        {{"--operations", "продажби"}, "export-kredora-cli: --operations: expected all, deliveries or sales, got "
                                       "'продажби'\n"},
        {{"--check", "/tmp/none-\xFF\x07"}, "export-kredora-cli: cannot read /tmp/none-\\xFF\\x07: No such file or "
                                           "directory\n"},
    };
    for (const auto& c : cases) {
        const auto run = RunCliCommand(c.Args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err.substr(0, c.Err.size()), c.Err);
    }
}

TEST(CliAnswers, AnAnswerThatCannotBeWrittenEndsWithStatusOne)
{
    for (const char* arguments : {"--version", "--help", "-h"})
        EXPECT_EQ(RunProgramIntoFullDevice(arguments), 1) << arguments;
    const auto help = RunCliCommand({"-h"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("-h, --help"), std::string::npos);
}
