/*
 * Runs the exporter against a test database and checks its exit status, its output, the files it
 * writes and its JSON report. Several tests begin with a plain run of October 2026 whose files or
 * output serve as the reference for later runs with overrides, another store or a report. Totals
 * in the report are checked against sums made again from the lines on disk and against fixed
 * figures of the demo data. Tests change the store, the environment or the database between runs,
 * so the order of steps inside a test matters.
 */
#include "CliExporterFixture.h"
#include "check/ControlTotals.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// The fixed figures and the SQL sum in the report test hold for exactly these dates; another
// period here would break them.
const std::vector<std::string> kOctober = {"--from", "01.10.2026", "--to", "31.10.2026"};

// first comes by value, so the options are appended to a copy and constants such as kOctober stay
// as they are.
std::vector<std::string> Args(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// A parse error is recorded as a test failure, but the function still returns: the object is then
// empty, and the lookups that follow find nothing instead of crashing.
QJsonObject ReadJson(const std::string& path)
{
    // A file that cannot be opened gives an empty text, which is no valid JSON, so a missing
    // report fails at the check below.
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// A value that is missing, null or no string becomes "", so comparing it with an expected text
// fails without an extra check.
std::string Str(const QJsonValue& value)
{
    return value.toString().toStdString();
}

// The lines of a file without their CR LF.
std::vector<std::string> LinesOf(const std::string& content)
{
    std::vector<std::string> lines;
    // For "a\r\nb\r\n" the first round finds end 1, keeps "a" and goes on at 3; the second finds
    // end 4, keeps "b" and reaches 6, the size. The last CR LF therefore adds no empty line.
    for (size_t start = 0; start < content.size();) {
        const size_t end = content.find("\r\n", start);
        lines.push_back(content.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Builds the same array shape as the report's totals. The sums stay texts, so "52" and "52.000"
// differ, and the order of the columns counts in a comparison.
QJsonArray TotalsJson(const TControlTotals& totals)
{
    QJsonArray array;
    for (const TColumnTotal& total : totals.Totals())
        array.append(QJsonObject{{"column", QString::fromStdString(total.Column)},
                                 {"sum", QString::fromStdString(total.Sum)}});
    return array;
}

// A step's line count and its totals as the report has them.
QJsonArray Totals(qint64 lines, const std::vector<std::pair<const char*, const char*>>& sums)
{
    // Count and sums go into one array so that a single comparison covers both: Totals(3,
    // {{"quantity", "52"}}) gives [3, [{"column": "quantity", "sum": "52"}]].
    QJsonArray totals;
    for (const auto& [column, sum] : sums)
        totals.append(QJsonObject{{"column", column}, {"sum", sum}});
    return QJsonArray{lines, totals};
}

// Sets an environment variable for the lifetime of the object.
class TEnvironmentValue {
public:
    // The 1 makes setenv overwrite a value that is already there. The destructor removes the
    // variable, so after the object's scope it is absent.
    TEnvironmentValue(const char* name, const std::string& value) : m_name(name) { setenv(name, value.c_str(), 1); }
    ~TEnvironmentValue() { unsetenv(m_name); }

private:
    // Just the pointer is kept, so the name has to outlive the object; the string literals used
    // here do.
    const char* m_name;
};

class CliBatch : public CliExporter {
protected:
    // The prefix keeps the files of different runs apart: "period-" gives period-d.txt and
    // period-s.txt.
    std::vector<std::string> Overrides(const std::string& prefix) const
    {
        return {"--host",          "localhost",
                "--database-folder", m_database->Folder(),
                "--deliveries-file", File(prefix + "d.txt"),
                "--sales-file",      File(prefix + "s.txt")};
    }
};

} // namespace

// The files of a plain run are the reference. The store is then pointed at a folder that holds no
// database, so a success can only come from the values on the command line.
TEST_F(CliBatch, OverridesTakeThePlaceOfTheStoreAndWriteNothing)
{
    // An assertion, since the comparisons below mean nothing without the two files of this run.
    ASSERT_EQ(Run(kOctober).ExitCode, 0);
    const std::string deliveries = Read(File("Import_Deliveries.txt"));
    const std::string sales = Read(File("Import_Sales.txt"));

    SetOption("DatabaseFolder", File("nowhere"));
    // Read after SetOption, so that its change belongs to the state that the run must leave alone.
    const std::string store = Read(Registry() + "/HKEY_LOCAL_MACHINE.reg");
    const auto overridden = Run(Args(kOctober, Overrides("")));
    EXPECT_EQ(overridden.ExitCode, 0) << overridden.Err;
    // Compared as a whole: the wording, the order of the two files and the quotes around the paths
    // all have to match.
    EXPECT_EQ(overridden.Out, "Процесът зашърши успешно!\nФайл за доставките: \"" + File("d.txt") +
                                  "\"\nФайл за продажбите: \"" + File("s.txt") + "\"\n");
    EXPECT_EQ(Read(File("d.txt")), deliveries);
    EXPECT_EQ(Read(File("s.txt")), sales);
    EXPECT_EQ(Read(Registry() + "/HKEY_LOCAL_MACHINE.reg"), store);

    // one part of the location given: the other still comes from the store
    EXPECT_EQ(Run(Args(kOctober, {"--host", "localhost"})).ExitCode, 3);
    // Here the host and the path of the sales file come from the store, and just the spoiled
    // folder is replaced.
    const auto folderOnly = Run(Args(kOctober, {"--database-folder", m_database->Folder(), "--operations", "sales"}));
    EXPECT_EQ(folderOnly.ExitCode, 0) << folderOnly.Err;
    EXPECT_EQ(Read(File("Import_Sales.txt")), sales);

    // the period form of the same month writes the same bytes
    EXPECT_EQ(Run(Args({"--period", "2026-10"}, Overrides("period-"))).ExitCode, 0);
    EXPECT_EQ(Read(File("period-d.txt")), deliveries);
    EXPECT_EQ(Read(File("period-s.txt")), sales);
}

// The location and both file paths are given, so a store that does not exist must not matter. A
// store that is there but unreadable must still stop the run.
TEST_F(CliBatch, AllOverridesNeedNoStore)
{
    ASSERT_EQ(Run(kOctober).ExitCode, 0);
    const std::string sales = Read(File("Import_Sales.txt"));

    std::filesystem::create_directories(File("garbage"));
    std::ofstream(File("garbage/HKEY_LOCAL_MACHINE.reg")) << "this is no registry file\n[\n";
    std::ofstream(File("plain-file")) << "x";
    // The first store lies below a folder that does not exist, the second is a plain file where a
    // folder is expected.
    const std::vector<std::string> stores = {File("missing/registry"), File("plain-file")};
    for (const std::string& store : stores) {
        const auto result = RunWithStore(Args(kOctober, Overrides("nostore-")), store);
        EXPECT_EQ(result.ExitCode, 0) << store << ": " << result.Err;
        EXPECT_EQ(Read(File("nostore-s.txt")), sales) << store;
        // Removed so that the next round cannot pass on this round's file, and so that the last
        // check of the test shows that the garbage store led to no export.
        std::filesystem::remove(File("nostore-s.txt"));
    }
    // Looking for a store must not create its folder.
    EXPECT_FALSE(std::filesystem::exists(File("missing")));
    // A store that exists but cannot be parsed still holds the settings of the lines (the VAT,
    // the reimbursement columns): it is named, not taken for an empty one.
    const auto garbage = RunWithStore(Args(kOctober, Overrides("nostore-")), File("garbage"));
    EXPECT_EQ(garbage.ExitCode, 3);
    // The parse error with its file and line comes first, followed by the general connection
    // message that goes with status 3.
    EXPECT_EQ(garbage.Err, "The settings file '" + File("garbage/HKEY_LOCAL_MACHINE.reg") +
                               "' cannot be read: line 1: the first line is not \"Windows Registry Editor Version "
                               "5.00\"\nГрешка при свързване с базата данни!\n");
    EXPECT_FALSE(std::filesystem::exists(File("nostore-s.txt")));
}

// Each half sets a wrong value on one side and the right one on the other, so the result tells
// which side the program used.
TEST_F(CliBatch, CredentialsFromTheEnvironmentComeFirstAndAreNeverShown)
{
    const std::string wrongPassword = "not-the-password-7";
    SetOption("DatabasePassword", wrongPassword);
    const auto report = File("credentials.json");
    // With no password in the environment the wrong one of the store is used and refused. The next
    // run writes its report to the same path.
    EXPECT_EQ(Run(Args(kOctober, {"--report", report})).ExitCode, 3);
    {
        // Lives until the end of the block, as does the user name below, so neither reaches the
        // second half of the test.
        const TEnvironmentValue password("ISC_PASSWORD", TestDatabase::SysdbaPassword());
        const auto result = Run(Args(kOctober, {"--report", report}));
        EXPECT_EQ(result.ExitCode, 0) << result.Err;
        const std::string text = Read(report);
        // Neither the password that worked, nor the refused one, nor the user name may appear in
        // the report.
        EXPECT_EQ(text.find(TestDatabase::SysdbaPassword()), std::string::npos);
        EXPECT_EQ(text.find(wrongPassword), std::string::npos);
        EXPECT_EQ(text.find("SYSDBA"), std::string::npos);
        EXPECT_EQ(result.Out.find(TestDatabase::SysdbaPassword()), std::string::npos);

        // The password is still the right one here, so status 3 comes from the user name alone.
        const TEnvironmentValue user("ISC_USER", "NOBODY_HERE");
        EXPECT_EQ(Run(kOctober).ExitCode, 3);
    }
    SetOption("DatabasePassword", TestDatabase::SysdbaPassword());
    {
        // The store is right again and the environment wrong: the failure shows that the
        // environment goes first and the store is no second try.
        const TEnvironmentValue password("ISC_PASSWORD", wrongPassword);
        EXPECT_EQ(Run(kOctober).ExitCode, 3);
    }
}

// Checks the report in three ways: against the files on disk, against fixed figures, and for one
// quantity against a sum made by the database.
TEST_F(CliBatch, ReportOfASuccessfulRunHoldsFilesStepsAndTotals)
{
    const auto plain = Run(kOctober);
    const auto reported = Run(Args(kOctober, {"--report", File("run.json")}));
    EXPECT_EQ(reported.ExitCode, 0);
    EXPECT_EQ(reported.Out, plain.Out);
    EXPECT_EQ(reported.Err, "");

    const QJsonObject report = ReadJson(File("run.json"));
    EXPECT_EQ(Str(report["outcome"]), "success");
    // The default of -1 keeps a missing field from passing as status 0.
    EXPECT_EQ(report["exitStatus"].toInt(-1), 0);
    EXPECT_TRUE(report["error"].isNull());
    EXPECT_EQ(Str(report["program"].toObject()["version"]), KREDORA_TEST_VERSION);
    EXPECT_EQ(Str(report["database"]), "127.0.0.1:" + m_database->Path());
    EXPECT_EQ(Str(report["period"].toObject()["from"]), "2026-10-01");
    EXPECT_EQ(Str(report["period"].toObject()["to"]), "2026-10-31");
    EXPECT_EQ(Str(report["operations"]), "all");
    EXPECT_EQ(report["filters"].toObject(), (QJsonObject{{"deliveryType", 0}, {"saleType", 0}}));
    const QDateTime started = QDateTime::fromString(report["started"].toString(), Qt::ISODateWithMs);
    const QDateTime ended = QDateTime::fromString(report["ended"].toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(started.isValid() && ended.isValid());
    // The duration has to equal the difference of the two printed times to the millisecond, so it
    // cannot come from a separate clock reading.
    EXPECT_EQ(report["durationMs"].toInteger(-1), started.msecsTo(ended));

    // each file as it lies on disk, and its lines split over the steps of its side in order
    const QJsonArray files = report["files"].toArray();
    const QJsonArray steps = report["steps"].toArray();
    ASSERT_EQ(files.size(), 2);
    ASSERT_EQ(steps.size(), 6);
    const std::vector<std::vector<std::string>> stepsOfFile = {
        {"deliveries", "deliveryCorrections"}, {"sales", "writeOffs", "salesReports", "healthFundInvoices"}};
    // Runs on across both files: steps 0 and 1 belong to the deliveries, 2 to 5 to the sales.
    qsizetype stepIndex = 0;
    for (qsizetype f = 0; f < 2; ++f) {
        const QJsonObject file = files[f].toObject();
        const std::string content = Read(Str(file["path"]));
        EXPECT_EQ(Str(file["path"]), File(f == 0 ? "Import_Deliveries.txt" : "Import_Sales.txt"));
        EXPECT_EQ(file["bytes"].toInteger(), static_cast<qint64>(content.size()));
        const std::vector<std::string> lines = LinesOf(content);
        EXPECT_EQ(file["lines"].toInteger(), static_cast<qint64>(lines.size()));
        EXPECT_EQ(Str(file["sha256"]),
                  QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Sha256)
                      .toHex()
                      .toStdString());
        // Position in the current file. Each step takes the lines after those of the step before
        // it: in the sales file 345, then 4, 67 and 2, 418 in all.
        size_t line = 0;
        for (const std::string& name : stepsOfFile[static_cast<size_t>(f)]) {
            const QJsonObject step = steps[stepIndex++].toObject();
            EXPECT_EQ(Str(step["step"]), name);
            TControlTotals expected;
            // The second condition stops at the end of the file if the report claims too many
            // lines; the count compared below is then smaller and the check fails.
            for (qint64 n = 0; n < step["lines"].toInteger() && line < lines.size(); ++n)
                expected.AddLine(lines[line++]);
            EXPECT_EQ(step["lines"].toInteger(), expected.Lines()) << name;
            EXPECT_EQ(step["totals"].toArray(), TotalsJson(expected)) << name;
            // Two empty lists of totals would be equal, so a step that has lines must have totals
            // as well.
            EXPECT_FALSE(expected.Lines() > 0 && expected.Totals().empty()) << name;
        }
        // No line may be left over, or the file would hold lines that no step accounts for.
        EXPECT_EQ(line, lines.size());
    }

    // The figures themselves, as the demo data gives them (tests/cli/golden holds the files).
    const std::vector<std::pair<std::string, QJsonArray>> kExpected = {
        {"deliveries", Totals(59, {{"quantity", "1403.000"}, {"price", "450.88"}, {"value", "11345.89"}})},
        {"deliveryCorrections", Totals(3, {{"quantity", "52"}, {"price", "7.68"}, {"value", "-23.77"}})},
        {"sales", Totals(345, {{"quantity", "503.000"}, {"price", "2358.95"}, {"value", "3503.51"}})},
        {"writeOffs", Totals(4, {{"quantity", "5.500"}, {"price", "42.80"}, {"value", "51.76"}})},
        {"salesReports", Totals(67, {{"quantity", "97.500"}, {"price", "423.35"}, {"value", "612.89"}})},
        {"healthFundInvoices", Totals(2, {{"quantity", "2"}, {"price", "1463.43"}, {"value", "1463.43"}})},
    };
    // The loop above sums with TControlTotals, so a mistake in that class could go unseen there;
    // these figures do not depend on it.
    for (qsizetype i = 0; i < steps.size() && i < static_cast<qsizetype>(kExpected.size()); ++i) {
        const auto& [name, expected] = kExpected[static_cast<size_t>(i)];
        const QJsonObject step = steps[i].toObject();
        EXPECT_EQ(Str(step["step"]), name);
        EXPECT_EQ((QJsonArray{step["lines"], step["totals"]}), expected) << name;
    }
    // And the delivered quantity once more, as the database itself sums it.
    const auto delivered = m_database->Select(
        "SELECT SUM(I.QUANTITY) AS TOTAL FROM DELIVERY_ITEM I JOIN DELIVERY D ON D.ID = I.DELIVERY_ID "
        "WHERE D.DEL_DATE BETWEEN '2026-10-01' AND '2026-10-31'");
    ASSERT_EQ(delivered.size(), 1u);
    // Matches the deliveries step alone; the 52 of the corrections step are not part of this sum.
    EXPECT_EQ(delivered[0].at("TOTAL"), "1403.000");
}

// Each case runs twice, without and with --report, and the report must change neither status nor
// output.
TEST_F(CliBatch, ReportOfEachFailureKeepsOutputAndStatus)
{
    struct TCase {
        std::string Outcome;
        int ExitStatus;
        // Called at the start of the case's round, not when the table is built, so one case's
        // change cannot reach the cases before it.
        std::function<void()> Arrange;
        std::vector<std::string> Args;
        size_t Files;
    };
    // The order matters, as no change is undone. The third case runs on the database that the
    // second made old and therefore needs --accept-old-database. The lost connection comes last
    // because no later case could reach the database.
    const std::vector<TCase> cases = {
        {"exportFailed", 1, [&] { SetOption("SalesExportFileName", File("no-folder/s.txt")); }, kOctober, 1},
        {"stoppedAtVersion", 5,
         [&] { m_database->Execute("UPDATE COMPANY_DATA SET VER_MINOR = 1, VER_RELEASE = 26;"); }, kOctober, 0},
        {"procedureMissing", 4, [&] { m_database->Execute("DROP PROCEDURE SP_VIEW_OT4ET_PRODAJ_KREDORA;"); },
         Args(kOctober, {"--accept-old-database"}), 0},
        {"noConnection", 3, [&] { SetOption("DatabaseFolder", File("nowhere")); }, kOctober, 0},
    };
    for (const TCase& c : cases) {
        c.Arrange();
        const auto plain = Run(c.Args);
        const std::string path = File(c.Outcome + ".json");
        const auto reported = Run(Args(c.Args, {"--report", path}));
        EXPECT_EQ(plain.ExitCode, c.ExitStatus) << c.Outcome << ": " << plain.Err;
        EXPECT_EQ(reported.ExitCode, plain.ExitCode) << c.Outcome;
        EXPECT_EQ(reported.Out, plain.Out) << c.Outcome;
        EXPECT_EQ(reported.Err, plain.Err) << c.Outcome;

        const QJsonObject report = ReadJson(path);
        EXPECT_EQ(Str(report["outcome"]), c.Outcome);
        EXPECT_EQ(report["exitStatus"].toInt(-1), c.ExitStatus);
        if (c.Outcome == "noConnection") {
            // standard error adds where the run tried and why it could not, which the report
            // keeps in fields of their own
            EXPECT_TRUE(plain.Err.starts_with(Str(report["error"]) + "\nБаза данни: ")) << plain.Err;
            EXPECT_NE(plain.Err.find("\nПричина: I/O error"), std::string::npos) << plain.Err;
            EXPECT_NE(Str(report["reason"]).find("I/O error"), std::string::npos) << Str(report["reason"]);
        } else {
            // The report holds the message without the line end that standard error adds.
            EXPECT_EQ(Str(report["error"]) + "\n", plain.Err) << c.Outcome;
        }
        EXPECT_EQ(report["files"].toArray().size(), static_cast<qsizetype>(c.Files)) << c.Outcome;
        // The database field is filled once a connection exists, also when the run fails later.
        const bool connected = c.Outcome != "noConnection";
        EXPECT_EQ(report["database"].isNull(), !connected) << c.Outcome;
    }
}

// The failed report adds one message to standard error, after any message of the run itself, and
// leaves status 0 or 3 as it was.
TEST_F(CliBatch, AReportThatCannotBeWrittenChangesNoStatus)
{
    const std::string path = File("no-folder/run.json");
    const std::string message = "export-kredora-cli: the report cannot be written to '" + path + "'\n";
    const auto success = Run(Args(kOctober, {"--report", path}));
    EXPECT_EQ(success.ExitCode, 0);
    EXPECT_EQ(success.Err, message);

    SetOption("DatabaseFolder", File("nowhere"));
    const auto failure = Run(Args(kOctober, {"--report", path}));
    EXPECT_EQ(failure.ExitCode, 3);
    EXPECT_TRUE(failure.Err.starts_with("Грешка при свързване с базата данни!\nБаза данни: ")) << failure.Err;
    EXPECT_TRUE(failure.Err.ends_with(message)) << failure.Err;
    // The missing folder is not created for the report's sake.
    EXPECT_FALSE(std::filesystem::exists(File("no-folder")));
}
