// The test database helper itself: fresh, independent databases, errors with isql's text,
// rows with Cyrillic text and NULL, and the folder gone afterwards.
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

TEST(TestDatabaseTest, NamesItsFileAndConnection)
{
    auto database = TestDatabase::Create();
    EXPECT_EQ(database->Path(), database->Folder() + "/Medikon2.gdb");
    EXPECT_EQ(database->ConnectionString(), "127.0.0.1:" + database->Path());
    EXPECT_TRUE(std::filesystem::exists(database->Path()));
}

TEST(TestDatabaseTest, DatabasesAreFreshAndIndependent)
{
    auto first = TestDatabase::Create();
    auto second = TestDatabase::Create();
    EXPECT_NE(first->Path(), second->Path());
    first->Execute("INSERT INTO CUSTOMER (ID, NAME, BARCODE) VALUES (1, 'Петър | Петров ', NULL);");

    // OCTET_LENGTH is taken on the server, so it shows how the name is stored and not just how it
    // is read back.
    auto rows = first->Select("SELECT NAME, BARCODE, OCTET_LENGTH(NAME) AS BYTES FROM CUSTOMER");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("NAME"), "Петър | Петров ");
    EXPECT_EQ(rows[0].at("BARCODE"), "<null>");
    // Fifteen characters in 15 bytes: 11 Cyrillic letters, the bar and three blanks, the last one
    // trailing. Stored as UTF-8 the name would take 26.
    EXPECT_EQ(rows[0].at("BYTES"), "15");
    EXPECT_TRUE(second->Select("SELECT ID FROM CUSTOMER").empty());
}

TEST(TestDatabaseTest, DemoDataIsPresentOnlyWhenAsked)
{
    // The temporary database lives until the end of the full expression, so the query is done
    // before it goes.
    EXPECT_TRUE(TestDatabase::Create()->Select("SELECT ID FROM SALE").empty());
    EXPECT_FALSE(TestDatabase::Create(true)->Select("SELECT FIRST 1 ID FROM SALE").empty());
}

TEST(TestDatabaseTest, FailedStatementThrowsWithServerMessage)
{
    auto database = TestDatabase::Create();
    try {
        // The wrong column name doubles as the marker that is looked for in the error text below.
        database->Execute("SELECT NO_SUCH_COLUMN FROM CUSTOMER;");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("NO_SUCH_COLUMN"), std::string::npos) << error.what();
    }
}

TEST(TestDatabaseTest, FolderIsRemovedWithTheObject)
{
    // Declared outside the block because the path is still needed once the database object is
    // destroyed.
    std::string folder;
    {
        auto database = TestDatabase::Create();
        folder = database->Folder();
        database->Execute("INSERT INTO CUSTOMER (ID, NAME) VALUES (1, 'X');");
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
