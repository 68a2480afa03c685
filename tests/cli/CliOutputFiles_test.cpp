// Every file the real export-kredora-cli writes is whole and only where it belongs: a signal or
// a failure at any moment leaves each import file either as it was or complete, a run holds its
// files until its end, the files the run reads are never outputs, and what is not a regular file
// is written in place.
#include "CliExporterFixture.h"
#include "ExporterProcess.h"
#include "NewContentFile.h"
#include "TestDatabase.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>

namespace {

const char* const kSuccessLine = "Процесът зашърши успешно!";
const char* const kEarlierDeliveries = "earlier deliveries\r\n";
const char* const kEarlierSales = "earlier sales\r\n";

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in a folder that a run left beside its files (temporary files start with ".").
std::vector<std::string> HiddenNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string()[0] == '.')
            names.push_back(entry.path().filename().string());
    return names;
}

// Stops the child and waits until it is stopped: what the test then sees is where it stands.
void Stop(pid_t pid)
{
    ::kill(pid, SIGSTOP);
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED);
}

// Stops the child each time it is looked at, until `reached` holds while it is stopped (it is
// left stopped then); false when it ended first.
bool StopWhen(TExporterProcess& process, const std::function<bool()>& reached)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < giveUp) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(process.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid != 0)
            return false;
        Stop(process.Pid());
        if (reached())
            return true;
        ::kill(process.Pid(), SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::string Sha256(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// A year of generated data: long enough that each side takes a while.
class CliOutputFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_database = TestDatabase::Create().release();
        s_database->Execute(ReadWhole(std::string(KREDORA_DB_DIR) + "/generate.sql"));
        s_database->Execute("EXECUTE PROCEDURE SP_GENERATE_DATA(8000, 2000, 2025);");
    }
    static void TearDownTestSuite()
    {
        delete s_database;
        s_database = nullptr;
    }
    void SetUp() override
    {
        char pattern[] = "/tmp/kredora-cli-output-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        SetRegistryFolder(Registry());
        TRegIniFile options(TRootKey::HKEY_LOCAL_MACHINE, kToolOptions);
        options.WriteString("", "DatabaseHostName", "localhost");
        options.WriteString("", "DatabaseFolder", s_database->Folder());
        options.WriteString("", "DeliveriesExportFileName", Deliveries());
        options.WriteString("", "SalesExportFileName", Sales());
        SetRegistryFolder("");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Registry() const { return m_folder + "/registry"; }
    std::string Deliveries() const { return m_folder + "/Import_Deliveries.txt"; }
    std::string Sales() const { return m_folder + "/Import_Sales.txt"; }
    std::string File(const std::string& name) const { return m_folder + "/" + name; }

    void WriteEarlierFiles() const
    {
        std::ofstream(Deliveries(), std::ios::binary) << kEarlierDeliveries;
        std::ofstream(Sales(), std::ios::binary) << kEarlierSales;
    }
    // The year 2025, or the period that `extra` gives.
    std::unique_ptr<TExporterProcess> Start(std::vector<std::string> extra = {}, const TSpawnOptions& options = {})
    {
        std::vector<std::string> args = {"--registry", Registry()};
        if (std::find(extra.begin(), extra.end(), "--from") == extra.end())
            args.insert(args.end(), {"--from", "01.01.2025", "--to", "31.12.2025"});
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<TExporterProcess>(args, File("stdout.txt"), options);
    }
    // The files of a whole run, once per suite.
    void TakeWholeFiles()
    {
        if (!s_wholeDeliveries.empty())
            return;
        const TEnded whole = Start()->Wait();
        ASSERT_EQ(whole.Status, 0) << whole.Err;
        s_wholeDeliveries = ReadWhole(Deliveries());
        s_wholeSales = ReadWhole(Sales());
        ASSERT_FALSE(s_wholeDeliveries.empty());
        ASSERT_FALSE(s_wholeSales.empty());
    }

    static TestDatabase* s_database;
    static std::string s_wholeDeliveries;
    static std::string s_wholeSales;
    std::string m_folder;
};

TestDatabase* CliOutputFiles::s_database = nullptr;
std::string CliOutputFiles::s_wholeDeliveries;
std::string CliOutputFiles::s_wholeSales;

enum class TExpected { Earlier, Whole, Missing };

} // namespace

