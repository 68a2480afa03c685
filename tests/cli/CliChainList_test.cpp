// The pharmacy list of the chain command and the chain's own options.
#include "chain/ChainList.h"
#include "chain/ChainPharmacy.h"
#include "cli/CliCommandLine.h"
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// One row of the table below. Text goes through ParseChainList, and the outcome is compared with
// both Pharmacies and Error, so an accepted row leaves Error empty and a refused row leaves
// Pharmacies empty.
struct TListCase {
    // Printed when a check on the row fails; it is the only thing that tells which row of the loop
    // went wrong.
    const char* What;
    // A std::string and not a plain C string, because some rows hold NUL bytes. Such a row must be
    // built with an explicit length, otherwise the text would end at its first NUL.
    std::string Text;
    // Accepted: the pharmacies as NAME|HOST|FOLDER@LINE; refused: a part of the message.
    std::vector<std::string> Pharmacies;
    // Searched for inside the message and not compared whole, so a row may give just the part that
    // matters. Empty means that the list must be accepted.
    std::string Error;
};

std::string Describe(const TChainPharmacy& pharmacy)
{
    return pharmacy.Name + "|" + pharmacy.Host + "|" + pharmacy.DatabaseFolder + "@" + std::to_string(pharmacy.Line);
}

// Goes through the command finder and not the option parser: what is tested is which command the
// arguments choose, before their values are judged.
bool IsChain(const std::vector<std::string>& args)
{
    return FindCliCommand(args) == TCliCommand::Chain;
}

} // namespace

