// Where the chain writes, on the real export-kredora-cli and the local server: only beneath its
// output folder, never through a symbolic link out of it, each pharmacy in a folder of its own,
// never over a file of its own; reports that name paths as they are and take the umask; the
// new files flushed to disk before they are renamed into place, and the folder after.
#include "CliChainFixture.h"

#include <cerrno>
#include <map>
#include <sstream>
#include <sys/mount.h>

namespace {

// Every file beneath `folder`, with its bytes: what must stay as it was.
std::map<std::string, std::string> FilesBeneath(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? ReadWhole(entry.path().string()) : "(not a file)";
    return files;
}

// A bind mount of `from` on `onto` for the scope; empty when the system refuses it (no root).
struct TBindMount {
    std::string Onto;
    int Error = 0;
    TBindMount(const std::string& from, const std::string& onto) : Onto(onto)
    {
        fs::create_directories(onto);
        if (::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0)
            Error = errno;
    }
    ~TBindMount()
    {
        if (Error == 0)
            ::umount2(Onto.c_str(), MNT_DETACH);
    }
    TBindMount(const TBindMount&) = delete;
    TBindMount& operator=(const TBindMount&) = delete;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The bytes of a name in a report, percent-encoded (with the mark) or not.
std::string NameIn(const QJsonObject& object, const QString& key)
{
    const QByteArray text = object[key].toString().toUtf8();
    return (object[key + "PercentEncoded"].toBool() ? QByteArray::fromPercentEncoding(text) : text).toStdString();
}

} // namespace

// --report is compared with the chain's own files and folders as files, not as text: through a
// link to the output folder it is still an import file; and a report whose folder is missing is
// found out before the first pharmacy runs, not after the last.
TEST_F(CliChain, ReportThatWouldTakeThePlaceOfTheChainsOwnIsRefusedBeforeAnythingRuns)
{
    const auto database = TestDatabase::Create(true);
    WriteEarlierFiles("good1");
    fs::create_directories(Path("out/good1/reports"));
    fs::create_symlink(Path("out"), Path("link"));
    // The first server is this computer named with its port: its database is a file here all the same.
    const std::string list =
        "good1 " + TestDatabase::HostWithPort() + " " + database->Folder() + "\ngood2 localhost " + database->Folder() + "\n";
    std::ofstream(Path("pharmacies.list"), std::ios::binary) << list;
    fs::create_symlink(Path("pharmacies.list"), Path("list-link"));
    const std::string settingsFile = Path("Orvanta/registry/HKEY_LOCAL_MACHINE.reg");
    struct TCase {
        const char* What;
        std::string Report;
        std::string Error;
    };
    const std::vector<TCase> cases = {
        {"an import file in place, through a link to the output folder", Path("link/good1/Import_Sales.txt"),
         "is a file of the chain itself"},
        {"an import file still to come, through a link", Path("link/good2/Import_Deliveries.txt"),
         "is a file of the chain itself"},
        {"the list, through a link", Path("list-link"), "is a file of the chain itself"},
        {"the list by another way", Path("out/../pharmacies.list"), "is a file of the chain itself"},
        {"the folder of a pharmacy still to come", Path("link/good2"), "is the folder of 'good2' (line 2)"},
        {"a reports folder still to come", Path("out/good2/reports"), "is the reports folder of 'good2' (line 2)"},
        {"the output folder's lock", Path("link/.export-kredora-chain.lock"), "is a file of the chain itself"},
        {"a pharmacy's reports folder", Path("link/good1/reports/chain.json"),
         "is in the reports folder of 'good1'"},
        {"a folder that does not exist", Path("missing/chain.json"),
         "the folder '" + Path("missing") + "' of the report cannot be used: No such file or directory"},
        {"a folder that is a file", Path("pharmacies.list/chain.json"), "is not a folder"},
        {"the database file of a pharmacy", database->Folder() + "/Medikon2.gdb",
         "is the database file of 'good1' (line 1)"},
        {"the settings file the runs read", settingsFile, "is the settings file '" + settingsFile + "'"},
    };
    const auto before = FilesBeneath(Path("out"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TProgramEnd ended = Run(Chain(list, {"--report", c.Report}));
        EXPECT_EQ(ended.Status, 2) << ended.Err;
        EXPECT_NE(ended.Err.find("export-kredora-cli: --report: "), std::string::npos) << ended.Err;
        EXPECT_NE(ended.Err.find(c.Error), std::string::npos) << ended.Err;
        EXPECT_EQ(ended.Out, "");
        EXPECT_EQ(FilesBeneath(Path("out")), before);
        EXPECT_EQ(ReadWhole(Path("pharmacies.list")), list);
    }
}

// A symbolic link where the chain would make a pharmacy's folder, its reports folder or an
// import file is never followed out of the output folder: the chain is refused and names it,
// and the file the link leads to stays as it was.
TEST_F(CliChain, LinkInsideTheOutputFolderIsRefusedAndNamed)
{
    const auto database = TestDatabase::Create(true);
    const std::string list = "a localhost " + database->Folder() + "\nb localhost " + database->Folder() + "\n";
    struct TCase {
        const char* What;
        std::string Link;
        std::string Target;
        std::string Error;
    };
    const std::vector<TCase> cases = {
        {"a pharmacy's folder", "out/a", Path("elsewhere"),
         "line 1: the folder '" + Path("out/a") + "' of 'a' is a symbolic link"},
        {"a pharmacy's folder that leads to another's", "out/b", Path("out/a"),
         "line 2: the folder '" + Path("out/b") + "' of 'b' is a symbolic link"},
        {"a pharmacy's reports folder", "out/a/reports", Path("elsewhere"),
         "line 1: the folder '" + Path("out/a/reports") + "' of 'a' is a symbolic link"},
        {"an import file", "out/b/Import_Sales.txt", Path("elsewhere/Import_Sales.txt"),
         "line 2: the import file '" + Path("out/b/Import_Sales.txt") + "' of 'b' is a symbolic link"},
        {"a link that leads nowhere", "out/a", Path("nowhere"),
         "line 1: the folder '" + Path("out/a") + "' of 'a' is a symbolic link"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Path("out"));
        fs::remove_all(Path("elsewhere"));
        fs::create_directories(Path("out/a"));
        fs::create_directories(Path("out/b"));
        fs::create_directories(Path("elsewhere"));
        std::ofstream(Path("elsewhere/Import_Sales.txt")) << "PRECIOUS";
        fs::remove_all(Path(c.Link));
        fs::create_symlink(c.Target, Path(c.Link));
        const auto before = FilesBeneath(Path("out"));

        const TProgramEnd ended = Run(Chain(list, {"--report", Path("chain.json")}));
        EXPECT_EQ(ended.Status, 2) << ended.Err;
        EXPECT_NE(ended.Err.find(c.Error), std::string::npos) << ended.Err;
        EXPECT_NE(ended.Err.find(" is a symbolic link; the chain writes only beneath '" + Path("out") +
                                 "' and follows no link out of it\n"),
                  std::string::npos)
            << ended.Err;
        EXPECT_EQ(ended.Out, "");
        EXPECT_EQ(FilesBeneath(Path("elsewhere")),
                  (std::map<std::string, std::string>{{Path("elsewhere/Import_Sales.txt"), "PRECIOUS"}}));
        EXPECT_EQ(FilesBeneath(Path("out")), before);
        EXPECT_FALSE(fs::exists(Path("chain.json")));
    }
}

// Two pharmacies of the list whose folders are one folder (here a bind mount) would replace each
// other's files: refused before anything runs.
TEST_F(CliChain, TwoPharmaciesInOneFolderAreRefused)
{
    const auto database = TestDatabase::Create(true);
    WriteEarlierFiles("a");
    const TBindMount mount(Path("out/a"), Path("out/b"));
    if (mount.Error != 0)
        GTEST_SKIP() << "a folder cannot be mounted here: " << std::strerror(mount.Error);
    const TProgramEnd ended =
        Run(Chain("a localhost " + database->Folder() + "\nb localhost " + database->Folder() + "\n"));

    EXPECT_EQ(ended.Status, 2) << ended.Err;
    EXPECT_NE(ended.Err.find("line 2: the folder '" + Path("out/b") + "' of 'b' is the folder of 'a' (line 1)"),
              std::string::npos)
        << ended.Err;
    ExpectEarlierFilesKept("a");
    EXPECT_FALSE(fs::exists(Path("out/a/reports")));
}

// Two chains on different output folders that reach one pharmacy folder (a mount): the second
// leaves that pharmacy to the first, removes none of its files and replaces none; the first
// ends as it would alone.
TEST_F(CliChain, SecondChainLeavesAPharmacyFolderThatAnotherChainHolds)
{
    const auto database = TestDatabase::Create(true);
    const TSilentServer silent;
    WriteEarlierFiles("a");
    const TBindMount mount(Path("out/a"), Path("out2/a"));
    if (mount.Error != 0)
        GTEST_SKIP() << "a folder cannot be mounted here: " << std::strerror(mount.Error);
    // The first chain's run of "a" waits for a server that never answers: it holds the folder.
    const auto first = Start(Chain("a " + silent.Host() + " /srv/a\n", {"--report", Path("first.json")}), "first");
    ASSERT_TRUE(Eventually([&] { return !ProcessesNaming(Path("out/a/")).empty(); }));

    std::vector<std::string> args =
        Chain("a localhost " + database->Folder() + "\nb localhost " + database->Folder() + "\n",
              {"--report", Path("second.json")});
    args[3] = Path("out2");
    const TProgramEnd second = Run(args, "second");
    EXPECT_EQ(second.Status, 1) << second.Err;
    EXPECT_NE(SummaryLine(second.Out, "a").find(" failed "), std::string::npos) << second.Out;
    EXPECT_NE(SummaryLine(second.Out, "b").find(" success "), std::string::npos) << second.Out;
    const QJsonObject entry = ReadJson(Path("second.json"))["pharmacies"].toArray()[0].toObject();
    EXPECT_EQ(Str(entry["error"]), "another chain run is writing into '" + Path("out2/a") + "'; this pharmacy is left to it");
    ExpectEarlierFilesKept("a");
    EXPECT_FALSE(ProcessesNaming(Path("out/a/")).empty()) << "the first chain's run is gone";

    first->Signal(SIGTERM);
    const TProgramEnd ended = first->Wait();
    EXPECT_EQ(ended.Status, 143) << ended.Err;
    ExpectEarlierFilesKept("a");
    EXPECT_EQ(NewFilesIn(Path("out")), std::vector<std::string>());
}

// Paths are bytes: with an output folder named in Windows-1251 the chain's report and each
// pharmacy's report give every path percent-encoded with its mark, and name the import files
// where they lie, not the new files of the run.
TEST_F(CliChain, ReportsNameNonUtf8PathsRecoverablyAndTheFilesWhereTheyLie)
{
    const auto database = TestDatabase::Create(true);
    const std::string output = Path("\xC0\xEF\xF2\xE5\xEA\xE8");
    std::vector<std::string> args = Chain("good localhost " + database->Folder() + "\nclosed localhost " + m_folder +
                                              "/no database\n",
                                          {"--report", Path("chain.json")});
    args[3] = output;
    const TProgramEnd ended = Run(args);
    EXPECT_EQ(ended.Status, 1) << ended.Err;

    const QJsonObject report = ReadJson(Path("chain.json"));
    EXPECT_EQ(NameIn(report["chain"].toObject(), "output"), output);
    EXPECT_TRUE(report["chain"].toObject()["outputPercentEncoded"].toBool());
    const QJsonArray pharmacies = report["pharmacies"].toArray();
    ASSERT_EQ(pharmacies.size(), 2);
    for (const QJsonValue& value : pharmacies) {
        const QJsonObject entry = value.toObject();
        const std::string name = Str(entry["name"]);
        SCOPED_TRACE(name);
        const QJsonArray files = entry["files"].toArray();
        ASSERT_EQ(files.size(), 2);
        EXPECT_EQ(NameIn(files[0].toObject(), "path"), output + "/" + name + "/Import_Deliveries.txt");
        EXPECT_EQ(NameIn(files[1].toObject(), "path"), output + "/" + name + "/Import_Sales.txt");
        EXPECT_TRUE(files[1].toObject()["pathPercentEncoded"].toBool());
        const std::string own = NameIn(entry, "report");
        EXPECT_TRUE(own.starts_with(output + "/" + name + "/reports/2026-10-")) << own;
        EXPECT_TRUE(entry["reportPercentEncoded"].toBool());
        EXPECT_TRUE(fs::is_regular_file(NameIn(entry, "log")));

        const QJsonObject run = ReadJson(own);
        EXPECT_EQ(NameIn(run["chain"].toObject(), "log"), NameIn(entry, "log"));
        for (const QJsonValue& file : run["files"].toArray()) {
            const std::string path = NameIn(file.toObject(), "path");
            EXPECT_TRUE(path == output + "/" + name + "/Import_Deliveries.txt" ||
                        path == output + "/" + name + "/Import_Sales.txt")
                << path;
            EXPECT_EQ(file.toObject()["sha256"].toString().toStdString(), Sha256(path));
        }
        if (name == "good") {
            EXPECT_EQ(run["files"].toArray().size(), 2);
        }
    }
}

// The chain's report, each pharmacy's report and log, and new import files are created as any
// file a program creates (0666 less the umask); an import file that is replaced keeps its mode.
TEST_F(CliChain, FilesOfTheChainTakeTheUmaskAndReplacedFilesKeepTheirMode)
{
    const auto database = TestDatabase::Create(true);
    WriteEarlierFiles("kept");
    ::chmod(Output("kept", "Import_Sales.txt").c_str(), 0604);
    const mode_t previous = ::umask(027);
    const TProgramEnd ended = Run(Chain("fresh localhost " + database->Folder() + "\nkept localhost " +
                                            database->Folder() + "\n",
                                        {"--report", Path("chain.json")}));
    ::umask(previous);

    ASSERT_EQ(ended.Status, 0) << ended.Err;
    EXPECT_EQ(ModeOf(Path("chain.json")), 0640u);
    const QJsonArray pharmacies = ReadJson(Path("chain.json"))["pharmacies"].toArray();
    ASSERT_EQ(pharmacies.size(), 2);
    for (const QJsonValue& value : pharmacies) {
        SCOPED_TRACE(Str(value.toObject()["name"]));
        EXPECT_EQ(ModeOf(Str(value.toObject()["report"])), 0640u);
        EXPECT_EQ(ModeOf(Str(value.toObject()["log"])), 0640u);
    }
    EXPECT_EQ(ModeOf(Output("fresh", "Import_Deliveries.txt")), 0640u);
    EXPECT_EQ(ModeOf(Output("fresh", "Import_Sales.txt")), 0640u);
    EXPECT_EQ(ModeOf(Output("kept", "Import_Sales.txt")), 0604u);
    EXPECT_GT(fs::file_size(Output("kept", "Import_Sales.txt")), 1000u);
}

// A pharmacy that cannot connect: the summary gives the server's or the system's reason under
// its log, the words of the reason in the chain's report.
TEST_F(CliChain, SummaryGivesTheReasonOfAFailedConnection)
{
    // A port of this computer where nothing listens: the connection is refused.
    const int socketFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string refusedHost = "127.0.0.1/" + std::to_string(ntohs(address.sin_port));

    const TProgramEnd ended = Run(Chain("refused " + refusedHost + " /srv/refused\nmissing localhost " + m_folder +
                                            "/no database\n",
                                        {"--report", Path("chain.json")}));
    ::close(socketFd);
    EXPECT_EQ(ended.Status, 1) << ended.Err;
    const QJsonArray pharmacies = ReadJson(Path("chain.json"))["pharmacies"].toArray();
    ASSERT_EQ(pharmacies.size(), 2);
    for (const QJsonValue& value : pharmacies) {
        const QJsonObject entry = value.toObject();
        const std::string name = Str(entry["name"]);
        SCOPED_TRACE(name);
        const std::string line = SummaryLine(ended.Out, name);
        EXPECT_TRUE(line.ends_with("  no connection to the database; no earlier files")) << ended.Out;
        const size_t logLine = ended.Out.find('\n', ended.Out.find(line)) + 1;
        const size_t reasonLine = ended.Out.find('\n', logLine) + 1;
        const std::string shown = ended.Out.substr(reasonLine, ended.Out.find('\n', reasonLine) - reasonLine);
        ASSERT_TRUE(shown.starts_with(std::string(10, ' ') + "reason: ")) << ended.Out;
        std::string reason = Str(entry["reason"]);
        ASSERT_FALSE(reason.empty());
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        EXPECT_EQ(shown.substr(18), reason) << ended.Out;
    }
    EXPECT_NE(Str(pharmacies[0].toObject()["reason"]).find("127.0.0.1"), std::string::npos)
        << Str(pharmacies[0].toObject()["reason"]);
    EXPECT_NE(Str(pharmacies[1].toObject()["reason"]).find(m_folder + "/no database"), std::string::npos)
        << Str(pharmacies[1].toObject()["reason"]);
}

// A power cut must find the earlier file or the whole new one: the chain flushes each new file
// to disk before it renames it over the earlier one, and the folder after the rename (seen
// through an interposed library that logs each flush and rename of the chain and its runs).
TEST_F(CliChain, NewFilesAreFlushedBeforeTheirRenameAndTheFolderAfter)
{
    const auto database = TestDatabase::Create(true);
    WriteEarlierFiles("earlier");
    std::vector<std::string> environment = Environment();
    bool sanitizerOptions = false;
    for (std::string& entry : environment)
        if (entry.starts_with("ASAN_OPTIONS=")) {
            entry += ":verify_asan_link_order=0";
            sanitizerOptions = true;
        }
    if (!sanitizerOptions)
        environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    environment.insert(environment.end(),
                       {std::string("LD_PRELOAD=") + KREDORA_SYNC_LOG_LIBRARY, "KREDORA_SYNC_LOG=" + Path("calls.log")});
    TProgramRun run(KREDORA_CLI_PATH,
                    Chain("fresh localhost " + database->Folder() + "\nearlier localhost " + database->Folder() + "\n"),
                    environment, Path("chain"));
    ASSERT_TRUE(run.Started());
    const TProgramEnd ended = run.Wait();
    ASSERT_EQ(ended.Status, 0) << ended.Err;

    std::vector<std::string> calls;
    std::istringstream log(ReadWhole(Path("calls.log")));
    for (std::string line; std::getline(log, line);)
        calls.push_back(line);
    for (const char* pharmacy : {"fresh", "earlier"}) {
        for (const char* file : {"Import_Deliveries.txt", "Import_Sales.txt"}) {
            SCOPED_TRACE(std::string(pharmacy) + "/" + file);
            const std::string target = Output(pharmacy, file);
            const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
                return call.starts_with("rename ") && call.ends_with(" " + target);
            });
            ASSERT_NE(renamed, calls.end()) << ReadWhole(Path("calls.log"));
            const std::string temporary = renamed->substr(7, renamed->size() - 7 - target.size() - 1);
            EXPECT_TRUE(temporary.starts_with(Path("out/") + pharmacy + "/.")) << temporary;
            EXPECT_NE(std::find(calls.begin(), renamed, "fsync " + temporary), renamed) << "not flushed before its rename";
            EXPECT_NE(std::find(renamed, calls.end(), "fsync " + Path("out/") + pharmacy), calls.end())
                << "the folder not flushed after";
        }
    }
    EXPECT_EQ(NewFilesIn(Path("out")), std::vector<std::string>());
}

