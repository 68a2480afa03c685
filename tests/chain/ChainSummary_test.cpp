// The chain's summary as people read it: the header, and for every outcome the reason in words,
// whether the earlier files were kept, the connection as the server told it, the log of a failure.
#include "chain/ChainSummary.h"
#include "chain/RunOutcome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Finds the outcome by trying the name of each value in turn. This relies on NotStarted being the
// first value and Crashed the last, with no gaps between; an outcome added outside that range
// would not be found.
TRunOutcome OutcomeNamed(const std::string& name)
{
    for (int value = static_cast<int>(TRunOutcome::NotStarted); value <= static_cast<int>(TRunOutcome::Crashed); ++value)
        if (name == RunOutcomeName(static_cast<TRunOutcome>(value)))
            return static_cast<TRunOutcome>(value);
    // Marks the test as failed but goes on. A fatal assertion cannot be used in a function that
    // returns a value.
    ADD_FAILURE() << "no outcome is named " << name;
    return TRunOutcome::Failed;
}

// Builds outcomes as a chain would leave them, with real files beneath a temporary folder, because
// the summary's "earlier files kept" depends on what lies there.
class ChainSummary : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kredora-summary-XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A pharmacy whose folder holds earlier files (or not) and a log (or not).
    TChainOutcome Outcome(const std::string& name, const std::string& outcome, bool earlierFiles, bool log)
    {
        TChainOutcome result;
        result.Pharmacy.Name = name;
        result.Paths = ChainPathsFor(m_folder, name, "2026-10", "20261101T060000Z");
        result.Outcome = OutcomeNamed(outcome);
        // Opening a stream creates no folders and would fail silently without them, so they have
        // to come first.
        fs::create_directories(result.Paths.Folder + "/reports");
        // One of the two import files is enough for the summary to speak of earlier files.
        if (earlierFiles)
            std::ofstream(result.Paths.SalesFile) << "earlier\r\n";
        if (log)
            std::ofstream(result.Paths.LogFile) << "what the run printed\n";
        // A run that never started keeps both times unset. All others last 1500 ms, which the
        // summary shows as "1.5 s".
        if (outcome != "notStarted") {
            result.Started = QDateTime::fromString("2026-11-01T06:00:00Z", Qt::ISODate);
            result.Ended = result.Started.addMSecs(1500);
        }
        return result;
    }

    std::string m_folder;
};

// The pharmacy's line without its line break. The break before the name and the space after it
// make the whole first column match. For a name that is absent, npos + 1 wraps round to 0 and the
// header's first line is returned, so the caller's comparison fails.
std::string LineOf(const std::string& out, const std::string& name)
{
    const size_t at = out.find("\n" + name + " ") + 1;
    return out.substr(at, out.find('\n', at) - at);
}

// The line that follows the given one, which is passed whole and without its break. In "x\nlog\n"
// the line "x" is found at 0, the next begins at 0 + 1 + 1 = 2, and "log" is returned.
std::string LineAfter(const std::string& out, const std::string& line)
{
    const size_t at = out.find(line + "\n") + line.size() + 1;
    return out.substr(at, out.find('\n', at) - at);
}

} // namespace

