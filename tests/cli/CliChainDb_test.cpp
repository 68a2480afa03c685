// The chain command of the real export-kredora-cli against databases on the local server: each
// pharmacy in a process of its own, files replaced only by a run that succeeded, a time limit
// that ends a server that never answers, a summary and a report that name every pharmacy.
#include "CliChainFixture.h"

// Five pharmacies bring about four different outcomes in one chain. The same results are then
// checked in the files, the summary, the chain's report and each run's own report.
TEST_F(CliChain, EachPharmacyEndsOnItsOwnAndOnlySuccessReplacesFiles)
{
    const auto central = TestDatabase::Create(true);
    const auto riverside = TestDatabase::Create(true);
    const auto old = TestDatabase::Create(true);
    // This version is below the supported one, so the run connects and then stops with status 5.
    old->Execute("UPDATE COMPANY_DATA SET VER_MINOR = 1, VER_RELEASE = 26;");
    const TSilentServer silent;
    // central has earlier files to show that a success replaces them, the three failing ones to
    // show that theirs stay. riverside starts with none.
    for (const char* pharmacy : {"central", "old", "closed", "silent"})
        WriteEarlierFiles(pharmacy);

    // In the order of the list. The checks by index below rely on it: 2 is old, 3 is closed, 4 is
    // silent.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"central", "success"}, {"riverside", "success"}, {"old", "stoppedAtVersion"},
        {"closed", "noConnection"}, {"silent", "timedOut"}};
    // The list mixes CR LF with LF and holds a comment and an empty line. One folder has a space
    // in its name, so the folder has to reach to the end of the line.
    const TProgramEnd chain = Run(
        Chain("# five pharmacies\r\ncentral localhost " + central->Folder() + "\r\n\r\nriverside 127.0.0.1 " +
                  riverside->Folder() + "\nold localhost " + old->Folder() + "\nclosed localhost " + m_folder +
                  "/no database\nsilent " + silent.Host() + " /srv/medikon/silent\n",
              {"--jobs", "3", "--timeout", "6", "--report", Path("chain.json")}),
        "chain");

    EXPECT_TRUE(chain.Exited);
    // One pharmacy that did not succeed is enough for status 1, though the chain itself ran to its
    // end.
    EXPECT_EQ(chain.Status, 1) << chain.Err;
    ExpectSameAsSingleRun("central", "localhost", *central);
    ExpectSameAsSingleRun("riverside", "127.0.0.1", *riverside);
    for (const char* pharmacy : {"old", "closed", "silent"})
        ExpectEarlierFilesKept(pharmacy);
    EXPECT_EQ(NewFilesIn(Path("out")), std::vector<std::string>());

    // the summary: every pharmacy in list order, the lines of the files put into place, the counts
    size_t previous = 0;
    // The name is looked up right after a line end, where a row begins, and each row must lie
    // further on than the one before it.
    for (const auto& [pharmacy, outcome] : expected) {
        const std::string line = SummaryLine(chain.Out, pharmacy);
        EXPECT_NE(line.find(" " + outcome + " "), std::string::npos) << chain.Out;
        const size_t at = chain.Out.find("\n" + pharmacy + " ");
        EXPECT_GT(at, previous) << chain.Out;
        previous = at;
    }
    const std::string sales = ReadWhole(Output("central", "Import_Sales.txt"));
    // The spaces around the number make it match as a whole, so that 18 is not found inside 418.
    EXPECT_NE(SummaryLine(chain.Out, "central").find(" " + std::to_string(std::count(sales.begin(), sales.end(), '\n')) + " "),
              std::string::npos)
        << chain.Out;
    // The counts add up to the list: 2 + 2 + 1 = 5.
    EXPECT_NE(chain.Out.find("\n5 pharmacies: 2 succeeded, 2 failed, 1 timed out, 0 interrupted, 0 crashed, 0 not started\n"), std::string::npos)
        << chain.Out;

    // for people: the reason in words, whether the earlier files were kept, the log of a failure
    const std::vector<std::pair<std::string, std::string>> results = {
        {"central", "exported, files replaced"},
        {"riverside", "exported, files replaced"},
        {"old", "the database is older than the supported version; earlier files kept"},
        {"closed", "no connection to the database; earlier files kept"},
        {"silent", "no end within the time limit; earlier files kept"}};
    for (const auto& [pharmacy, result] : results) {
        const std::string line = SummaryLine(chain.Out, pharmacy);
        EXPECT_TRUE(line.ends_with("  " + result)) << line;
        const bool failed = !result.starts_with("exported");
        // Goes from the start of the pharmacy's row to its line end and one further, which is the
        // start of the next line.
        const size_t next = chain.Out.find('\n', chain.Out.find(line)) + 1;
        // The comparison with failed works both ways: a failure must be followed by its indented
        // log line, and a success must not be.
        EXPECT_EQ(chain.Out.substr(next).starts_with(std::string(11, ' ') + "log: " + Path("out/" + pharmacy + "/reports/2026-10-")),
                  failed)
            << chain.Out;
    }
    // The old database was refused after connecting, so its row shows the connection; the row of
    // closed has a dash there.
    EXPECT_NE(SummaryLine(chain.Out, "old").find(" encrypted "), std::string::npos) << chain.Out;  // it connected
    EXPECT_NE(SummaryLine(chain.Out, "closed").find(" - "), std::string::npos) << chain.Out;
    EXPECT_TRUE(chain.Out.starts_with("Export of 01.10.2026 - 31.10.2026 into " + Path("out") + "\nStarted "))
        << chain.Out;

    // the chain's report and each pharmacy's own
    const QJsonObject report = ReadJson(Path("chain.json"));
    EXPECT_EQ(Str(report["outcome"]), "failed");
    EXPECT_EQ(report["exitStatus"].toInt(), 1);
    EXPECT_EQ(report["counts"].toObject(),
              (QJsonObject{{"pharmacies", 5}, {"succeeded", 2}, {"failed", 2}, {"timedOut", 1}, {"interrupted", 0},
                           {"crashed", 0}, {"notStarted", 0}}));
    const QJsonArray pharmacies = report["pharmacies"].toArray();
    ASSERT_EQ(pharmacies.size(), 5);
    for (qsizetype i = 0; i < pharmacies.size(); ++i) {
        const QJsonObject entry = pharmacies[i].toObject();
        const auto& [pharmacy, outcome] = expected[static_cast<size_t>(i)];
        // Names the pharmacy in the message of each check that fails in this round.
        SCOPED_TRACE(pharmacy);
        EXPECT_EQ(Str(entry["name"]), pharmacy);
        EXPECT_EQ(Str(entry["outcome"]), outcome);
        const bool succeeded = outcome == "success";
        EXPECT_EQ(entry["error"].isNull(), succeeded) << Str(entry["error"]);
        // Both import files, each replaced or kept.
        const QJsonArray entryFiles = entry["files"].toArray();
        EXPECT_EQ(entryFiles.size(), 2);
        for (const QJsonValue& file : entryFiles)
            EXPECT_EQ(file.toObject()["replaced"].toBool(), succeeded);

        const std::string reportPath = Str(entry["report"]);
        EXPECT_TRUE(reportPath.starts_with(Path("out/" + pharmacy + "/reports/2026-10-"))) << reportPath;
        // Besides the chain's report there is one for each run, and both have to tell the same
        // outcome.
        const QJsonObject own = ReadJson(reportPath);
        EXPECT_EQ(Str(own["outcome"]), outcome);
        EXPECT_EQ(Str(own["chain"].toObject()["importFiles"]), succeeded ? "replaced" : "kept");
        EXPECT_EQ(Str(own["period"].toObject()["from"]), "2026-10-01");
        // A run that succeeded wrote both files; the failed ones here stopped before their first.
        const QJsonArray ownFiles = own["files"].toArray();
        EXPECT_EQ(ownFiles.size(), succeeded ? 2 : 0);
        for (const QJsonValue& value : ownFiles) {
            const QJsonObject file = value.toObject();
            // For a success the listed path must already be the final place of the file, as the
            // checksum is read from there.
            if (succeeded)
                EXPECT_EQ(Str(file["sha256"]), Sha256(Str(file["path"]))) << Str(file["path"]);
            else
                EXPECT_TRUE(file["removed"].toBool());
        }
    }
    EXPECT_EQ(pharmacies[2].toObject()["exitStatus"].toInt(), 5);
    EXPECT_EQ(pharmacies[3].toObject()["exitStatus"].toInt(), 3);
    // the pharmacy that could not connect: the message itself, and beside it the server's reason
    EXPECT_EQ(Str(pharmacies[3].toObject()["error"]), "Грешка при свързване с базата данни!");
    // The folder's name appears in the reason, which shows that the server's own text was passed
    // on.
    EXPECT_NE(Str(pharmacies[3].toObject()["reason"]).find("no database"), std::string::npos)
        << Str(pharmacies[3].toObject()["reason"]);
    EXPECT_TRUE(pharmacies[0].toObject()["reason"].isNull());
    // The 6 s are those given with --timeout.
    EXPECT_NE(Str(pharmacies[4].toObject()["error"]).find("time limit of 6 s"), std::string::npos);
}