// An export that holds the lock of a pharmacy's import file (a single run writing into it): the
// chain replaces neither file of that pharmacy, says why, and the others go on.
TEST_F(CliChain, ImportFileThatAnotherExportHoldsIsNotReplaced)
{
    const auto database = TestDatabase::Create(true);
    WriteEarlierFiles("held");
    const int held = ::open(Output("held", "Import_Sales.txt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
    const TProgramEnd ended = Run(Chain("held localhost " + database->Folder() + "\nfree localhost " +
                                            database->Folder() + "\n",
                                        {"--report", Path("chain.json")}));
    ::close(held);

    EXPECT_EQ(ended.Status, 1) << ended.Err;
    EXPECT_NE(SummaryLine(ended.Out, "held").find(" failed "), std::string::npos) << ended.Out;
    EXPECT_NE(SummaryLine(ended.Out, "free").find(" success "), std::string::npos) << ended.Out;
    ExpectEarlierFilesKept("held");
    EXPECT_EQ(NewFilesIn(Path("out")), std::vector<std::string>());
    const QJsonObject entry = ReadJson(Path("chain.json"))["pharmacies"].toArray()[0].toObject();
    EXPECT_EQ(Str(entry["error"]),
              "another export is writing '" + Output("held", "Import_Sales.txt") + "'; the earlier files are kept");
    EXPECT_EQ(Str(ReadJson(Str(entry["report"]))["chain"].toObject()["importFiles"]), "kept");
}