TEST_F(ChainSummary, EveryOutcomeInWordsWithItsFilesConnectionAndLog)
{
    // One row for each outcome. Whether earlier files exist varies between rows, so both endings
    // appear; only success speaks of replaced files instead.
    const struct {
        const char* name;
        const char* outcome;
        bool earlierFiles;
        const char* result;
    } cases[] = {
        {"p-success", "success", true, "exported, files replaced"},
        {"p-export", "exportFailed", true, "the export failed; earlier files kept"},
        {"p-connect", "noConnection", false, "no connection to the database; no earlier files"},
        {"p-procedure", "procedureMissing", true, "a stored procedure is missing in the database; earlier files kept"},
        {"p-version", "stoppedAtVersion", false, "the database is older than the supported version; no earlier files"},
        {"p-arguments", "wrongArguments", true, "the run refused its arguments; earlier files kept"},
        {"p-signal", "interrupted", true, "stopped by a signal; earlier files kept"},
        {"p-time", "timedOut", true, "no end within the time limit; earlier files kept"},
        {"p-crash", "crashed", false, "the run ended abnormally; no earlier files"},
        {"p-failed", "failed", true, "the run could not be carried out; earlier files kept"},
        {"p-waiting", "notStarted", true, "not started: the chain was stopped; earlier files kept"},
    };
    std::vector<TChainOutcome> outcomes;
    for (const auto& c : cases) {
        const bool ran = std::string(c.outcome) != "notStarted";
        outcomes.push_back(Outcome(c.name, c.outcome, c.earlierFiles, ran));
    }
    // By position in the table, so moving a row moves these too. The four rows cover both flags,
    // encryption alone, compression alone and neither. Row 2, the failed connection, stays unset:
    // unknown is shown as "-" and not as "plain".
    outcomes[0].WireCompressed = true;
    outcomes[0].WireEncrypted = true;
    outcomes[1].WireCompressed = false;
    outcomes[1].WireEncrypted = true;
    outcomes[3].WireCompressed = true;
    outcomes[3].WireEncrypted = false;
    outcomes[4].WireCompressed = false;
    outcomes[4].WireEncrypted = false;
    // Two different figures, so that a count that is missing or wrong is noticed.
    outcomes[0].DeliveriesLines = 62;
    outcomes[0].SalesLines = 418;

    const QDateTime started = QDateTime::fromString("2026-11-01T06:00:00Z", Qt::ISODate);
    std::ostringstream text;
    PrintChainSummary({EncodeDate(2026, 10, 1), EncodeDate(2026, 10, 31), m_folder, started, started.addSecs(95)},
                      outcomes, text);
    const std::string out = text.str();

    // The start is given in UTC but printed in local time with its zone. Building the expected
    // text the same way lets the test pass in any time zone.
    const std::string local = started.toLocalTime().toString("yyyy-MM-dd HH:mm:ss t").toStdString();
    EXPECT_TRUE(out.starts_with("Export of 01.10.2026 - 31.10.2026 into " + m_folder + "\nStarted " + local +
                                ", ended "))
        << out;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string line = LineOf(out, c.name);
        // The spaces on both sides ask for the whole word, not for a part of a longer one.
        EXPECT_NE(line.find(std::string(" ") + c.outcome + " "), std::string::npos) << out;
        EXPECT_TRUE(line.ends_with(std::string("  ") + c.result)) << out;
        // 'p-success' does have a log on disk, so its missing log line follows from the outcome
        // and not from a missing file.
        const bool logShown = std::string(c.outcome) != "success" && std::string(c.outcome) != "notStarted";
        // The indent is the width of the name column: the longest name, "p-procedure", has 11
        // characters, and two spaces follow it.
        if (logShown)
            EXPECT_EQ(LineAfter(out, line), std::string(13, ' ') + "log: " + outcomes[i].Paths.LogFile) << out;
        else
            EXPECT_EQ(LineAfter(out, line).find("log: "), std::string::npos) << out;
    }
    EXPECT_NE(LineOf(out, "p-success").find("  62  "), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "p-success").find(" 418  "), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "p-success").find("1.5 s  compressed, encrypted  exported"), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "p-export").find("1.5 s  encrypted "), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "p-connect").find("1.5 s  - "), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "p-procedure").find("1.5 s  compressed "), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "p-version").find("1.5 s  plain "), std::string::npos) << out;
    // A run that never started has no duration either, and a dash takes its place.
    EXPECT_NE(LineOf(out, "p-waiting").find("  -  "), std::string::npos) << out;
    // Failed runs are counted together: export, connection, procedure, version, arguments and
    // "failed" itself make 6. With one each of the five other kinds the sum is 11.
    EXPECT_TRUE(out.ends_with("\n11 pharmacies: 1 succeeded, 6 failed, 1 timed out, 1 interrupted, 1 crashed, 1 not started\n")) << out;
}

// A pharmacy whose connection failed: the summary adds the server's or the system's words on a
// line of their own under its log, one line even where the server's message has several.
TEST_F(ChainSummary, FailedConnectionShowsItsReasonUnderTheLog)
{
    // Breaks inside a reason become single spaces and the one at its end disappears. The escape
    // byte 0x1B, which could steer a terminal, and 0xC0, which never occurs in valid UTF-8, are
    // shown as readable \x1B and \xC0.
    const struct {
        const char* name;
        const char* outcome;
        std::string reason;
        std::string shown;  // empty: no reason line
    } cases[] = {
        {"refused", "noConnection",
         "Unable to complete network request to host \"127.0.0.1\".\nFailed to establish a connection.\nConnection refused",
         "Unable to complete network request to host \"127.0.0.1\". Failed to establish a connection. Connection refused"},
        {"login", "noConnection", "Your user name and password are not defined.\r\n", "Your user name and password are not defined."},
        {"escaped", "noConnection", "no route\x1b[2J to host \xC0", "no route\\x1B[2J to host \\xC0"},
        {"no-reason", "noConnection", "", ""},
        {"exported", "success", "", ""},
    };
    std::vector<TChainOutcome> outcomes;
    for (const auto& c : cases) {
        // Every pharmacy gets a log and no earlier files, so that the rows differ only in outcome
        // and reason.
        outcomes.push_back(Outcome(c.name, c.outcome, false, true));
        outcomes.back().Reason = c.reason;
    }
    const QDateTime started = QDateTime::fromString("2026-11-01T06:00:00Z", Qt::ISODate);
    std::ostringstream text;
    PrintChainSummary({EncodeDate(2026, 10, 1), EncodeDate(2026, 10, 31), m_folder, started, started.addSecs(5)},
                      outcomes, text);
    const std::string out = text.str();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string line = LineOf(out, c.name);
        // The exported pharmacy has to stay the last row, as its position alone selects the other
        // ending.
        EXPECT_TRUE(line.ends_with(std::string("  ") + (i + 1 < std::size(cases)
                                                             ? "no connection to the database; no earlier files"
                                                             : "exported, files replaced")))
            << out;
        // Moves down line by line: from the pharmacy to its log if it failed, then to the place
        // where a reason would stand.
        std::string next = LineAfter(out, line);
        if (std::string(c.outcome) != "success") {
            // The indent is 11 here, because the longest name, "no-reason", has 9 characters plus
            // the two spaces.
            EXPECT_EQ(next, std::string(11, ' ') + "log: " + outcomes[i].Paths.LogFile) << out;
            next = LineAfter(out, next);
        }
        // With no reason nothing is printed, not even an empty "reason: "; the line found here
        // then belongs to what follows.
        if (c.shown.empty())
            EXPECT_EQ(next.find("reason: "), std::string::npos) << out;
        else
            EXPECT_EQ(next, std::string(11, ' ') + "reason: " + c.shown) << out;
    }
}