// The chain gives every pharmacy's run its --wire-compression; the summary shows what each
// server said of the connection, and the log of a run names the files where they now lie.
TEST_F(CliChain, WireCompressionIsPassedOnAndTheSummaryShowsTheConnection)
{
    const auto central = TestDatabase::Create(true);
    // The second pharmacy has no database, so its row shows what stands there when no connection
    // came about.
    const std::string list = "central localhost " + central->Folder() + "\nclosed localhost " + m_folder + "/none\n";
    // A null mode leaves the option out; the run then reports "auto" and, with the server on this
    // computer, does not compress.
    const struct {
        const char* mode;
        const char* connection;
        bool compressed;
    } cases[] = {{"on", "compressed, encrypted", true}, {"off", "encrypted", false}, {nullptr, "encrypted", false}};
    // The output folder is kept between rounds, so central replaces its files again, while closed
    // still has no earlier files because none of its runs succeeded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "(none: auto, this computer)");
        std::vector<std::string> more = {"--report", Path("chain.json")};
        if (c.mode)
            more.insert(more.end(), {"--wire-compression", c.mode});
        const TProgramEnd chain = Run(Chain(list, more), "chain");
        EXPECT_EQ(chain.Status, 1) << chain.Err;
        // From here to the end of the round this name means the summary row and hides the database
        // of the same name.
        const std::string central = SummaryLine(chain.Out, "central");
        // The text has to follow the seconds directly. Otherwise "encrypted" would also be found
        // in "compressed, encrypted" and the uncompressed cases would prove nothing.
        EXPECT_NE(central.find(std::string(" s  ") + c.connection + " "), std::string::npos) << chain.Out;
        EXPECT_TRUE(central.ends_with("  exported, files replaced")) << chain.Out;
        const std::string closed = SummaryLine(chain.Out, "closed");
        EXPECT_TRUE(closed.ends_with("  no connection to the database; no earlier files")) << chain.Out;
        EXPECT_NE(closed.find(" s  -  "), std::string::npos) << chain.Out;  // the server said nothing

        const QJsonObject entry = ReadJson(Path("chain.json"))["pharmacies"].toArray()[0].toObject();
        const QJsonObject own = ReadJson(Str(entry["report"]));
        EXPECT_EQ(Str(own["wireCompression"]), c.mode ? c.mode : "auto");
        EXPECT_EQ(own["wireCompressed"].toBool(), c.compressed);
        // toBool also gives false for a missing or null value, so the type is checked to make sure
        // that false was really reported.
        EXPECT_TRUE(own["wireCompressed"].isBool());

        const std::string log = ReadWhole(Str(entry["log"]));
        // With both quotes in the search, a path that goes on after .txt does not match.
        EXPECT_NE(log.find("\"" + Output("central", "Import_Sales.txt") + "\""), std::string::npos) << log;
        EXPECT_NE(log.find("\"" + Output("central", "Import_Deliveries.txt") + "\""), std::string::npos) << log;
        EXPECT_EQ(log.find(".new"), std::string::npos) << log;
    }
}