// At every moment of a long export a signal leaves each import file as it was or complete (never
// empty, never half written), removes what the run created, and ends with 128 + n.
TEST_F(CliOutputFiles, ASignalAtAnyMomentLeavesEachFileAsItWasOrWhole)
{
    TakeWholeFiles();
    const std::string deliveries = Deliveries();
    const std::string sales = Sales();
    const auto deliveriesInPlace = [deliveries] { return ReadWhole(deliveries) != kEarlierDeliveries; };
    struct TMoment {
        const char* Name;
        int Signal;
        bool EarlierFiles;  // false: the files do not exist before the run
        bool PendingBeforeMain;
        std::function<bool()> Reached;  // looked at while the run is stopped
        TExpected DeliveriesAfter;
        TExpected SalesAfter;
    };
    const std::vector<TMoment> moments = {
        {"before the first line", SIGTERM, true, true, nullptr, TExpected::Earlier, TExpected::Earlier},
        // from the deliveries query to the last correction line
        {"in the deliveries side", SIGHUP, true, false, [deliveries] { return NewContentSize(deliveries).has_value(); },
         TExpected::Earlier, TExpected::Earlier},
        {"in the deliveries side of new files", SIGTERM, false, false,
         [deliveries] { return NewContentSize(deliveries).has_value(); }, TExpected::Missing, TExpected::Missing},
        {"between the two renames", SIGINT, true, false,
         [sales, deliveriesInPlace] { return deliveriesInPlace() && NewContentSize(sales).value_or(1) == 0; },
         TExpected::Whole, TExpected::Earlier},
        {"writing the sales", SIGTERM, true, false,
         [sales, deliveriesInPlace] { return deliveriesInPlace() && NewContentSize(sales).value_or(0) > 0; },
         TExpected::Whole, TExpected::Earlier},
        {"writing new sales", SIGHUP, false, false, [sales] { return NewContentSize(sales).value_or(0) > 0; },
         TExpected::Whole, TExpected::Missing},
    };
    const auto expect = [](const std::string& path, TExpected expected, const char* earlier, const std::string& whole) {
        switch (expected) {
        case TExpected::Earlier: EXPECT_TRUE(ReadWhole(path) == earlier) << path << " is not the earlier file"; break;
        case TExpected::Whole: EXPECT_TRUE(ReadWhole(path) == whole) << path << " is not the whole new file"; break;
        case TExpected::Missing: EXPECT_FALSE(std::filesystem::exists(path)) << path; break;
        }
    };
    for (const TMoment& moment : moments) {
        SCOPED_TRACE(moment.Name);
        std::filesystem::remove(deliveries);
        std::filesystem::remove(sales);
        if (moment.EarlierFiles)
            WriteEarlierFiles();
        const auto process = Start({}, {moment.PendingBeforeMain, {}, false});
        if (moment.Reached) {
            ASSERT_TRUE(StopWhen(*process, moment.Reached)) << "the run ended before the moment";
        }
        process->Signal(moment.Signal);
        ::kill(process->Pid(), SIGCONT);
        const TEnded ended = process->Wait();
        EXPECT_TRUE(ended.Exited);
        EXPECT_EQ(ended.Status, 128 + moment.Signal) << ended.Err;
        EXPECT_EQ(ended.Out, "");
        expect(deliveries, moment.DeliveriesAfter, kEarlierDeliveries, s_wholeDeliveries);
        expect(sales, moment.SalesAfter, kEarlierSales, s_wholeSales);
        EXPECT_EQ(HiddenNames(m_folder), std::vector<std::string>{}) << "a temporary file is left";
    }
}

