/*
 * Checks how the command line is turned into dates, options and commands, with no database and no
 * child process. Most tests hand an argument list to one helper, which adds a fixed "today", so
 * results do not depend on the day the tests run. Refusals are expected as std::invalid_argument:
 * some tests check only that it is thrown, another compares its exact text. The last tests cover
 * how the command is picked before parsing, and compare the option table with the manual page read
 * from the source tree.
 */
#include "cli/CliCommandLine.h"
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <stdexcept>

namespace {

// Mid-month and in December on purpose: a period can then start before it and end after it within
// one month, and the month before lies in the same year.
const TDateTime kToday = EncodeDate(2026, 12, 15);

// Lets the parser's exception pass to the caller, which the refusal tests rely on. Cases that need
// another "today" call ParseCliOptions directly.
TCliOptions Parse(std::vector<std::string> args)
{
    return ParseCliOptions(args, kToday);
}

} // namespace

TEST(CliOptions, ReadsEveryOption)
{
    // The values differ from the defaults checked below (Sales against All, 2 and 1 against 0), so
    // an option that was read but dropped would show. The two type ids also differ from each
    // other, so a swap would show too.
    const auto options = Parse({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "sales", "--delivery-type",
                                "2", "--sale-type", "1", "--registry", "/tmp/r", "--accept-old-database", "--progress"});
    EXPECT_EQ(options.StartDate, EncodeDate(2026, 10, 1));
    EXPECT_EQ(options.EndDate, EncodeDate(2026, 10, 31));
    EXPECT_EQ(options.Operations, TCliOperations::Sales);
    EXPECT_EQ(options.DeliveryTypeId, 2);
    EXPECT_EQ(options.SaleTypeId, 1);
    // value_or turns a missing value into a failed comparison instead of an access to an empty
    // optional.
    EXPECT_EQ(options.RegistryFolder.value_or(""), "/tmp/r");
    EXPECT_TRUE(options.AcceptOldDatabase);
    EXPECT_TRUE(options.Progress);

    // The same day twice is a valid period of one day; only an end before the start is refused.
    const auto defaults = Parse({"--from", "01.10.2026", "--to", "01.10.2026"});
    EXPECT_EQ(defaults.Operations, TCliOperations::All);
    EXPECT_EQ(defaults.DeliveryTypeId, 0);
    EXPECT_EQ(defaults.SaleTypeId, 0);
    EXPECT_FALSE(defaults.RegistryFolder);
}

TEST(CliOptions, DatesAfterTodayAreToday)
{
    // The end is cut to today rather than refused: 31.12.2099 becomes 15.12.2026.
    const auto options = Parse({"--from", "01.12.2026", "--to", "31.12.2099"});
    EXPECT_EQ(options.EndDate, kToday);
    // Today itself is the latest start accepted. With the end cut as well, one day is left; a
    // start on 16.12.2026 is refused, as EachWrongArgumentIsNamed shows.
    const auto untilToday = Parse({"--from", "15.12.2026", "--to", "31.12.2026"});
    EXPECT_EQ(untilToday.StartDate, kToday);
    EXPECT_EQ(untilToday.EndDate, kToday);
}

TEST(CliOptions, WrongArgumentsAreRefused)
{
    // Each row is wrong in one way: no arguments, no end, a day that February lacks, a one-digit
    // day, an end before the start, an unknown word, a type id out of range, an option without its
    // value, an unknown option.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"--from", "01.10.2026"},
        {"--from", "31.02.2026", "--to", "01.03.2026"},
        {"--from", "1.10.2026", "--to", "01.11.2026"},
        {"--from", "02.10.2026", "--to", "01.10.2026"},
        {"--from", "01.10.2026", "--to", "01.11.2026", "--operations", "both"},
        {"--from", "01.10.2026", "--to", "01.11.2026", "--sale-type", "3"},
        {"--from", "01.10.2026", "--to", "01.11.2026", "--delivery-type"},
        {"--from", "01.10.2026", "--to", "01.11.2026", "--verbose"},
    };
    for (const auto& args : wrong)
        EXPECT_THROW(Parse(args), std::invalid_argument) << ::testing::PrintToString(args);
}