TEST(CliChainList, AcceptsOrRefusesEachShapeOfLine)
{
    const std::vector<TListCase> cases = {
        {"comments, blank lines, blanks in the folder", "# NAME HOST FOLDER\n\ncentral localhost /srv/medikon/central\n"
                                                        "  # indented comment\nold-town pharmacy-3.lan  /srv/medikon/old town  \n",
         {"central|localhost|/srv/medikon/central@3", "old-town|pharmacy-3.lan|/srv/medikon/old town@5"}, ""},
        {"CR LF line ends and a byte-order mark", "\xEF\xBB\xBF" "a localhost /srv/a\r\nb 127.0.0.1/3051 C:\\Medikon2\\Data\r\n",
         {"a|localhost|/srv/a@1", "b|127.0.0.1/3051|C:\\Medikon2\\Data@2"}, ""},
        {"tabs between the parts, no line end at the end", "x_1.2\tlocalhost\t/srv/x",
         {"x_1.2|localhost|/srv/x@1"}, ""},
        {"Windows-1251 bytes in the folder", "cp localhost /srv/\xC0\xEF\xF2\xE5\xEA\xE0\n",
         {"cp|localhost|/srv/\xC0\xEF\xF2\xE5\xEA\xE0@1"}, ""},
        {"a line with two parts", "a localhost /srv/a\nb localhost\n", {}, "line 2: expected NAME HOST DATABASE_FOLDER"},
        {"a line with one part", "lonely\r\n", {}, "line 1: expected NAME HOST DATABASE_FOLDER"},
        {"a name that climbs out of the output folder", "../x localhost /srv/x\n", {}, "line 1: '../x' is not a pharmacy name"},
        {"a hidden name", ".hidden localhost /srv/x\n", {}, "line 1: '.hidden' is not a pharmacy name"},
        {"a name with a slash", "a/b localhost /srv/x\n", {}, "line 1: 'a/b' is not a pharmacy name"},
        {"a name in Cyrillic", "\xD0\xB0\xD0\xBF localhost /srv/x\n", {}, "is not a pharmacy name"},
        {"a name too long", std::string(65, 'n') + " localhost /srv/x\n", {}, "line 1: '"},
        {"a duplicate name", "a localhost /srv/a\n# other\na 10.0.0.2 /srv/b\n", {},
         "line 3: the name 'a' is already used on line 1"},
        {"names that differ in case only", "Central localhost /a\ncentral localhost /b\n", {},
         "line 2: the name 'central' is already used on line 1"},
        {"a NUL byte in the folder", std::string("a localhost /srv/a\nb localhost /srv/b\0/other\n", 45), {},
         "line 2: a NUL byte in the line"},
        {"a folder that reads as an option", "a localhost --check\n", {},
         "line 1: the host and the database folder cannot start with '-'"},
        {"a host that reads as an option", "a\t-h /srv/a\n", {}, "line 1: the host and the database folder cannot"},
        {"CR line ends alone", "a localhost /srv/a\rb localhost /srv/b\r\rc localhost /srv/c",
         {"a|localhost|/srv/a@1", "b|localhost|/srv/b@2", "c|localhost|/srv/c@4"}, ""},
        {"CR CR LF line ends", "a localhost /srv/a\r\r\nb localhost /srv/b\r\r\n",
         {"a|localhost|/srv/a@1", "b|localhost|/srv/b@2"}, ""},
        {"mixed line ends", "a localhost /srv/a\nb localhost /srv/b\r\nc localhost /srv/c\r",
         {"a|localhost|/srv/a@1", "b|localhost|/srv/b@2", "c|localhost|/srv/c@3"}, ""},
        {"bytes that are not printable UTF-8 are escaped", "\x8B\x1B[2J\xFF\n", {},
         "line 1: expected NAME HOST DATABASE_FOLDER, got '\\x8B\\x1B[2J\\xFF'"},
        {"a comment after the folder", "a localhost /srv/a  # main pharmacy\nb\tlocalhost\t/srv/b\t#x\n",
         {"a|localhost|/srv/a@1", "b|localhost|/srv/b@2"}, ""},
        {"a comment after a folder with blanks", "old localhost /srv/old town # since 2019\r\n",
         {"old|localhost|/srv/old town@1"}, ""},
        {"a '#' inside a word is kept", "a localhost /srv/a#2\nb host#1 C:\\Data#x\n",
         {"a|localhost|/srv/a#2@1", "b|host#1|C:\\Data#x@2"}, ""},
        {"the forms of a path", "u srv \\\\fs\\share\\db\nd srv d:/Medikon\nw srv C:\\\n",
         {"u|srv|\\\\fs\\share\\db@1", "d|srv|d:/Medikon@2", "w|srv|C:\\@3"}, ""},
        {"a comment in place of the folder", "a localhost /srv/a\nb localhost # /srv/b\n", {},
         "line 2: expected NAME HOST DATABASE_FOLDER"},
        {"a blank in the name shifts the parts", "a localhost /srv/a\nmy pharmacy localhost /db\n", {},
         "line 2: the database folder 'localhost /db' is not a path"},
        {"a folder that is not a path", "a localhost data\n", {}, "line 1: the database folder 'data' is not a path"},
        {"a drive without its delimiter", "a localhost C:Data\n", {}, "line 1: the database folder 'C:Data' is not"},
        {"a fourth part that is a path", "a localhost /srv/a /srv/b\n", {}, "line 1: more than three parts"},
        {"a fourth part that is a Windows path", "a\tlocalhost\tC:\\a\tD:\\b\n", {}, "line 1: more than three parts"},
        {"UTF-16LE as Notepad saves it", std::string("\xFF\xFE" "a\0 \0h\0 \0/\0x\0\r\0\n\0", 18), {},
         "the list is UTF-16 text (UTF-16LE with a byte-order mark)"},
        {"UTF-16LE without its mark", std::string("a\0 \0h\0 \0/\0x\0", 12), {},
         "the list is UTF-16 text (UTF-16LE without a byte-order mark)"},
        {"UTF-16BE", std::string("\xFE\xFF\0a\0 \0h\0 \0/\0x", 14), {},
         "the list is UTF-16 text (UTF-16BE with a byte-order mark)"},
        {"only comments", "# nobody\n\n", {}, "the list names no pharmacy"},
        {"an empty file", "", {}, "the list names no pharmacy"},
    };
    // Both results start empty for each row, so nothing left by an earlier row can satisfy a later
    // one.
    for (const TListCase& c : cases) {
        std::vector<std::string> parsed;
        std::string error;
        try {
            // A refusal is thrown by the call itself, before the first pass of the loop, so
            // `parsed` stays empty for a refused list, even when its first lines were good.
            for (const TChainPharmacy& pharmacy : ParseChainList(c.Text))
                parsed.push_back(Describe(pharmacy));
        } catch (const std::invalid_argument& refused) {
            // Only std::invalid_argument counts as a refusal. An exception of another type leaves
            // the test and fails it, and the remaining rows are not run.
            error = refused.what();
        }
        // Checked for refused rows too, where it proves that no pharmacy came out. EXPECT and not
        // ASSERT, so that one bad row does not hide the rows after it.
        EXPECT_EQ(parsed, c.Pharmacies) << c.What;
        // The empty case needs a comparison of its own: searching for an empty string succeeds in
        // any message, so the check below would let an unexpected refusal pass.
        if (c.Error.empty())
            EXPECT_EQ(error, "") << c.What;
        else
            EXPECT_NE(error.find(c.Error), std::string::npos) << c.What << ": " << error;
    }
}

