/*
 * Checks where the database login comes from: built-in defaults, replaced by entries in the
 * Options key of the local machine root. ReadDatabaseCredentials is called again after each write,
 * since it returns a value and not a live view. TSettings saves to the same key, so its save must
 * leave the login entries alone.
 */
#include "TemporaryRegistry.h"
#include "settings/DatabaseCredentials.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

namespace {

const std::string OptionsKey =
    "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]\n";

}  // namespace

TEST(DatabaseCredentials, ShippedDefaultsUnlessTheOptionsKeyNamesOthers)
{
    TemporaryRegistry registry;
    TDatabaseCredentials credentials = ReadDatabaseCredentials();
    EXPECT_EQ(credentials.UserName, "SYSDBA");
    EXPECT_EQ(credentials.Password, "quillbone");
    EXPECT_FALSE(TemporaryRegistry::RootExists(TRootKey::HKEY_LOCAL_MACHINE));  // reading creates nothing

    // The second name is in lower case on purpose: value names are matched without regard to case.
    registry.WriteRoot(TRootKey::HKEY_LOCAL_MACHINE, OptionsKey + "\"DatabaseUserName\"=\"EXPORT\"\n"
                                                                  "\"databasepassword\"=\"s3cret\"\n");
    credentials = ReadDatabaseCredentials();
    EXPECT_EQ(credentials.UserName, "EXPORT");
    EXPECT_EQ(credentials.Password, "s3cret");

    // An unparsable root gives the default user name here and does not throw.
    registry.WriteRoot(TRootKey::HKEY_LOCAL_MACHINE, "broken");
    EXPECT_EQ(ReadDatabaseCredentials().UserName, "SYSDBA");
}

TEST(DatabaseCredentials, SavingTheSettingsNeitherWritesNorDropsThem)
{
    TemporaryRegistry registry;
    {
        TSettings settings(nullptr);
        settings.SaveSettings();
    }
    // On a fresh store the save must not add the entries, not even as empty ones.
    std::string saved = TemporaryRegistry::ReadRoot(TRootKey::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(saved.find("DatabaseUserName"), std::string::npos);
    EXPECT_EQ(saved.find("DatabasePassword"), std::string::npos);

    // With an entry already present, loading and saving must carry it through unchanged.
    registry.WriteRoot(TRootKey::HKEY_LOCAL_MACHINE, OptionsKey + "\"DatabasePassword\"=\"s3cret\"\n");
    TSettings settings(nullptr);
    settings.SaveSettings();
    EXPECT_EQ(ReadDatabaseCredentials().Password, "s3cret");
}