TEST(CliOptions, OverridesAndReportAreReadForThisRun)
{
    const auto options = Parse({"--from", "01.10.2026", "--to", "31.10.2026", "--host", "server", "--database-folder",
                                "/srv/pharmacy", "--deliveries-file", "d.txt", "--sales-file", "s.txt", "--report",
                                "run.json"});
    EXPECT_EQ(options.Host.value_or(""), "server");
    EXPECT_EQ(options.DatabaseFolder.value_or(""), "/srv/pharmacy");
    EXPECT_EQ(options.DeliveriesFile.value_or(""), "d.txt");
    EXPECT_EQ(options.SalesFile.value_or(""), "s.txt");
    EXPECT_EQ(options.ReportFile.value_or(""), "run.json");
    for (const auto& [text, mode] : {std::pair{"auto", TWireCompression::Auto}, std::pair{"on", TWireCompression::On},
                                     std::pair{"off", TWireCompression::Off}})
        EXPECT_EQ(Parse({"--period", "2026-10", "--wire-compression", text}).WireCompression, mode) << text;

    // An override that was not given must stay distinguishable from one that was, so even the wire
    // compression is unset here and not Auto.
    const auto none = Parse({"--from", "01.10.2026", "--to", "31.10.2026"});
    EXPECT_FALSE(none.Host || none.DatabaseFolder || none.DeliveriesFile || none.SalesFile || none.ReportFile ||
                 none.WireCompression);
    // These two parse without a period, although an empty argument list is refused.
    EXPECT_TRUE(Parse({"--version"}).Version);
    EXPECT_TRUE(Parse({"--help"}).Help);
}

TEST(CliOptions, PeriodsStandForFromAndTo)
{
    struct TCase {
        std::string Period;
        TDateTime Today;
        TDateTime From;
        TDateTime To;
    };
    // The rows cover the month edges: a leap February ends on the 29th, the running month is cut
    // to today, last-month on 01.01.2027 goes back into 2026, and on 31.03.2026 it gives all of
    // February although that month has no 31st. On the first of a month, this-month is a single
    // day.
    const TCase cases[] = {
        {"2026-10", kToday, EncodeDate(2026, 10, 1), EncodeDate(2026, 10, 31)},
        {"2024-02", kToday, EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29)},
        {"2026-12", kToday, EncodeDate(2026, 12, 1), kToday},
        {"last-month", kToday, EncodeDate(2026, 11, 1), EncodeDate(2026, 11, 30)},
        {"last-month", EncodeDate(2027, 1, 1), EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 31)},
        {"last-month", EncodeDate(2026, 3, 31), EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28)},
        {"this-month", kToday, EncodeDate(2026, 12, 1), kToday},
        {"this-month", EncodeDate(2027, 1, 1), EncodeDate(2027, 1, 1), EncodeDate(2027, 1, 1)},
    };
    for (const auto& c : cases) {
        const auto options = ParseCliOptions({"--period", c.Period}, c.Today);
        EXPECT_EQ(options.StartDate, c.From) << c.Period << " on " << FormatDate(c.Today);
        EXPECT_EQ(options.EndDate, c.To) << c.Period << " on " << FormatDate(c.Today);
    }
}

TEST(CliOptions, WrongPeriodsAndEmptyOverridesAreRefused)
{
    // A period excludes --from and --to, singly or together and in either order. An empty override
    // is an error and does not count as left out.
    const std::vector<std::vector<std::string>> wrong = {
        {"--period", "2026-13"},
        {"--period", "2026-00"},
        {"--period", "2026-1"},
        {"--period", "10.2026"},
        {"--period", "next-month"},
        {"--period"},
        {"--period", "2026-10", "--from", "01.10.2026"},
        {"--to", "31.10.2026", "--period", "2026-10"},
        {"--period", "2026-10", "--from", "01.10.2026", "--to", "31.10.2026"},
        {"--period", "2026-10", "--host", ""},
        {"--period", "2026-10", "--database-folder", ""},
        {"--period", "2026-10", "--sales-file", ""},
        {"--period", "2026-10", "--deliveries-file", ""},
        {"--period", "2026-10", "--report", ""},
        {"--period", "2026-10", "--report"},
        {"--period", "2026-10", "--wire-compression"},
        {"--period", "2026-10", "--wire-compression", ""},
        {"--period", "2026-10", "--wire-compression", "yes"},
        {"--period", "2026-10", "--wire-compression", "zlib"},
    };
    for (const auto& args : wrong)
        EXPECT_THROW(Parse(args), std::invalid_argument) << ::testing::PrintToString(args);
}