// The example shipped with the package is a list the chain takes, comments and all.
TEST(CliChainList, TheShippedExampleIsAValidList)
{
    std::vector<std::string> parsed;
    for (const TChainPharmacy& pharmacy : ReadChainList(std::string(KREDORA_SOURCE_DIR) + "/docs/examples/pharmacies.list"))
        parsed.push_back(Describe(pharmacy));
    EXPECT_EQ(parsed, (std::vector<std::string>{"central|localhost|/srv/medikon/central@5",
                                                "riverside|192.168.10.21|/var/lib/medikon@6",
                                                "old-town|pharmacy-3.lan|/srv/medikon/old town@7",
                                                "harbour|10.0.4.7/3051|C:\\Medikon2\\Data@8"}));
}

// A list that cannot be read, cannot be a list or is far too large is refused with the reason,
// before anything of it is taken (an endless device or a database named by mistake is never read).
TEST(CliChainList, AnUnreadableListIsNamed)
{
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place. Each run gets a folder of its own.
    char pattern[] = "/tmp/kredora-chain-list-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string large = folder + "/Medikon2.gdb";
    {
        // The stream is a temporary, closed at the end of the statement, so the text is in the
        // file before its size is changed below.
        std::ofstream(large, std::ios::binary) << "a localhost /srv/a\n";
    }
    // One byte over the limit: 4 << 20 is 4194304, and the file becomes 4194305 bytes. The part
    // added by resize_file reads as zeros, so nothing that large has to be written. The file still
    // starts with a valid entry.
    std::filesystem::resize_file(large, (std::size_t{4} << 20) + 1);
    // The first two reasons hold the system's own error texts in English. The two devices have no
    // end, so a reader that tried to take them whole would hang the test instead of failing it.
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/pharmacies.list", "cannot be read: No such file or directory"},
        {"/tmp", "cannot be read: Is a directory"},
        {"/dev/zero", "is not a regular file, a pipe or a terminal"},
        {"/dev/urandom", "is not a regular file, a pipe or a terminal"},
        {large, "holds more than 4 MiB: not a list of pharmacies"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            // The result is dropped, as only the exception matters; the next line is reached only
            // when the list was wrongly accepted.
            ReadChainList(path);
            ADD_FAILURE() << path;
        } catch (const std::invalid_argument& error) {
            // Compared whole, so the option, the path and the reason must all be in the message,
            // and a complaint about the content cannot pass for the check of the size.
            EXPECT_EQ(std::string(error.what()), "--chain: the list '" + path + "' " + reason);
        }
    }
    // Failed checks above do not stop the test, so the folder is removed after them too.
    std::filesystem::remove_all(folder);
}

