/*
 * Checks the version rule on plain numbers, then the procedure and version checks on a real
 * database. The second test walks one database through three states: not connected, intact, and
 * altered by dropped procedures and an older version number. The module is registered with SetDM
 * first, since the checks are given no connection.
 */
#include "TestDatabase.h"
#include "database/DataModule.h"
#include "database/DatabaseChecks.h"
#include "platform/RegistryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(DatabaseVersion, EachNumberIsTestedOnItsOwn)
{
    struct Case {
        int major, minor, release, build;
        bool compatible;
    };
    const Case cases[] = {
        {3, 0, 0, 0, true},   {2, 2, 0, 0, true},   {2, 1, 27, 0, true},  {1, 5, 0, 0, true},
        {2, 0, 30, 0, true},  {2, 1, 26, 999, false}, {2, 0, 0, 5, false}, {1, 0, 5, 1, false},
        {2, 3, 95, 107, true}, {-3, -1, -5, 0, false},
    };
    for (const Case& c : cases) {
        DatabaseVersion version;
        version.Major = c.major;
        version.Minor = c.minor;
        version.Release = c.release;
        version.Build = c.build;
        EXPECT_EQ(IsDatabaseVersionCompatible(version), c.compatible)
            << c.major << "." << c.minor << "." << c.release << "." << c.build;
    }
}

TEST(DatabaseChecks, ProceduresAndVersionOfARealDatabase)
{
    char pattern[] = "/tmp/kredora-checks-XXXXXX";
    const std::string registry = mkdtemp(pattern);
    SetRegistryFolder(registry);
    const auto database = TestDatabase::Create(false);
    TDM dm;
    SetDM(&dm);

    EXPECT_EQ(GetDatabaseVersion().Text, "");  // not connected
    EXPECT_EQ(GetDatabaseVersionText(), "");

    ASSERT_TRUE(dm.ConnectDatabase("localhost", database->Folder()));
    std::string message = "untouched";
    EXPECT_TRUE(CheckStoredProcs(message));
    // Success leaves the caller's text alone.
    EXPECT_EQ(message, "untouched");
    const DatabaseVersion version = GetDatabaseVersion();
    EXPECT_EQ(version.Text, "2.3.95.107");
    EXPECT_EQ(version.Build, 107);
    EXPECT_FALSE(StoredProcExists("sp_view_delivery_items"));  // names are exact

    // Disconnected first, so the module holds no transaction while the procedures are dropped.
    dm.CloseDatabase();
    database->Execute("DROP PROCEDURE SP_SPR_OPIS_NA_FAKTURI_PO_NZOK; DROP PROCEDURE SP_SPR_IZPISVANE;"
                      "UPDATE COMPANY_DATA SET VER_MAJOR = 2, VER_MINOR = 1, VER_RELEASE = 26, VER_BUILD = 999;");
    ASSERT_TRUE(dm.ConnectDatabase("localhost", database->Folder()));
    EXPECT_FALSE(CheckStoredProcs(message));
    // Two procedures are missing, but the message names one.
    EXPECT_EQ(message, "Не мога да намеря процедурата SP_SPR_IZPISVANE в базата данни!");
    EXPECT_FALSE(IsDatabaseVersionCompatible(GetDatabaseVersion()));
    EXPECT_EQ(GetDatabaseVersionText(), "2.1.26.999");

    dm.CloseDatabase();
    SetDM(nullptr);
    SetRegistryFolder("");
    std::filesystem::remove_all(registry);
}