TEST(CliCommandLine, EachWrongArgumentIsNamed)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Message;
    };
    // The texts are compared whole, so rewording a message in the parser means changing it here.
    // Chain rows without a period or with a future start expect the same wording as export rows.
    const TCase cases[] = {
        {{"--period", "2026-10", "--period", "2026-11"}, "--period is given twice"},
        {{"--from", "01.10.2026", "--to", "31.10.2026", "--sale-type", "1", "--sale-type", "2"},
         "--sale-type is given twice"},
        {{"--period", "2026-10", "--jobs", "3"}, "--jobs belongs to --chain"},
        {{"--period", "2026-10", "--output", "o"}, "--output belongs to --chain"},
        {{"--period", "2026-10", "--timeout", "5"}, "--timeout belongs to --chain"},
        {{"--chain", "l", "--output", "--period", "2024-03"}, "--output: a value is missing ('--period' is the next option)"},
        {{"--period", "2026-10", "--registry", "--progress", "x"},
         "--registry: a value is missing ('--progress' is the next option)"},
        {{"--chain", "l", "--output", "o"}, "--from and --to are required, or --period"},
        {{"--operations", "sales"}, "--from and --to are required, or --period"},
        {{"--from", "16.12.2026", "--to", "31.12.2026"}, "--from: 16.12.2026 lies after today"},
        {{"--chain", "l", "--output", "o", "--from", "01.03.2027", "--to", "31.03.2027"},
         "--from: 01.03.2027 lies after today"},
        {{"--chain", "l", "--output", "o", "--period", "2026-10", "--jobs", "2", "--jobs", "3"}, "--jobs is given twice"},
    };
    for (const TCase& c : cases) {
        try {
            // The row's own arguments choose the parser, as a row with --jobs but no --chain must
            // reach the export parser to be told where the option belongs.
            if (FindCliCommand(c.Args) == TCliCommand::Chain)
                ParseChainOptions(c.Args, kToday);
            else
                Parse(c.Args);
            // Reached only when nothing was thrown; without it a wrongly accepted row would pass
            // unnoticed.
            ADD_FAILURE() << c.Message;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), c.Message) << ::testing::PrintToString(c.Args);
        }
    }
}

TEST(CliCommandLine, CommandsAreFoundWhereAnOptionStandsOnly)
{
    EXPECT_EQ(FindCliCommand({"--check", "a.txt"}), TCliCommand::Check);
    // A stray file name in front does not hide the command.
    EXPECT_EQ(FindCliCommand({"a.txt", "--check", "b.txt"}), TCliCommand::Check);
    EXPECT_EQ(FindCliCommand({"--period", "2026-10", "--chain", "l"}), TCliCommand::Chain);
    // a file may be named like a command: both are found by the same rule
    for (const char* name : {"--check", "--chain"}) {
        // The name stands where --sales-file expects its value, so it is a file name and the
        // command remains Export.
        const std::vector<std::string> args = {"--period", "2026-10", "--sales-file", name};
        EXPECT_EQ(FindCliCommand(args), TCliCommand::Export) << name;
        EXPECT_EQ(Parse(args).SalesFile.value_or(""), name);
    }
}

// Every option of the manual page is in the table, and every option of the table is in the
// manual page.
TEST(CliCommandLine, ManualPageNamesTheOptionsOfTheTable)
{
    std::ifstream page(std::string(KREDORA_SOURCE_DIR) + "/packaging/man/export-kredora-cli.1");
    // Stops here, since an unread page would give an empty set and a misleading list of
    // differences.
    ASSERT_TRUE(page) << "the manual page cannot be read";
    const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    std::set<std::string> inPage;
    // The page's source writes a leading dash as \-, so --from appears as \-\-from. Dashes inside
    // a name must be plain: \-\-sale\-type would match only as far as "sale" and fail the
    // comparison. The \b keeps -h from matching the start of a longer word.
    const std::regex option(R"(\\-(\\-[a-z][a-z-]*|h\b))");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), option); match != std::sregex_iterator(); ++match)
        inPage.insert(std::regex_replace(match->str(), std::regex(R"(\\-)"), "-"));
    std::set<std::string> inTable;
    for (const TCliOption& row : CliOptionTable()) {
        inTable.insert(row.Name);
        // An option without an alias has a null here, which must not be made into a string.
        if (row.Alias)
            inTable.insert(row.Alias);
    }
    EXPECT_EQ(inPage, inTable);
}