// A run holds both its files until it ends: a second run into the deliveries file that the first
// has already put in place is refused while the first writes its sales, and the first run's
// report tells the files it wrote.
TEST_F(CliOutputFiles, ARunHoldsItsFilesUntilItsEnd)
{
    TakeWholeFiles();
    WriteEarlierFiles();
    const std::string sales = Sales();
    const std::string report = File("first.json");
    const auto first = Start({"--report", report});
    ASSERT_TRUE(StopWhen(*first, [sales] { return NewContentSize(sales).value_or(0) > 0; }));
    EXPECT_EQ(ReadWhole(Deliveries()), s_wholeDeliveries);

    struct stat folderBefore {};
    ASSERT_EQ(::stat(m_folder.c_str(), &folderBefore), 0);
    const TEnded second = Start({"--operations", "deliveries", "--from", "01.02.2025", "--to", "28.02.2025"})->Wait();
    struct stat folderAfter {};
    ASSERT_EQ(::stat(m_folder.c_str(), &folderAfter), 0);
    EXPECT_EQ(folderAfter.st_mtim.tv_nsec, folderBefore.st_mtim.tv_nsec) << "the refused run changed the folder";
    EXPECT_EQ(folderAfter.st_mtim.tv_sec, folderBefore.st_mtim.tv_sec);
    EXPECT_EQ(second.Status, 1);
    EXPECT_EQ(second.Err, "Възникна грешка по време на процеса!\nAnother export is writing the file " + Deliveries() + "\n");
    EXPECT_EQ(ReadWhole(Deliveries()), s_wholeDeliveries);

    ::kill(first->Pid(), SIGCONT);
    const TEnded ended = first->Wait();
    ASSERT_EQ(ended.Status, 0) << ended.Err;
    EXPECT_EQ(ReadWhole(Sales()), s_wholeSales);
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(ReadWhole(report))).object();
    const QJsonArray files = document["files"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toObject()["sha256"].toString().toStdString(), Sha256(s_wholeDeliveries));
    EXPECT_EQ(files[1].toObject()["sha256"].toString().toStdString(), Sha256(s_wholeSales));
}

