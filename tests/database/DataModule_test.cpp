/*
 * Runs the data module against a real Firebird database that the whole suite shares, while each
 * test gets an empty registry folder and a module of its own. A typical test writes a location or
 * an option to the registry, connects, and then looks at the state the module kept or asks the
 * server about the attachment. The query helpers are given no connection, which is why SetUp
 * registers the module with SetDM before a test body runs.
 */
#include "TestDatabase.h"
#include "database/AppMisc.h"
#include "database/ConnectionWire.h"
#include "database/DataModule.h"
#include "platform/Exception.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

namespace {

const char* const kMedikonOptions = "Software\\Orvanta\\Medikon2\\Options";
const char* const kToolOptions = "Software\\Orvanta\\ExportKredora\\Options";

class DataModuleTest : public ::testing::Test {
protected:
    // Built once for the suite; the tests here only read from it, so their order does not matter.
    static void SetUpTestSuite() { s_database = TestDatabase::Create(false); }
    static void TearDownTestSuite() { s_database.reset(); }

    void SetUp() override
    {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/kredora-dm-XXXXXX";
        m_registry = mkdtemp(pattern);
        // Set before any key is written, so that the keys under HKEY_LOCAL_MACHINE land in this
        // test's folder.
        SetRegistryFolder(m_registry);
        SetDM(&m_dm);
    }
    void TearDown() override
    {
        // The connection closes while the module is still registered. The module is a member of
        // the fixture and dies with it, so its pointer is withdrawn next, and the folder is
        // deleted once the registry has stopped using it.
        m_dm.CloseDatabase();
        SetDM(nullptr);
        SetRegistryFolder("");
        std::filesystem::remove_all(m_registry);
    }
    // Writing to the same key again replaces the location, which the tests use to turn a working
    // one into a failing one.
    static void WriteLocation(const char* key, const std::string& host, const std::string& folder)
    {
        TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, key);
        registry.WriteString("", "DatabaseHostName", host);
        registry.WriteString("", "DatabaseFolder", folder);
    }
    static std::string Folder() { return s_database->Folder(); }

    static std::unique_ptr<TestDatabase> s_database;
    std::string m_registry;
    TDM m_dm;
};

std::unique_ptr<TestDatabase> DataModuleTest::s_database;

} // namespace