// A first chain leaves good files. The database is then changed so that the second run fails
// halfway, and the good files must still be there byte for byte.
TEST_F(CliChain, PharmacyThatFailsMidExportKeepsItsLastGoodFiles)
{
    const auto database = TestDatabase::Create(true);
    const std::string list = "central localhost " + database->Folder() + "\n";
    ASSERT_EQ(Run(Chain(list)).Status, 0);
    const std::string deliveries = ReadWhole(Output("central", "Import_Deliveries.txt"));
    const std::string sales = ReadWhole(Output("central", "Import_Sales.txt"));
    // Makes sure the reference is a real export; an empty file staying empty would prove little.
    ASSERT_GT(sales.size(), 1000u);

    // The write-offs come after the deliveries and the sales have been written.
    database->Execute("CREATE EXCEPTION E_BROKEN 'the write-offs cannot be read';\n"
                      "SET TERM ^ ;\n"
                      "CREATE OR ALTER PROCEDURE SP_SPR_IZPISVANE (START_DATE DATE, END_DATE DATE)\n"
                      "RETURNS (INV_COR_DOCUMENT_NO INTEGER, INV_COR_DOCUMENT_DATE TIMESTAMP,\n"
                      "  INV_COR_DOCUMENT_TYPE_ID INTEGER, ARTICLE_ID INTEGER, ARTICLE_NAME VARCHAR(120),\n"
                      "  ARTICLE_CYR_NAME VARCHAR(120), AMEASURE_FACTOR INTEGER,\n"
                      "  SUM_INV_COR_ITEM_QUANTITY NUMERIC(15,3), SUM_BUY_PRICE NUMERIC(15,2),\n"
                      "  SUM_BUY_PRICE_NO_VAT NUMERIC(15,2), SUM_SALE_PRICE NUMERIC(15,2),\n"
                      "  SUM_SALE_PRICE_NO_VAT NUMERIC(15,2), CUSTOMER_ID INTEGER)\n"
                      "AS BEGIN EXCEPTION E_BROKEN; SUSPEND; END^\n"
                      "SET TERM ; ^\n");
    // Same list and same output folder, but the procedure for the write-offs now raises an
    // exception, after the deliveries and sales steps.
    const TProgramEnd failed = Run(Chain(list, {"--report", Path("chain.json")}));

    EXPECT_EQ(failed.Status, 1) << failed.Err;
    EXPECT_EQ(ReadWhole(Output("central", "Import_Deliveries.txt")), deliveries);
    EXPECT_EQ(ReadWhole(Output("central", "Import_Sales.txt")), sales);
    EXPECT_EQ(NewFilesIn(Path("out")), std::vector<std::string>());
    const QJsonObject entry = ReadJson(Path("chain.json"))["pharmacies"].toArray()[0].toObject();
    EXPECT_EQ(Str(entry["outcome"]), "exportFailed");
    // The text of the database's exception must reach the chain's report.
    EXPECT_NE(Str(entry["error"]).find("the write-offs cannot be read"), std::string::npos) << Str(entry["error"]);
    const QJsonObject own = ReadJson(Str(entry["report"]));
    EXPECT_EQ(Str(own["chain"].toObject()["importFiles"]), "kept");
    // the run had written lines of both files before it failed
    const QJsonArray steps = own["steps"].toArray();
    // The steps up to the failed one are listed: 0 and 1 for the deliveries, 2 for the sales, 3
    // for the write-offs. The assertion keeps the indexes below in range.
    ASSERT_GE(steps.size(), 4);
    EXPECT_GT(steps[0].toObject()["lines"].toInt(), 0);
    EXPECT_GT(steps[2].toObject()["lines"].toInt(), 0);
}

// The signal has to come when one pharmacy is finished, two are running and one still waits, so
// that a single chain shows all three results.
TEST_F(CliChain, SigtermEndsEveryRunningPharmacyAndStillSummarises)
{
    const auto database = TestDatabase::Create(true);
    const TSilentServer silent;
    WriteEarlierFiles("silent-1");
    const auto chain = Start(Chain("central localhost " + database->Folder() + "\nsilent-1 " + silent.Host() +
                                       " /srv/a\nsilent-2 " + silent.Host() + " /srv/b\nsilent-3 " + silent.Host() +
                                       " /srv/c\n",
                                   {"--jobs", "2", "--progress", "--report", Path("chain.json")}),
                             "chain");
    // With two jobs, silent-2 can start only after one of the first two has ended, and silent-1
    // never gets an answer. This line therefore means that central is done and silent-3 still
    // waits.
    ASSERT_TRUE(Eventually([&] { return chain->ErrSoFar().find("silent-2: started") != std::string::npos; }))
        << chain->ErrSoFar();
    chain->Signal(SIGTERM);
    const TProgramEnd ended = chain->Wait();

    EXPECT_TRUE(ended.Exited);
    // 143 is 128 + 15, the usual status for SIGTERM, but returned by an orderly exit: Exited is
    // true.
    EXPECT_EQ(ended.Status, 143) << ended.Err;
    EXPECT_NE(ended.Err.find("export-kredora-cli: the chain was interrupted by SIGTERM (signal 15)\n"),
              std::string::npos)
        << ended.Err;
    // No process that names the test's folder may outlive the chain.
    EXPECT_EQ(ProcessesNaming(m_folder), std::vector<std::string>());
    EXPECT_NE(SummaryLine(ended.Out, "central").find(" success "), std::string::npos) << ended.Out;
    EXPECT_NE(SummaryLine(ended.Out, "silent-1").find(" interrupted "), std::string::npos) << ended.Out;
    EXPECT_NE(SummaryLine(ended.Out, "silent-2").find(" interrupted "), std::string::npos) << ended.Out;
    EXPECT_NE(SummaryLine(ended.Out, "silent-3").find(" notStarted "), std::string::npos) << ended.Out;
    EXPECT_NE(ended.Out.find("\n4 pharmacies: 1 succeeded, 0 failed, 0 timed out, 2 interrupted, 0 crashed, 1 not started\n"),
              std::string::npos)
        << ended.Out;
    ExpectEarlierFilesKept("silent-1");
    // A pharmacy whose turn never came gets no folder either.
    EXPECT_FALSE(fs::exists(Path("out/silent-3")));
    const QJsonObject report = ReadJson(Path("chain.json"));
    EXPECT_EQ(Str(report["outcome"]), "interrupted");
    EXPECT_EQ(report["exitStatus"].toInt(), 143);
    // All four are in the report, also the one that was not started.
    EXPECT_EQ(report["pharmacies"].toArray().size(), 4);
}