// An import file that is a FIFO nobody reads holds the run in its wait; a signal ends it at once,
// with the report the run promised.
TEST_F(CliOutputFiles, ASignalEndsAWaitForTheReaderOfAFifo)
{
    WriteEarlierFiles();
    const std::string fifo = File("deliveries.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string report = File("report.json");
    const auto process = Start({"--deliveries-file", fifo, "--report", report});
    // The run holds the sales file before it opens the FIFO; the FIFO keeps it from going on.
    const std::string sales = Sales();
    ASSERT_TRUE(process->WaitFor([sales] {
        const int fd = ::open(sales.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool held = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        if (fd >= 0)
            ::close(fd);
        return held;
    })) << "the run ended before it held its files";
    process->Signal(SIGTERM);
    const TEnded ended = process->Wait(std::chrono::seconds(30));
    EXPECT_TRUE(ended.Exited);
    EXPECT_EQ(ended.Status, 143) << ended.Err;
    EXPECT_EQ(ReadWhole(Sales()), kEarlierSales);
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    const std::string text = ReadWhole(report);
    EXPECT_NE(text.find("\"outcome\": \"interrupted\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"exitStatus\": 143"), std::string::npos) << text;
}

// The report goes to a FIFO, written in place: once the run has told its verdict, a signal while
// the report waits for its reader changes nothing of it. Standard output, the exit status and
// the report agree.
TEST_F(CliOutputFiles, TheReportTellsTheVerdictThatStandardOutputAndTheStatusTell)
{
    const std::string fifo = File("report.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = File("stdout.txt");
    for (const bool signalled : {true, false}) {
        SCOPED_TRACE(signalled ? "a signal while the report waits" : "a reader");
        const auto process = Start({"--from", "01.01.2025", "--to", "31.01.2025", "--report", fifo});
        ASSERT_TRUE(process->WaitFor([out] { return ReadWhole(out).find(kSuccessLine) != std::string::npos; }))
            << "the run ended before its verdict";
        std::string report;
        if (signalled) {
            process->Signal(SIGTERM);
        } else {
            report = ReadWhole(fifo);
        }
        const TEnded ended = process->Wait(std::chrono::seconds(30));
        EXPECT_TRUE(ended.Exited);
        EXPECT_EQ(ended.Status, 0) << ended.Err;
        EXPECT_NE(ended.Out.find(kSuccessLine), std::string::npos);
        EXPECT_EQ(ended.Err.find("interrupted"), std::string::npos) << ended.Err;
        if (!signalled) {
            EXPECT_NE(report.find("\"outcome\": \"success\""), std::string::npos) << report;
            EXPECT_NE(report.find("\"exitStatus\": 0"), std::string::npos) << report;
        }
        struct stat info {};
        ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
}

// The files a run reads are no outputs: an import file or a report that names the database, a
// settings file, a folder or another output of the run is refused before anything is written.
TEST_F(CliExporter, OutputsThatNameTheFilesOfTheRunAreRefusedBeforeAnythingIsWritten)
{
    // The program file itself, with the fixture's store.
    const auto RunProgram = [this](std::vector<std::string> args) {
        args.push_back("--registry");
        args.push_back(Registry());
        return TExporterProcess(args, File("stdout.txt")).Wait();
    };
    const std::string database = m_database->Path();
    const std::string settings = Registry() + "/HKEY_LOCAL_MACHINE.reg";
    std::filesystem::create_directory(File("folder"));
    std::filesystem::create_symlink(database, File("database-link.gdb"));
    struct stat databaseBefore {};
    ASSERT_EQ(::stat(database.c_str(), &databaseBefore), 0);
    const std::string settingsBefore = Read(settings);
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--deliveries-file", database},
         "export-kredora-cli: --deliveries-file: '" + database + "' is the database file of this run\n"},
        {{"--sales-file", File("database-link.gdb")},
         "export-kredora-cli: --sales-file: '" + File("database-link.gdb") + "' is the database file of this run\n"},
        {{"--deliveries-file", settings},
         "export-kredora-cli: --deliveries-file: '" + settings + "' is the settings file '" + settings + "'\n"},
        {{"--sales-file", File("folder")}, "export-kredora-cli: --sales-file: '" + File("folder") + "' is a folder\n"},
        {{"--report", File("folder")}, "export-kredora-cli: --report: '" + File("folder") + "' is a folder\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--from", "01.10.2026", "--to", "31.10.2026"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TEnded result = RunProgram(args);
        EXPECT_EQ(result.Status, 2) << c.error;
        EXPECT_EQ(result.Err, c.error);
        EXPECT_EQ(result.Out, "");
        EXPECT_FALSE(std::filesystem::exists(File("Import_Deliveries.txt"))) << c.error;
        EXPECT_FALSE(std::filesystem::exists(File("Import_Sales.txt"))) << c.error;
    }
    // The server itself writes into the database's pages; the file stays the same file and size.
    struct stat databaseAfter {};
    ASSERT_EQ(::stat(database.c_str(), &databaseAfter), 0);
    EXPECT_EQ(databaseAfter.st_ino, databaseBefore.st_ino);
    EXPECT_EQ(databaseAfter.st_size, databaseBefore.st_size);
    EXPECT_EQ(Read(settings), settingsBefore);
    EXPECT_TRUE(std::filesystem::is_empty(File("folder")));

    // This computer under other names of its server: the database is the same file.
    const std::string databaseFolder = std::filesystem::path(database).parent_path().string();
    for (const std::string& host : {TestDatabase::HostWithPort(), "localhost/" + TestDatabase::ServerPort(), std::string("LOCALHOST")}) {
        for (const std::string option : {"--deliveries-file", "--report"}) {
            SCOPED_TRACE(host + " " + option);
            const TEnded result = RunProgram({"--from", "01.10.2026", "--to", "31.10.2026", "--host", host,
                                              "--database-folder", databaseFolder, option, database});
            EXPECT_EQ(result.Status, 2) << result.Err;
            EXPECT_EQ(result.Err,
                      "export-kredora-cli: " + option + ": '" + database + "' is the database file of this run\n");
        }
    }
    ASSERT_EQ(::stat(database.c_str(), &databaseAfter), 0);
    EXPECT_EQ(databaseAfter.st_ino, databaseBefore.st_ino);
    EXPECT_EQ(databaseAfter.st_size, databaseBefore.st_size);

    // A database file that the server cannot open: the run fails to connect, and its report
    // still may not take the place of that file.
    std::filesystem::create_directory(File("broken"));
    std::ofstream(File("broken/Medikon2.gdb"), std::ios::binary) << "precious";
    const TEnded broken = RunProgram({"--from", "01.10.2026", "--to", "31.10.2026", "--host", "localhost",
                                      "--database-folder", File("broken"), "--report", File("broken/Medikon2.gdb")});
    EXPECT_EQ(broken.Status, 2) << broken.Err;
    EXPECT_NE(broken.Err.find("export-kredora-cli: --report: '" + File("broken/Medikon2.gdb") +
                              "' is the database file of this run\n"),
              std::string::npos)
        << broken.Err;
    EXPECT_EQ(Read(File("broken/Medikon2.gdb")), "precious");
}

// What is not a regular file is written in place and stays what it is: a FIFO, a device node, a
// symbolic link (the file it names is replaced), standard output.
TEST_F(CliExporter, AReportIntoWhatIsNotARegularFileIsWrittenInPlace)
{
    std::ofstream(File("checked.txt"), std::ios::binary) << "";
    const std::string fifo = File("report.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The test is the FIFO's reader; it reads once the run has ended (the report fits the pipe).
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const TRunResult toFifo = RunCliCommand({"--check", File("checked.txt"), "--report", fifo});
    EXPECT_LT(toFifo.ExitCode, 2) << toFifo.Err;
    char buffer[65536];
    const ssize_t count = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    const std::string fromFifo(buffer, static_cast<size_t>(std::max<ssize_t>(count, 0)));
    EXPECT_NE(fromFifo.find("checked.txt"), std::string::npos) << fromFifo;

    std::ofstream(File("real.json"), std::ios::binary) << "earlier";
    std::filesystem::create_symlink(File("real.json"), File("link.json"));
    const TRunResult throughLink = RunCliCommand({"--check", File("checked.txt"), "--report", File("link.json")});
    EXPECT_LT(throughLink.ExitCode, 2) << throughLink.Err;
    EXPECT_TRUE(std::filesystem::is_symlink(File("link.json")));
    EXPECT_NE(Read(File("real.json")).find("checked.txt"), std::string::npos);

    // A device node of its own (the null device), where the system lets the test make one.
    const std::string device = File("null");
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 && ::chmod(device.c_str(), 0666) == 0) {
        const TRunResult toDevice = RunCliCommand({"--check", File("checked.txt"), "--report", device});
        EXPECT_LT(toDevice.ExitCode, 2) << toDevice.Err;
        struct stat info {};
        ASSERT_EQ(::lstat(device.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
        EXPECT_EQ(info.st_mode & 0777, 0666u);
    }
    struct stat fifoInfo {};
    ASSERT_EQ(::lstat(fifo.c_str(), &fifoInfo), 0);
    EXPECT_TRUE(S_ISFIFO(fifoInfo.st_mode));

    // Standard output of the program itself, named as /dev/stdout names it (a link of the test's
    // own, so that a writer that replaced it would not replace the system's): the report follows
    // the check's summary.
    std::filesystem::create_symlink("/proc/self/fd/1", File("stdout-link"));
    TExporterProcess process({"--check", File("checked.txt"), "--report", File("stdout-link")}, File("stdout.txt"));
    const TEnded ended = process.Wait();
    EXPECT_LT(ended.Status, 2) << ended.Err;
    EXPECT_NE(ended.Out.find("\"path\": \"" + File("checked.txt") + "\""), std::string::npos) << ended.Out;
    EXPECT_TRUE(std::filesystem::is_symlink(File("stdout-link")));
}

// An import file that is the program's own standard output, a regular file: the lines go through
// that descriptor at its offset, and the message follows them instead of writing over them.
TEST_F(CliExporter, AnImportFileThatIsTheProgramsStandardOutputKeepsItsLinesWhole)
{
    const std::vector<std::string> period = {"--from", "01.10.2026", "--to", "31.10.2026", "--registry", Registry(),
                                             "--operations", "deliveries"};
    const auto Run = [&](const std::string& deliveries, const std::string& out) {
        std::vector<std::string> args = period;
        args.insert(args.end(), {"--deliveries-file", deliveries});
        return TExporterProcess(args, out).Wait();
    };
    const TEnded plain = Run(File("plain.txt"), File("plain-stdout.txt"));
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    const std::string lines = Read(File("plain.txt"));
    ASSERT_FALSE(lines.empty());

    std::filesystem::create_symlink("/proc/self/fd/1", File("stdout-link"));
    const TEnded own = Run(File("stdout-link"), File("stdout.txt"));
    EXPECT_EQ(own.Status, 0) << own.Err;
    const std::string out = Read(File("stdout.txt"));
    ASSERT_GE(out.size(), lines.size());
    EXPECT_EQ(out.substr(0, lines.size()), lines);
    EXPECT_EQ(out.find(kSuccessLine), lines.size()) << out.substr(lines.size());
}

namespace {

// Sets a variable of the environment the program starts with, for the object's life.
class TEnvironmentValue {
public:
    TEnvironmentValue(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* before = ::getenv(name))
            m_before = before;
        ::setenv(name, value.c_str(), 1);
    }
    ~TEnvironmentValue()
    {
        if (m_before)
            ::setenv(m_name, m_before->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    TEnvironmentValue(const TEnvironmentValue&) = delete;
    TEnvironmentValue& operator=(const TEnvironmentValue&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_before;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// Each file the run writes reaches the disk before it takes the earlier one's place, and the
// folder after: its new content is flushed, then renamed over the target, then the folder is
// flushed (seen through an interposed library).
TEST_F(CliExporter, EachFileIsFlushedBeforeItsRenameAndTheFolderAfter)
{
    std::ofstream(File("Import_Deliveries.txt"), std::ios::binary) << "earlier";
    const std::string log = File("calls.log");
    std::unique_ptr<TExporterProcess> process;
    {
        const TEnvironmentValue preload("LD_PRELOAD", KREDORA_SYNC_LOG_LIBRARY);
        const TEnvironmentValue logFile("KREDORA_SYNC_LOG", log);
        const char* asan = ::getenv("ASAN_OPTIONS");
        const TEnvironmentValue asanOptions(
            "ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0");
        process = std::make_unique<TExporterProcess>(
            std::vector<std::string>{"--from", "01.10.2026", "--to", "31.10.2026", "--registry", Registry(), "--report",
                                     File("report.json")},
            File("stdout.txt"));
    }
    const TEnded ended = process->Wait();
    ASSERT_EQ(ended.Status, 0) << ended.Err;
    const std::vector<std::string> calls = Lines(Read(log));
    for (const std::string name : {"Import_Deliveries.txt", "Import_Sales.txt", "report.json"}) {
        SCOPED_TRACE(name);
        const std::string target = File(name);
        const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
            return call.rfind("rename ", 0) == 0 && call.size() > target.size() &&
                   call.compare(call.size() - target.size() - 1, std::string::npos, " " + target) == 0;
        });
        ASSERT_NE(renamed, calls.end()) << Read(log);
        const std::string temporary = renamed->substr(7, renamed->size() - 7 - target.size() - 1);
        EXPECT_EQ(temporary.rfind(m_folder + "/." + name + ".", 0), 0u) << temporary;
        EXPECT_NE(std::find(calls.begin(), renamed, "fsync " + temporary), renamed) << "not flushed before the rename";
        EXPECT_NE(std::find(renamed, calls.end(), "fsync " + m_folder), calls.end()) << "the folder not flushed after";
    }
    EXPECT_NE(Read(File("Import_Deliveries.txt")), "earlier");
}