TEST(DatabaseName, LocalHostsBecomeTheLoopbackAddress)
{
    struct Case {
        const char* host;
        const char* folder;
        const char* expected;
    };
    const Case cases[] = {
        {"LOCALHOST", "/srv/x", "127.0.0.1:/srv/x/Medikon2.gdb"},
        {"  localhost \t", "/srv/x/", "127.0.0.1:/srv/x/Medikon2.gdb"},
        {"127.0.0.1", "C:\\Data", "127.0.0.1:C:\\Data\\Medikon2.gdb"},
        {"", "", "127.0.0.1:Medikon2.gdb"},
        {"127.0.0.2", "/d", "127.0.0.2:/d/Medikon2.gdb"},
        {" server ", "C:\\Data\\", "server:C:\\Data\\Medikon2.gdb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDM::DatabaseNameFor(c.host, c.folder), c.expected) << c.host;
}

TEST_F(DataModuleTest, ConnectsAndAnswersFalseOnEveryFailure)
{
    EXPECT_TRUE(m_dm.ConnectDatabase(" LocalHost ", Folder()));
    EXPECT_TRUE(m_dm.Connected());
    // Connecting also starts the transaction, so queries can follow at once.
    EXPECT_TRUE(m_dm.Transaction().InTransaction());

    // a failed reconnect leaves the program unconnected
    EXPECT_FALSE(m_dm.ConnectDatabase("localhost", Folder() + "/missing"));
    EXPECT_FALSE(m_dm.Connected());

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_dm.ConnectDatabase("127.0.0.2", Folder()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

    // Host and folder are those that connected at the top of the test, so the stored password
    // alone makes this attempt fail.
    TRegIniFile(TRootKey::HKEY_LOCAL_MACHINE, kToolOptions).WriteString("", "DatabasePassword", "wrong");
    EXPECT_FALSE(m_dm.ConnectDatabase("localhost", Folder()));
    EXPECT_FALSE(m_dm.Connected());
}

TEST_F(DataModuleTest, StartUpConnectionTriesThePharmacyKeyThenTheToolKey)
{
    // Neither key exists yet, which counts as a failed connection and not as an error to be
    // thrown.
    EXPECT_FALSE(m_dm.ConnectFromRegistry());

    WriteLocation(kMedikonOptions, "localhost", Folder());
    EXPECT_TRUE(m_dm.ConnectFromRegistry());
    EXPECT_EQ(m_dm.ConnectedHost(), "localhost");
    EXPECT_EQ(m_dm.ConnectedFolder(), Folder());

    // With the first location broken and no second key written, there is nothing to fall back to.
    WriteLocation(kMedikonOptions, "localhost", "/nowhere");
    EXPECT_FALSE(m_dm.ConnectFromRegistry());
    WriteLocation(kToolOptions, "127.0.0.1", Folder());
    EXPECT_TRUE(m_dm.ConnectFromRegistry());
    // Both keys name the same folder, so the different spelling of the host is what shows which
    // key was used.
    EXPECT_EQ(m_dm.ConnectedHost(), "127.0.0.1");
    EXPECT_EQ(m_dm.ConnectedFolder(), Folder());
}

// When both locations fail, the failure kept is the pharmacy system's own: the location the
// user knows, and the reason about it.
TEST_F(DataModuleTest, AFailedStartUpKeepsThePharmacySystemsFailure)
{
    const std::string pharmacyFolder = m_registry + "/pharmacy";
    WriteLocation(kMedikonOptions, "127.0.0.1", pharmacyFolder);
    // The round without the tool's key must come first, because the key written in the second
    // round stays in the registry.
    for (const bool toolLocation : {false, true}) {
        SCOPED_TRACE(toolLocation ? "the tool's location fails too" : "no location of the tool's own");
        if (toolLocation)
            WriteLocation(kToolOptions, "localhost", m_registry + "/tool");
        EXPECT_FALSE(m_dm.ConnectFromRegistry());
        EXPECT_EQ(m_dm.LastConnectFailure().DatabaseName, "127.0.0.1:" + pharmacyFolder + "/Medikon2.gdb");
        EXPECT_NE(m_dm.LastConnectFailure().Reason.find(pharmacyFolder + "/Medikon2.gdb"), std::string::npos)
            << m_dm.LastConnectFailure().Reason;
        // Asserted, because the next lines dereference the optional.
        ASSERT_TRUE(m_dm.FailedStartLocation().has_value());
        EXPECT_EQ(m_dm.FailedStartLocation()->Host, "127.0.0.1");
        EXPECT_EQ(m_dm.FailedStartLocation()->Folder, pharmacyFolder);
        EXPECT_EQ(TRegistry(TRootKey::HKEY_LOCAL_MACHINE).KeyExists(kToolOptions), toolLocation)
            << "the start-up created the tool's key";
    }
    // A success forgets the failure's location.
    WriteLocation(kToolOptions, "localhost", Folder());
    // The pharmacy key still points to the missing folder, so this success comes from the tool's
    // key, and even so no failed location remains.
    EXPECT_TRUE(m_dm.ConnectFromRegistry());
    EXPECT_FALSE(m_dm.FailedStartLocation().has_value());
}

// The window program's start-up connection takes the stored WireCompression; the server's own
// answer shows what the attachment did.
TEST_F(DataModuleTest, StartUpConnectionTakesTheStoredWireCompression)
{
    // Without a pharmacy key each connection below goes through the tool's key, which also holds
    // the option.
    WriteLocation(kToolOptions, "localhost", Folder());
    // Case does not matter in the stored word. A missing value gives the same result as auto,
    // which leaves this local connection uncompressed.
    const struct {
        const char* stored;  // nullptr: no value
        bool compressed;
    } cases[] = {{nullptr, false}, {"auto", false}, {"on", true}, {"Off", false}, {"ON", true}};
    for (const auto& c : cases) {
        TRegIniFile options(TRootKey::HKEY_LOCAL_MACHINE, kToolOptions);
        if (c.stored)
            options.WriteString("", "WireCompression", c.stored);
        else
            options.DeleteValue("WireCompression");
        const std::string label = c.stored ? c.stored : "(none)";
        // Each round connects anew, since the stored value has to act on a new attachment.
        ASSERT_TRUE(m_dm.ConnectFromRegistry()) << label << m_dm.ConnectError();
        const TConnectionWire wire = QueryConnectionWire();
        ASSERT_TRUE(wire.Compressed.has_value()) << label;
        EXPECT_EQ(*wire.Compressed, c.compressed) << label;
        // Whether the attachment is encrypted is left open; the test asks only that the server
        // gave an answer.
        EXPECT_TRUE(wire.Encrypted.has_value()) << label;
    }

    // an override of the run (the command line's option) takes the stored value's place
    m_dm.OverrideWireCompression(TWireCompression::Off);
    // The last round left ON in the registry, so an uncompressed attachment proves that the
    // override won.
    ASSERT_TRUE(m_dm.ConnectFromRegistry());
    // An empty optional is not equal to false, so this also fails if the server gave no answer.
    EXPECT_EQ(QueryConnectionWire().Compressed, false);
    // Clearing the override lets the stored value count again, which the invalid values below
    // depend on.
    m_dm.OverrideWireCompression(std::nullopt);

    // a value that is none of the three ends the connection with an error that names it
    TRegIniFile(TRootKey::HKEY_LOCAL_MACHINE, kToolOptions).WriteString("", "WireCompression", "fast");
    EXPECT_FALSE(m_dm.ConnectFromRegistry());
    EXPECT_FALSE(m_dm.Connected());
    EXPECT_EQ(m_dm.ConnectError(), "Invalid value 'fast' for 'WireCompression' (auto, on or off)");
    EXPECT_FALSE(m_dm.WireCompression().has_value());
    // The number replaces the text under the same name, so the error is now about the type and not
    // the content.
    TRegIniFile(TRootKey::HKEY_LOCAL_MACHINE, kToolOptions).WriteInteger("WireCompression", 1);  // a DWORD
    EXPECT_FALSE(m_dm.ConnectFromRegistry());
    EXPECT_EQ(m_dm.ConnectError(), "Invalid data type for 'WireCompression'");

    // without a connection the server says nothing
    m_dm.CloseDatabase();
    const TConnectionWire none = QueryConnectionWire();
    // The optionals are tested for holding a value at all, so a stored false would fail here too.
    EXPECT_FALSE(none.Compressed || none.Encrypted);
}

TEST_F(DataModuleTest, QueryHelpers)
{
    ASSERT_TRUE(m_dm.ConnectDatabase("", Folder()));
    auto one = OpenQuery("SELECT 1 AS A FROM RDB$DATABASE");
    EXPECT_EQ(GetRecordCount(*one), 1);
    // Counting must not have moved the query off its single row.
    EXPECT_FALSE(one->Eof());

    auto many = OpenQuery("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS");
    many->Next();
    many->Next();
    // The position is noted before the count and compared after it, because counting must leave
    // the current row in place.
    const int position = many->RecNo();
    EXPECT_GT(GetRecordCount(*many), 10);
    EXPECT_EQ(many->RecNo(), position);

    auto empty = OpenQuery("SELECT 1 AS A FROM RDB$DATABASE WHERE 1 = 0");
    EXPECT_EQ(GetRecordCount(*empty), 0);
    // Created but not opened: the count is 0, not an error.
    auto closed = CreateQuery("SELECT 1 AS A FROM RDB$DATABASE");
    EXPECT_EQ(GetRecordCount(*closed), 0);

    // X is a real parameter, while :Y stands inside a text literal and :Z in a comment, so Y must
    // be reported as not found.
    auto query = CreateQuery("SELECT :X AS A FROM RDB$DATABASE WHERE :X = ':Y' -- :Z");
    try {
        SetQueryParams(*query, {"X", "Y"}, {Variant(int32_t{1}), Variant(int32_t{2})});
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Parameter 'Y' not found");
    }
    try {
        // One name without a value breaks the rule that both lists have the same length.
        SetQueryParams(*query, {"X"}, {});
        FAIL() << "no error";
    } catch (const EAssertionFailed& error) {
        // The line number is matched as any digits, so edits to AppMisc.cpp do not break the test.
        EXPECT_TRUE(std::regex_match(error.what(), std::regex(R"(Assertion failure \(AppMisc\.cpp, line \d+\))")))
            << error.what();
    }
    EXPECT_THROW(OpenQuery("SELECT * FROM NO_SUCH_TABLE"), std::exception);

    // a value quoted by the server comes in Windows-1251 and is shown as UTF-8
    try {
        // The text cannot become an integer, so the server's error quotes it back.
        OpenQuery("SELECT CAST('\xE0\xE1\xE2' AS INTEGER) FROM RDB$DATABASE");
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("абв"), std::string::npos) << error.what();
    }
}
