// Wire compression against the real server: what the run asked for, what the server says it did
// (the report's flags), and the files, which must not depend on it.
#include "CliExporterFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A file that is missing or is not a JSON object gives an empty object, not a failure. Lookups
// then give undefined values, which toBool() turns into false and toString() into an empty string.
QJsonObject ReadJson(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return QJsonDocument::fromJson(QByteArray::fromStdString(content.str())).object();
}

} // namespace

TEST_F(CliExporter, WireCompressionIsWhatTheServerSaysAndTheFilesStayTheSame)
{
    // Each row holds the extra arguments, the mode the report must name and whether the connection
    // must be compressed. "ON" must come back as "on", and "auto" must leave both forms of the
    // test host uncompressed.
    const struct {
        std::vector<std::string> args;
        const char* asked;
        bool compressed;
    } cases[] = {
        {{}, "auto", false},  // the stored host is localhost
        {{"--wire-compression", "auto"}, "auto", false},
        {{"--wire-compression", "on"}, "on", true},
        {{"--wire-compression", "off"}, "off", false},
        {{"--wire-compression", "ON", "--host", TestDatabase::HostWithPort()}, "on", true},
        {{"--wire-compression", "auto", "--host", TestDatabase::HostWithPort()}, "auto", false},
    };
    std::string firstDeliveries;
    std::string firstSales;
    for (const auto& c : cases) {
        const std::string label = ::testing::PrintToString(c.args);
        std::vector<std::string> args{"--period", "2026-10", "--report", File("r.json")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = Run(args);
        ASSERT_EQ(run.ExitCode, 0) << label << run.Err;
        const QJsonObject report = ReadJson(File("r.json"));
        EXPECT_EQ(report["wireCompression"].toString().toStdString(), c.asked) << label;
        // toBool() gives false for a missing or null value too, which would satisfy the rows that
        // expect no compression, so the type is checked first.
        ASSERT_TRUE(report["wireCompressed"].isBool()) << label;
        EXPECT_EQ(report["wireCompressed"].toBool(), c.compressed) << label;
        // the test server is set up without wire encryption being required
        EXPECT_TRUE(report["wireEncrypted"].isBool()) << label;
        const std::string deliveries = Read(File("Import_Deliveries.txt"));
        const std::string sales = Read(File("Import_Sales.txt"));
        // The first run sets the files that later runs are compared with. They must not be empty:
        // an empty text here means "not set yet", and two empty exports would match without
        // proving anything.
        if (firstDeliveries.empty()) {
            firstDeliveries = deliveries;
            firstSales = sales;
            ASSERT_FALSE(firstDeliveries.empty());
            ASSERT_FALSE(firstSales.empty());
        }
        EXPECT_EQ(deliveries, firstDeliveries) << label;
        EXPECT_EQ(sales, firstSales) << label;
    }
}

TEST_F(CliExporter, StoredWireCompressionIsTakenAndTheOptionOverrulesIt)
{
    // The stored value stays in place for both runs, so only the option can explain the different
    // result of the second.
    SetOption("WireCompression", "on");
    auto run = Run({"--period", "2026-10", "--report", File("r.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadJson(File("r.json"))["wireCompression"].toString(), "on");
    EXPECT_TRUE(ReadJson(File("r.json"))["wireCompressed"].toBool());

    run = Run({"--period", "2026-10", "--report", File("r.json"), "--wire-compression", "off"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadJson(File("r.json"))["wireCompression"].toString(), "off");
    EXPECT_FALSE(ReadJson(File("r.json"))["wireCompressed"].toBool());
}

TEST_F(CliExporter, BadStoredWireCompressionIsAnErrorThatNamesIt)
{
    // The stored value is matched exactly: "on " with its trailing space is refused, and the
    // message quotes it unchanged.
    for (const char* bad : {"yes", "", "compress", "on "}) {
        SetOption("WireCompression", bad);
        const std::string before = Read(File("Import_Sales.txt"));
        const auto run = Run({"--period", "2026-10", "--report", File("r.json")});
        EXPECT_EQ(run.ExitCode, 3) << bad;
        EXPECT_NE(run.Err.find("Invalid value '" + std::string(bad) + "' for 'WireCompression' (auto, on or off)"),
                  std::string::npos)
            << run.Err;
        // The run ends before it creates a sales file. The bad values share one folder, so a file
        // left by one of them would fail the following ones too.
        EXPECT_FALSE(std::filesystem::exists(File("Import_Sales.txt"))) << bad << before;
        const QJsonObject report = ReadJson(File("r.json"));
        EXPECT_EQ(report["outcome"].toString(), "noConnection");
        // The report is written even though the run failed. isNull() is false for a missing key,
        // so both keys must be present and hold null.
        EXPECT_TRUE(report["wireCompressed"].isNull());
        EXPECT_TRUE(report["wireCompression"].isNull());
    }
    // the option of the run takes its place
    const auto run = Run({"--period", "2026-10", "--wire-compression", "on"});
    // The last bad value of the loop, "on ", is still stored here, so the run succeeds only
    // because the option is used instead of it.
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
}