TEST(CliChainOptions, TakesTheChainOptionsAndPassesTheRestToTheExport)
{
    // The day is handed to the parser, so 'last-month' does not depend on the clock: from 15
    // December 2026 it must give 1 to 30 November.
    const TDateTime today = EncodeDate(2026, 12, 15);
    const TChainOptions options =
        ParseChainOptions({"--chain", "l", "--output", "o", "--period", "last-month", "--jobs", "8", "--timeout", "600",
                           "--report", "r.json", "--progress", "--operations", "sales", "--sale-type", "2",
                           "--accept-old-database", "--registry", "/etc/reg"},
                          today);
    EXPECT_EQ(options.ListFile, "l");
    EXPECT_EQ(options.OutputFolder, "o");
    EXPECT_EQ(options.Jobs, 8);
    EXPECT_EQ(options.TimeoutSeconds, 600);
    EXPECT_EQ(options.ReportFile, "r.json");
    EXPECT_TRUE(options.Progress);
    // Progress is an option of the chain itself: it is set on the chain's options and must not
    // reach those of the export.
    EXPECT_FALSE(options.Export.Progress);
    EXPECT_EQ(options.Export.StartDate, EncodeDate(2026, 11, 1));
    EXPECT_EQ(options.Export.EndDate, EncodeDate(2026, 11, 30));
    EXPECT_EQ(options.Export.Operations, TCliOperations::Sales);
    EXPECT_EQ(options.Export.SaleTypeId, 2);
    EXPECT_TRUE(options.Export.AcceptOldDatabase);
    EXPECT_EQ(options.Export.RegistryFolder, "/etc/reg");

    // Just the required options, which shows what holds when the others are left out: four jobs,
    // and neither a time limit nor a report file set.
    const TChainOptions defaults = ParseChainOptions({"--chain", "l", "--output", "o", "--period", "2026-10"}, today);
    EXPECT_EQ(defaults.Jobs, 4);
    EXPECT_FALSE(defaults.TimeoutSeconds);
    EXPECT_FALSE(defaults.ReportFile);
}

// The word '--chain' chooses the command only where an option is expected, not necessarily first.
// After '--sales-file' or '--report' it is the value of that option, so those arguments do not
// start a chain.
TEST(CliChainOptions, ChainOnlyWhereAnOptionStands)
{
    EXPECT_TRUE(IsChain({"--period", "2026-10", "--chain", "l", "--output", "o"}));
    EXPECT_FALSE(IsChain({"--period", "2026-10", "--sales-file", "--chain"}));
    EXPECT_FALSE(IsChain({"--report", "--chain", "--from", "01.10.2026", "--to", "31.10.2026"}));
}