// Each case must be refused before the first pharmacy runs, even when the fault is on a later line
// of the list. A wrong list or option gives status 2, an output folder that cannot be made gives
// 1.
TEST_F(CliChain, NothingRunsWhenTheCommandCannotBeCarriedOut)
{
    struct TCase {
        const char* What;
        std::string List;
        std::vector<std::string> More;
        int Status;
        std::string Error;
    };
    // The file, the pipe and the link are obstacles for the cases below and are checked after each
    // one: a report written over them would change or replace them.
    std::ofstream(Path("a-file")) << "not a folder";
    ASSERT_EQ(::mkfifo(Path("report.fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", Path("null-device"));
    // The text with the NUL byte is built with its length of 22, since the plain constructor would
    // stop at that byte. The path with "/./" shows that a report path is recognised in another
    // spelling too, though the folder does not exist yet.
    const std::vector<TCase> cases = {
        {"a name that climbs out of the output folder", "central localhost /srv/a\n../x localhost /srv/x\n", {}, 2,
         "line 2: '../x' is not a pharmacy name"},
        {"a name given twice", "a localhost /srv/a\nb localhost /srv/b\na localhost /srv/c\n", {}, 2,
         "line 3: the name 'a' is already used on line 1"},
        {"a report over the list", "a localhost /srv/a\n", {"--report", Path("pharmacies.list")}, 2,
         "is a file of the chain itself"},
        {"a report over an import file", "a localhost /srv/a\n",
         {"--report", Path("out/./a/Import_Sales.txt")}, 2, "is a file of the chain itself"},
        {"a NUL byte that would cut the folder short", std::string("a localhost /srv/a\0/b\n", 22), {}, 2,
         "line 1: a NUL byte in the line"},
        {"a folder that the run would take for an option", "a localhost /srv/a\nb localhost --check\n", {}, 2,
         "line 2: the host and the database folder cannot start with '-'"},
        {"a report over a folder", "a localhost /srv/a\n", {"--report", m_folder}, 2, "is not a file"},
        {"a report over a pipe", "a localhost /srv/a\n", {"--report", Path("report.fifo")}, 2, "is not a file"},
        {"a report over a link to a device", "a localhost /srv/a\n", {"--report", Path("null-device")}, 2,
         "is not a file"},
        {"a period in the wrong form", "a localhost /srv/a\n", {"--period", "10.2026"}, 2, "--period: expected"},
        {"a file where the output folder should be", "a localhost /srv/a\n", {"--output", Path("a-file")}, 1,
         "the output folder '" + Path("a-file") + "' cannot be created"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TProgramEnd ended = Run(Chain(c.List, c.More));
        EXPECT_EQ(ended.Status, c.Status);
        EXPECT_NE(ended.Err.find(c.Error), std::string::npos) << ended.Err;
        // A refused command prints no summary, not even an empty one.
        EXPECT_EQ(ended.Out, "");
        // Neither the output folder nor anything in it may exist, also in the last case, where a
        // second --output takes the place of the first.
        EXPECT_FALSE(fs::exists(Path("out")));
        EXPECT_EQ(ReadWhole(Path("a-file")), "not a folder");
        EXPECT_TRUE(fs::is_fifo(Path("report.fifo")));
        EXPECT_TRUE(fs::is_symlink(Path("null-device")));
    }
}

// The test plays the first chain by holding the lock itself. The same command is refused while the
// lock is held and succeeds once it is released.
TEST_F(CliChain, SecondChainIntoTheSameFolderIsRefused)
{
    const auto database = TestDatabase::Create(true);
    const std::vector<std::string> args = Chain("central localhost " + database->Folder() + "\n");
    // The folder has to exist before the lock file can be created in it.
    fs::create_directories(Path("out"));
    // Holds the lock as a running chain does.
    const int lock = ::open(Path("out/.export-kredora-chain.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // flock ties the lock to this open file, so the program, which opens the file for itself,
    // finds it taken until the descriptor is closed below.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const TProgramEnd refused = Run(args);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err, "export-kredora-cli: another chain run is writing into '" + Path("out") +
                               "'; this one writes nothing\n");
    EXPECT_EQ(refused.Out, "");
    EXPECT_FALSE(fs::exists(Path("out/central")));

    ::close(lock);
    // The lock file is still there at this point; what counts is the lock on it, so a file left
    // behind does not block later chains.
    const TProgramEnd after = Run(args);
    EXPECT_EQ(after.Status, 0) << after.Err;
    EXPECT_TRUE(fs::exists(Output("central", "Import_Sales.txt")));
}

// The run of blocked exports without trouble, but its sales file cannot be put into place. The
// other pharmacy uses the same database and must not be affected.
TEST_F(CliChain, FolderInPlaceOfAnImportFileFailsThatPharmacyOnly)
{
    const auto database = TestDatabase::Create(true);
    WriteEarlierFiles("blocked");
    fs::remove(Output("blocked", "Import_Sales.txt"));
    // A folder now has the name of the sales file, while the deliveries file next to it is still
    // the earlier one.
    fs::create_directories(Output("blocked", "Import_Sales.txt"));
    const TProgramEnd ended = Run(Chain("open localhost " + database->Folder() + "\nblocked localhost " +
                                            database->Folder() + "\n",
                                        {"--report", Path("chain.json")}));

    EXPECT_EQ(ended.Status, 1) << ended.Err;
    EXPECT_NE(SummaryLine(ended.Out, "open").find(" success "), std::string::npos) << ended.Out;
    // The outcome "failed" goes with a run that itself ended with 0, as the report shows below:
    // the failure came when its files were put into place.
    EXPECT_NE(SummaryLine(ended.Out, "blocked").find(" failed "), std::string::npos) << ended.Out;
    // neither file replaced: the deliveries file is not given up for a sales file that cannot follow
    EXPECT_EQ(ReadWhole(Output("blocked", "Import_Deliveries.txt")), "earlier deliveries of blocked\r\n");
    EXPECT_TRUE(fs::is_directory(Output("blocked", "Import_Sales.txt")));
    EXPECT_EQ(NewFilesIn(Path("out")), std::vector<std::string>());
    const QJsonObject entry = ReadJson(Path("chain.json"))["pharmacies"].toArray()[1].toObject();
    EXPECT_EQ(entry["exitStatus"].toInt(), 0);
    EXPECT_NE(Str(entry["error"]).find("is a folder"), std::string::npos) << Str(entry["error"]);
}

// Writing the summary fails in both cases, by a pipe without a reader or by a closed descriptor.
// The exports, the report and status 0 must not suffer from it.
TEST_F(CliChain, StandardOutputThatNobodyReadsCannotCutTheChainShort)
{
    const auto database = TestDatabase::Create(true);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]);  // the reader has gone before the summary is written
    const std::vector<std::pair<const char*, TStandardOutput>> cases = {
        {"a pipe without a reader", {TStandardOutput::Descriptor, pipeFds[1]}},
        {"a closed standard output", {TStandardOutput::Closed}},
    };
    for (const auto& [what, output] : cases) {
        SCOPED_TRACE(what);
        // Cleared so that the sizes checked below belong to this round's files.
        fs::remove_all(Path("out"));
        const TProgramEnd ended =
            Start(Chain("a localhost " + database->Folder() + "\nb localhost " + database->Folder() + "\n",
                        {"--report", Path("chain.json")}),
                  "chain", output)
                ->Wait();
        // Status holds the negative signal number when a signal ended the process, so the minus
        // turns it back, for instance -13 into 13 for SIGPIPE.
        EXPECT_TRUE(ended.Exited) << "ended by signal " << -ended.Status;
        EXPECT_EQ(ended.Status, 0) << ended.Err;
        EXPECT_EQ(ReadJson(Path("chain.json"))["counts"].toObject()["succeeded"].toInt(), 2);
        EXPECT_GT(fs::file_size(Output("b", "Import_Sales.txt")), 1000u);
        // With standard output closed, descriptor 1 is free and the next file opened could get it.
        // An empty lock file shows that the summary did not end up there.
        EXPECT_EQ(fs::file_size(Path("out/.export-kredora-chain.lock")), 0u);
    }
    ::close(pipeFds[1]);
}

// A file where a pharmacy's folder should be: that pharmacy fails before it runs, and the
// report names no log or report of it that does not exist.
TEST_F(CliChain, FileInPlaceOfAPharmacysFolderFailsThatPharmacyOnly)
{
    const auto database = TestDatabase::Create(true);
    fs::create_directories(Path("out"));
    // The chain needs a folder of this name for the pharmacy, so its folder cannot be created.
    std::ofstream(Path("out/blocked")) << "not a folder";
    const TProgramEnd ended = Run(Chain("open localhost " + database->Folder() + "\nblocked localhost " +
                                            database->Folder() + "\n",
                                        {"--report", Path("chain.json")}));

    EXPECT_EQ(ended.Status, 1) << ended.Err;
    EXPECT_NE(SummaryLine(ended.Out, "open").find(" success "), std::string::npos) << ended.Out;
    EXPECT_NE(SummaryLine(ended.Out, "blocked").find(" failed "), std::string::npos) << ended.Out;
    EXPECT_EQ(ReadWhole(Path("out/blocked")), "not a folder");
    const QJsonArray pharmacies = ReadJson(Path("chain.json"))["pharmacies"].toArray();
    ASSERT_EQ(pharmacies.size(), 2);
    const QJsonObject open = pharmacies[0].toObject();
    // The counterpart to blocked: where a log and a report are named, they must exist.
    EXPECT_TRUE(fs::is_regular_file(Str(open["log"]))) << Str(open["log"]);
    EXPECT_TRUE(fs::is_regular_file(Str(open["report"]))) << Str(open["report"]);
    const QJsonObject blocked = pharmacies[1].toObject();
    EXPECT_NE(Str(blocked["error"]).find("cannot be created"), std::string::npos) << Str(blocked["error"]);
    // Null instead of a path, as the run never started and left neither.
    EXPECT_TRUE(blocked["log"].isNull()) << Str(blocked["log"]);
    EXPECT_TRUE(blocked["report"].isNull()) << Str(blocked["report"]);
}

// Standard output and error into a pipe whose reader has gone (`2>&1 | head -c 1` after head
// ended): the chain still ends with its own status, not by SIGPIPE.
TEST_F(CliChain, ErrorsThatNobodyReadsLeaveTheStatusAsItIs)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]);
    // The last value sends standard error into the same broken pipe, so the error message itself
    // is what cannot be written.
    const TStandardOutput output{TStandardOutput::Descriptor, pipeFds[1], true};
    struct TCase {
        const char* What;
        std::string List;
        std::vector<std::string> More;
    };
    // Both are refused before anything runs, so the message and status 2 are all that these
    // commands give.
    const std::vector<TCase> cases = {
        {"a bad line in the list", "../x localhost /srv/x\n", {}},
        {"a wrong option", "a localhost /srv/a\n", {"--jobs", "0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TProgramEnd ended = Start(Chain(c.List, c.More), "chain", output)->Wait();
        EXPECT_TRUE(ended.Exited) << "ended by signal " << -ended.Status;
        EXPECT_EQ(ended.Status, 2);
    }
    ::close(pipeFds[1]);
}

// The run is held by a server that never answers, which leaves time to kill it. It cannot write a
// report of its own then, so the one checked at the end has to come from the chain.
TEST_F(CliChain, RunKilledFromOutsideGetsAReportFromTheChain)
{
    const auto database = TestDatabase::Create(true);
    const TSilentServer silent;
    WriteEarlierFiles("crashing");
    const auto chain = Start(Chain("crashing " + silent.Host() + " /srv/a\ncentral localhost " + database->Folder() +
                                       "\n",
                                   {"--jobs", "2", "--report", Path("chain.json")}),
                             "chain");
    std::vector<std::string> runs;
    // The path below the pharmacy's folder picks the run of that pharmacy. Each entry begins with
    // the process id, which std::stoi reads up to the first character that is no digit.
    ASSERT_TRUE(Eventually([&] { return !(runs = ProcessesNaming(Path("out/crashing/"))).empty(); }));
    ::kill(std::stoi(runs[0]), SIGKILL);
    const TProgramEnd ended = chain->Wait();

    EXPECT_EQ(ended.Status, 1) << ended.Err;
    EXPECT_NE(SummaryLine(ended.Out, "crashing").find(" crashed "), std::string::npos) << ended.Out;
    EXPECT_NE(SummaryLine(ended.Out, "central").find(" success "), std::string::npos) << ended.Out;
    ExpectEarlierFilesKept("crashing");
    const QJsonObject entry = ReadJson(Path("chain.json"))["pharmacies"].toArray()[0].toObject();
    // A process ended by a signal has no exit status, so this field is null and the signal stands
    // in a field of its own.
    EXPECT_TRUE(entry["exitStatus"].isNull());
    EXPECT_EQ(entry["signal"].toInt(), SIGKILL);
    EXPECT_NE(Str(entry["error"]).find("SIGKILL"), std::string::npos) << Str(entry["error"]);
    const QJsonObject own = ReadJson(Str(entry["report"]));
    EXPECT_EQ(Str(own["outcome"]), "crashed");
    EXPECT_TRUE(own["exitStatus"].isNull());
    EXPECT_EQ(Str(own["database"]), "127.0.0.1/" + silent.Host().substr(10) + ":/srv/a/Medikon2.gdb");
    EXPECT_EQ(Str(own["chain"].toObject()["importFiles"]), "kept");
}

// Paths are bytes: an output folder named in Windows-1251 is no UTF-8, and each run's own
// report and error text must still be found there.
TEST_F(CliChain, OutputFolderInWindows1251KeepsEachRunsReportAndError)
{
    const auto database = TestDatabase::Create(true);
    // The byte 0xC0 never occurs in valid UTF-8, so this path cannot pass through a Unicode string
    // and come back the same.
    const std::string output = Path("\xC0\xEF\xF2\xE5\xEA\xE8");
    std::vector<std::string> args = Chain("good localhost " + database->Folder() + "\nclosed localhost " + m_folder +
                                          "/no database\n",
                                          {"--report", Path("chain.json")});
    // Element 3 of the arguments is the value of the output folder.
    args[3] = output;
    const TProgramEnd ended = Run(args);

    EXPECT_EQ(ended.Status, 1) << ended.Err;
    EXPECT_NE(SummaryLine(ended.Out, "good").find(" success "), std::string::npos) << ended.Out;
    EXPECT_GT(fs::file_size(output + "/good/Import_Sales.txt"), 1000u);
    const QJsonArray pharmacies = ReadJson(Path("chain.json"))["pharmacies"].toArray();
    ASSERT_EQ(pharmacies.size(), 2);
    // Looks for the report in the folder itself. The path in chain.json is no help here, because
    // JSON text is Unicode and cannot carry these bytes unchanged.
    const auto ownReport = [&](const std::string& pharmacy) {
        std::vector<fs::path> reports;
        for (const auto& entry : fs::directory_iterator(output + "/" + pharmacy + "/reports"))
            if (entry.path().extension() == ".json")
                reports.push_back(entry.path());
        // An expectation, as a fatal assertion cannot be used in a function that returns a value;
        // the next line copes with an empty list.
        EXPECT_EQ(reports.size(), 1u) << pharmacy;
        return reports.empty() ? QJsonObject() : ReadJson(reports[0].string());
    };
    // the run's own report, with its steps and files, not one the chain made up for it
    const QJsonObject good = ownReport("good");
    EXPECT_GE(good["steps"].toArray().size(), 4);
    EXPECT_EQ(good["files"].toArray().size(), 2);
    EXPECT_EQ(Str(good["chain"].toObject()["importFiles"]), "replaced");
    // the run's error text, in both reports
    const QJsonObject closed = ownReport("closed");
    EXPECT_EQ(Str(closed["outcome"]), "noConnection");
    EXPECT_FALSE(Str(closed["error"]).empty());
    // The error stands in the run's own field, in the chain's section of the same report and in
    // the chain's report, and must be the same text in all three.
    EXPECT_EQ(Str(closed["chain"].toObject()["error"]), Str(closed["error"]));
    EXPECT_EQ(Str(pharmacies[1].toObject()["error"]), Str(closed["error"]));
}

// A full disk takes the run's log and its report: the chain still tells why the pharmacy failed.
TEST_F(CliChain, RunThatLeftNoErrorTextIsStillExplained)
{
    const auto database = TestDatabase::Create(true);
    fs::create_directories(Path("full"));
    if (::mount("tmpfs", Path("full").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
    // Unmounts when the test is left, also by a failed assertion. MNT_DETACH lets this work while
    // something still uses the folder, and the test's folder can then be removed.
    struct TUnmount {
        std::string Folder;
        ~TUnmount() { ::umount2(Folder.c_str(), MNT_DETACH); }
    } unmount{Path("full")};
    // Created while there is still room, so that the run gets as far as its export before it meets
    // the full disk.
    fs::create_directories(Path("full/out/central/reports"));
    {
        std::ofstream filler(Path("full/filler"), std::ios::binary);
        const std::string block(4096, 'x');
        // Fills the 64 KB in blocks of 4 KB, at most 16 of them, until one fails. The flush sends
        // each block to the disk at once, so that the failure shows in the loop's condition.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    // The chain's own report lies outside the full file system and can still be written.
    std::vector<std::string> args =
        Chain("central localhost " + database->Folder() + "\n", {"--report", Path("chain.json")});
    args[3] = Path("full/out");
    const TProgramEnd ended = Run(args);

    EXPECT_EQ(ended.Status, 1) << ended.Err;
    EXPECT_NE(SummaryLine(ended.Out, "central").find(" exportFailed "), std::string::npos) << ended.Out;
    const QJsonObject entry = ReadJson(Path("chain.json"))["pharmacies"].toArray()[0].toObject();
    EXPECT_EQ(Str(entry["outcome"]), "exportFailed");
    EXPECT_EQ(entry["exitStatus"].toInt(), 1);
    // This text is the chain's own, made from the exit status, since the run had no room to leave
    // one.
    EXPECT_EQ(Str(entry["error"]), "the run ended with exit status 1 and left no error text");
    EXPECT_FALSE(fs::exists(Path("full/out/central/Import_Sales.txt")));
}

// A list read from a pipe whose writer never ends it (a generator that hangs): a signal still
// ends the chain in order, and nothing is written.
TEST_F(CliChain, SignalWhileTheListIsReadFromAPipeEndsTheChain)
{
    ASSERT_EQ(::mkfifo(Path("pharmacies.fifo").c_str(), 0600), 0);
    std::vector<std::string> args = Chain("", {"--report", Path("chain.json")});
    // Element 1 of the arguments is the list; the pipe takes its place.
    args[1] = Path("pharmacies.fifo");
    const auto chain = Start(args, "chain");
    // Opened for writing once the chain has it open for reading; then the writer stays silent.
    int writer = -1;
    // Opening a pipe for writing without blocking fails while nobody has it open for reading.
    // Success therefore means that the chain has reached its list.
    ASSERT_TRUE(Eventually([&] {
        writer = ::open(Path("pharmacies.fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    }));
    // These 23 bytes end in the middle of a line, so the chain has read something and still has to
    // wait for more.
    ASSERT_GT(::write(writer, "central localhost /srv/", 23), 0);
    chain->Signal(SIGTERM);
    siginfo_t info{};
    // WNOWAIT asks whether the chain has ended without collecting it, which leaves that to Wait
    // below. The process id is set to 0 first, because with WNOHANG the call also returns 0 while
    // the chain still runs.
    const bool ended = Eventually([&] {
        info.si_pid = 0;
        return ::waitid(P_PID, static_cast<id_t>(chain->Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == chain->Pid();
    }, std::chrono::seconds(60));
    ::close(writer);
    // The pipe is closed before this check and before Wait: a chain still stuck in reading then
    // gets the end of its list, and the test does not wait with it.
    EXPECT_TRUE(ended) << "the chain still waits for its list after SIGTERM";
    const TProgramEnd end = chain->Wait();

    EXPECT_TRUE(end.Exited);
    EXPECT_EQ(end.Status, 143) << end.Err;
    EXPECT_NE(end.Err.find("export-kredora-cli: the chain was interrupted by SIGTERM (signal 15)"), std::string::npos)
        << end.Err;
    EXPECT_FALSE(fs::exists(Path("out")));
}

// A signal the caller set to be ignored (nohup's SIGHUP, SIGINT of a job started in the
// background) does not stop the chain; the next one that is not ignored does.
TEST_F(CliChain, SignalTheCallerIgnoresLeavesTheChainRunning)
{
    struct TCase {
        const char* What;
        int Ignored;  // 0: none
        int Sent;     // Ignored, or not ignored when Ignored is 0
        int Status;
        std::string Error;
    };
    // The statuses are 128 plus the signal number: 143 for SIGTERM (15), 129 for SIGHUP (1). In
    // the first two cases the ignored signal must leave no trace, so SIGTERM is the one named.
    const std::vector<TCase> cases = {
        {"SIGHUP ignored as by nohup", SIGHUP, SIGHUP, 143, "interrupted by SIGTERM (signal 15)"},
        {"SIGINT ignored as for a job in the background", SIGINT, SIGINT, 143, "interrupted by SIGTERM (signal 15)"},
        {"SIGHUP not ignored", 0, SIGHUP, 129, "interrupted by SIGHUP (signal 1)"},
    };
    // The chain waits on this pipe for its list, which keeps it running until a signal comes. All
    // three rounds use the same pipe.
    ASSERT_EQ(::mkfifo(Path("pharmacies.fifo").c_str(), 0600), 0);
    std::vector<std::string> args = Chain("");
    args[1] = Path("pharmacies.fifo");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The chain inherits what the test ignores while it starts (and nothing the test's own
        // caller ignores).
        struct sigaction previous{};
        struct sigaction startWith{};
        // An ignored signal stays ignored across exec, so the child starts with this setting. The
        // test's own setting is put back right after the start.
        startWith.sa_handler = c.Ignored != 0 ? SIG_IGN : SIG_DFL;
        ::sigaction(c.Sent, &startWith, &previous);
        const auto chain = Start(args, "chain");
        ::sigaction(c.Sent, &previous, nullptr);
        // The chain is reading its list once the pipe can be opened for writing.
        int writer = -1;
        ASSERT_TRUE(Eventually([&] {
            writer = ::open(Path("pharmacies.fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        }));
        chain->Signal(c.Sent);
        // Sent in each case: it ends the chain where the first signal is ignored. In the third
        // case SIGHUP must still be the one named, though SIGTERM follows at once.
        chain->Signal(SIGTERM);
        const TProgramEnd ended = chain->Wait();
        ::close(writer);
        EXPECT_TRUE(ended.Exited) << "ended by signal " << -ended.Status;
        EXPECT_EQ(ended.Status, c.Status) << ended.Err;
        EXPECT_NE(ended.Err.find(c.Error), std::string::npos) << ended.Err;
    }
}

// A run that does not end on SIGTERM (stopped here, as a run stuck in the kernel or one that
// ignores the signal would be) gets SIGKILL 10 s later, and the chain says which signal ended it.
TEST_F(CliChain, RunThatOutlivesSigtermIsKilledTenSecondsLater)
{
    struct TCase {
        const char* What;
        std::vector<std::string> More;
        int ChainSignal;  // sent to the chain once the run is stopped; 0: none
        int ChainStatus;
        std::string Outcome;
        std::string Error;
        // 18 s is the limit of 8 s plus the 10 s between the two signals. In the second case just
        // the 10 s count.
        std::chrono::seconds AtLeast;  // from the chain's start, or from the chain's signal
    };
    const std::vector<TCase> cases = {
        {"time limit", {"--timeout", "8"}, 0, 1, "timedOut",
         "no end within the time limit of 8 s; ended with SIGKILL 10 s after SIGTERM", std::chrono::seconds(18)},
        {"the chain's SIGTERM", {}, SIGTERM, 143, "interrupted", "ended with SIGKILL 10 s after the chain's signal",
         std::chrono::seconds(10)},
    };
    // The run would hang on this server in any case; stopping it also keeps it from ending on
    // SIGTERM.
    const TSilentServer silent;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Path("out"));
        std::vector<std::string> more = c.More;
        more.insert(more.end(), {"--report", Path("chain.json")});
        // Taken before the chain starts, so the measured time can be longer than the run's but not
        // shorter, which suits a check for a minimum.
        const auto started = std::chrono::steady_clock::now();
        const auto chain = Start(Chain("stuck " + silent.Host() + " /srv/stuck\n", more), "chain");
        std::vector<std::string> runs;
        ASSERT_TRUE(Eventually([&] { return !(runs = ProcessesNaming(Path("out/stuck/"))).empty(); }));
        const pid_t run = std::stoi(runs[0]);
        // A stopped process does not act on SIGTERM until it is continued, while SIGKILL ends it
        // even so.
        ASSERT_EQ(::kill(run, SIGSTOP), 0);
        // Stopped before the chain's SIGTERM could end it: still there to be stopped.
        ASSERT_TRUE(Eventually([&] {
            // In this file the state follows the program's name in brackets; T means stopped. It
            // is polled because the stop may take effect a moment after kill returns.
            const std::string stat = ReadWhole("/proc/" + std::to_string(run) + "/stat");
            return stat.find(") T ") != std::string::npos;
        })) << "the run ended before it could be stopped";
        auto from = started;
        if (c.ChainSignal != 0) {
            // Read before the signal is sent, for the same reason as the start time above.
            from = std::chrono::steady_clock::now();
            chain->Signal(c.ChainSignal);
        }
        const TProgramEnd ended = chain->Wait();
        const auto took = std::chrono::steady_clock::now() - from;

        EXPECT_TRUE(ended.Exited);
        EXPECT_EQ(ended.Status, c.ChainStatus) << ended.Err;
        // There is no upper limit, so a slow machine does not fail the test.
        EXPECT_GE(took, c.AtLeast) << "SIGKILL came before its 10 s";
        EXPECT_NE(SummaryLine(ended.Out, "stuck").find(" " + c.Outcome + " "), std::string::npos) << ended.Out;
        EXPECT_EQ(ProcessesNaming(Path("out/stuck/")), std::vector<std::string>());
        const QJsonArray pharmacies = ReadJson(Path("chain.json"))["pharmacies"].toArray();
        ASSERT_EQ(pharmacies.size(), 1);
        const QJsonObject entry = pharmacies[0].toObject();
        EXPECT_EQ(Str(entry["outcome"]), c.Outcome);
        EXPECT_TRUE(entry["exitStatus"].isNull());
        EXPECT_EQ(entry["signal"].toInt(), SIGKILL);
        EXPECT_EQ(Str(entry["error"]), c.Error);
        // The stopped run could not write this report, yet it must carry the same outcome and
        // error as the chain's entry.
        const QJsonObject own = ReadJson(Str(entry["report"]));
        EXPECT_EQ(Str(own["outcome"]), c.Outcome);
        EXPECT_EQ(Str(own["error"]), c.Error);
        EXPECT_EQ(Str(own["chain"].toObject()["importFiles"]), "kept");
    }
}

// Standard error a full pipe that nobody reads (`2>&1 | less`, not scrolled): the progress lines
// are dropped and counted, and the chain still ends each run, keeps its time limits and sums up.
TEST_F(CliChain, AStalledReaderOfTheProgressNeverStopsTheChain)
{
    const auto database = TestDatabase::Create(true);
    const TSilentServer silent;
    const std::vector<std::string> args =
        Chain("central localhost " + database->Folder() + "\nsilent " + silent.Host() + " /srv/a\n",
              {"--progress", "--timeout", "3", "--report", Path("chain.json")});
    int errPipe[2];
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    ::fcntl(errPipe[1], F_SETPIPE_SZ, 4096);
    ::fcntl(errPipe[1], F_SETFL, O_NONBLOCK);
    const std::string fill(4096, 'x');
    // Writes until the pipe takes no more; without O_NONBLOCK the last write would block the test
    // itself. The flag is cleared afterwards, so the chain receives an ordinary blocking pipe that
    // is already full.
    while (::write(errPipe[1], fill.data(), fill.size()) > 0) {
    }
    ::fcntl(errPipe[1], F_SETFL, 0);
    const std::string outFile = Path("chain.out");
    // Set up by hand, because TStandardOutput can send standard error to a descriptor only
    // together with standard output, and here the summary has to go to a file.
    TTestProcessOptions options;
    options.In = {TTestStream::Inherit, "", -1};
    options.Out = TTestStream::ToFile(outFile);
    options.Err = TTestStream::ToDescriptor(errPipe[1]);
    bool ended = false;
    TTestProcessEnd end;
    {
        TTestProcess chain(KREDORA_CLI_PATH, args, options);
        ::close(errPipe[1]);
        // Waits at most 120 s and tells through ended whether the chain finished. The pipe's read
        // end stays open until then: closed earlier, it would turn a blocked write into a failed
        // one and the test would miss its point.
        end = chain.Wait(std::chrono::seconds(120), &ended);
    }
    ::close(errPipe[0]);
    ASSERT_TRUE(ended) << "the chain waited for the reader of its standard error";
    ASSERT_TRUE(end.Exited);
    // Status 1 comes from the pharmacy that ran into its time limit, not from the lost progress
    // lines.
    EXPECT_EQ(end.Status, 1);
    const std::string out = ReadWhole(outFile);
    EXPECT_NE(SummaryLine(out, "central").find(" success "), std::string::npos) << out;
    EXPECT_NE(SummaryLine(out, "silent").find(" timedOut "), std::string::npos) << out;
    // The pipe stays full to the end, so no progress line gets through. The number depends on how
    // many such lines the chain writes for two pharmacies and changes with them.
    EXPECT_EQ(ReadJson(Path("chain.json"))["progressLinesDropped"].toInt(), 4);
}