TEST(CliChainOptions, RefusesWhatAChainCannotTake)
{
    const TDateTime today = EncodeDate(2026, 12, 15);
    // Complete and valid by itself, so each refusal below comes from the arguments added to it.
    // The '--from' row relies on the '--period' given here.
    const std::vector<std::string> chain = {"--chain", "l", "--output", "o", "--period", "2026-10"};
    // The number rows cover a value below the range, a word, digits with a letter after them, a
    // negative number and one too large for 32 bits. The last must be refused with the text as it
    // was given, not wrapped into some accepted number.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--jobs", "0"}, "--jobs: expected a whole number from 1 to 64, got '0'"},
        {{"--jobs", "four"}, "--jobs: expected a whole number from 1 to 64, got 'four'"},
        {{"--jobs", "4x"}, "--jobs: expected a whole number from 1 to 64, got '4x'"},
        {{"--timeout", "-5"}, "--timeout: expected a whole number from 1 to 604800, got '-5'"},
        {{"--timeout", "99999999999"}, "--timeout: expected a whole number from 1 to 604800, got '99999999999'"},
        {{"--timeout"}, "--timeout: a value is missing"},
        {{"--report", ""}, "--report: a value is missing"},
        {{"--host", "h"}, "--host cannot be given with --chain (the list names each pharmacy)"},
        {{"--database-folder", "d"}, "--database-folder cannot be given with --chain"},
        {{"--deliveries-file", "f"}, "--deliveries-file cannot be given with --chain"},
        {{"--sales-file", "f"}, "--sales-file cannot be given with --chain"},
        {{"--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"--from", "01.10.2026"}, "--period cannot be given together with --from or --to"},
    };
    for (const auto& [extra, message] : cases) {
        // A fresh copy for each row, so the added arguments do not pile up.
        std::vector<std::string> args = chain;
        args.insert(args.end(), extra.begin(), extra.end());
        try {
            ParseChainOptions(args, today);
            ADD_FAILURE() << message;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    // These rows cannot be built on `chain`, since each lacks something that it supplies. The
    // third lacks a period as well, yet the missing value of '--chain' must be what is reported.
    for (const auto& missing : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--chain", "l", "--period", "2026-10"}, "--chain needs --output DIR"},
             {{"--chain", "l", "--output", "o"}, "--from and --to are required, or --period"},
             {{"--output", "o", "--chain"}, "--chain: a value is missing"}}) {
        try {
            ParseChainOptions(missing.first, today);
            ADD_FAILURE() << missing.second;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), missing.second);
        }
    }
}

TEST(CliChainPaths, PeriodInTheReportNames)
{
    // A period from the first to the last day of one month is named by the month alone; any other
    // is named by both its dates. February shows that the real length of the month counts: it ends
    // on the 29th in 2028 and on the 28th in 2026. Two whole months together, or a single day,
    // still take the long form.
    const std::vector<std::pair<std::pair<TDateTime, TDateTime>, std::string>> cases = {
        {{EncodeDate(2026, 11, 1), EncodeDate(2026, 11, 30)}, "2026-11"},
        {{EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 31)}, "2026-12"},
        {{EncodeDate(2028, 2, 1), EncodeDate(2028, 2, 29)}, "2028-02"},
        {{EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28)}, "2026-02"},
        {{EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 15)}, "2026-12-01_2026-12-15"},
        {{EncodeDate(2026, 11, 2), EncodeDate(2026, 11, 30)}, "2026-11-02_2026-11-30"},
        {{EncodeDate(2026, 11, 1), EncodeDate(2026, 12, 31)}, "2026-11-01_2026-12-31"},
        {{EncodeDate(2026, 12, 7), EncodeDate(2026, 12, 7)}, "2026-12-07_2026-12-07"},
    };
    for (const auto& [period, label] : cases)
        EXPECT_EQ(ChainPeriodLabel(period.first, period.second), label);

    // The folder is given with a slash at its end, which must not be doubled in the paths. The
    // export files have the same names for every run, while the report and the log carry the
    // period and the stamp, so runs started at different seconds keep separate ones.
    const TChainPaths paths = ChainPathsFor("/srv/out/", "central", "2026-11", "20261201T060000Z");
    EXPECT_EQ(paths.DeliveriesFile, "/srv/out/central/Import_Deliveries.txt");
    EXPECT_EQ(paths.SalesFile, "/srv/out/central/Import_Sales.txt");
    EXPECT_EQ(paths.ReportFile, "/srv/out/central/reports/2026-11-20261201T060000Z.json");
    EXPECT_EQ(paths.LogFile, "/srv/out/central/reports/2026-11-20261201T060000Z.log");
    // Each part is padded with zeros to a fixed width, 6:00:05 becoming 060005, so names with the
    // same period sort in order of time. The Z marks the time as UTC.
    EXPECT_EQ(ChainStamp(QDateTime(QDate(2026, 12, 1), QTime(6, 0, 5), Qt::UTC)), "20261201T060005Z");
}
