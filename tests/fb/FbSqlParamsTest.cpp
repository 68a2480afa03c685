/*
 * Checks how named parameters are turned into the positional markers Firebird expects, and how
 * FbQuery keeps and binds their values. The first test calls ParseSqlParams alone, while the
 * others run queries on the scratch database. SetSQL parses the text, so parameters can be looked
 * up and filled before Open.
 */
#include "ScratchDatabase.h"

#include "fb/FbError.h"
#include "fb/FbSqlParams.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* Sql;
    const char* Expected;
    // Each distinct name once, in the spelling and order of its first appearance.
    std::vector<std::string> Names;
    // One entry for each question mark, giving the index of its name in Names.
    std::vector<int> Markers;
};

TEST(FbSqlParams, NamedParametersBecomePositionalOutsideLiteralsAndComments)
{
    // In the repeated-name case :D and :d share one entry, so the names are D and E and the
    // markers 0, 0, 1. A literal left open runs to the end of the text and hides what follows. A
    // colon before a blank or a digit starts no parameter, which leaves the array bounds 1:2
    // alone.
    const ParseCase cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b_2", "SELECT * FROM T WHERE A = ? AND B = ?", {"A", "b_2"}, {0, 1}},
        {"SELECT ':NOT' FROM T WHERE A = :A", "SELECT ':NOT' FROM T WHERE A = ?", {"A"}, {0}},
        {"SELECT 'it''s :NOT' || :X FROM T", "SELECT 'it''s :NOT' || ? FROM T", {"X"}, {0}},
        {"SELECT \"Col:NOT\" FROM T WHERE A = :A", "SELECT \"Col:NOT\" FROM T WHERE A = ?", {"A"}, {0}},
        {"SELECT A -- :NOT here\nFROM T WHERE A = :A", "SELECT A -- :NOT here\nFROM T WHERE A = ?", {"A"}, {0}},
        {"SELECT /* :NOT\n :NOT */ A FROM T WHERE A = :A", "SELECT /* :NOT\n :NOT */ A FROM T WHERE A = ?", {"A"}, {0}},
        {"SELECT :D, :d + 1, :E FROM T", "SELECT ?, ? + 1, ? FROM T", {"D", "E"}, {0, 0, 1}},
        {"SELECT 'open :X", "SELECT 'open :X", {}, {}},
        {"SELECT a:b FROM T", "SELECT a? FROM T", {"b"}, {0}},
        {"SELECT 'x' FROM T WHERE A = : B", "SELECT 'x' FROM T WHERE A = : B", {}, {}},
        {"SELECT A[1:2] FROM T WHERE B = :B1", "SELECT A[1:2] FROM T WHERE B = ?", {"B1"}, {0}},
        {"SELECT 1 - -1, 2/3 FROM T WHERE A = :A", "SELECT 1 - -1, 2/3 FROM T WHERE A = ?", {"A"}, {0}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.Sql);
        const FbParsedSql parsed = ParseSqlParams(c.Sql);
        EXPECT_EQ(parsed.Sql, c.Expected);
        EXPECT_EQ(parsed.Names, c.Names);
        EXPECT_EQ(parsed.MarkerParams, c.Markers);
    }
}

class FbParamsTest : public FbDatabaseTest {};

TEST_F(FbParamsTest, ParamByNameIgnoresCaseAndReportsUnknownNamesAsGiven)
{
    // The name in the trailing comment does not count, so there are two parameters.
    auto query = Query("SELECT :Start_Date AS S FROM RDB$DATABASE WHERE 1 = :ONE -- :HIDDEN");
    ASSERT_EQ(query->ParamCount(), 2);
    // Comparing addresses shows that both lookups return the same object and not a copy.
    EXPECT_EQ(&query->ParamByName("START_DATE"), &query->Params(0));
    EXPECT_EQ(&query->ParamByName("one"), &query->Params(1));
    try {
        query->ParamByName("Hidden");
        FAIL() << "found";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Parameter 'Hidden' not found");
    }
}

TEST_F(FbParamsTest, ARepeatedNameIsBoundAtEveryPlace)
{
    // Two markers share one value: 20 + 1 = 21 and 2 * 20 = 40. The :N inside the literal stays
    // text.
    auto query = Query("SELECT CAST(:N AS INTEGER) + 1 AS A, 2 * CAST(:n AS INTEGER) AS B, 'x:N' AS C FROM RDB$DATABASE");
    ASSERT_EQ(query->ParamCount(), 1);
    query->ParamByName("N").SetDataType(FbParamType::Integer);
    query->ParamByName("N").SetValue(Variant(20));
    query->Open();
    EXPECT_EQ(query->FieldByName("A").AsInteger(), 21);
    EXPECT_EQ(query->FieldByName("B").AsInteger(), 40);
    EXPECT_EQ(query->FieldByName("C").AsString(), "x:N");
}

TEST_F(FbParamsTest, NewTextKeepsTheValuesOfParametersThatKeepTheirName)
{
    auto query = Query("SELECT CAST(:A AS INTEGER) FROM RDB$DATABASE");
    query->ParamByName("A").SetDataType(FbParamType::Integer);
    query->ParamByName("A").SetValue(Variant(5));
    // The new text spells the name in lower case, yet the type and value 5 set for A are kept. B
    // is new and starts as null, and the result is 5 + 2 = 7.
    query->SetSQL("SELECT CAST(:a AS INTEGER) + CAST(:B AS INTEGER) FROM RDB$DATABASE");
    EXPECT_EQ(query->ParamByName("A").DataType(), FbParamType::Integer);
    EXPECT_TRUE(query->ParamByName("B").Value().IsNull());
    query->ParamByName("B").SetValue(Variant(2));
    query->Open();
    EXPECT_EQ(query->Fields(0).AsInteger(), 7);
}

TEST_F(FbParamsTest, ParamCheckOffSendsTheTextAsWritten)
{
    auto query = std::make_unique<FbQuery>(*Database, *Transaction);
    // Has to precede SetSQL, which parses the text; that is why the Query helper is not used here.
    // With the check on, the block's own variable :V would become a marker.
    query->SetParamCheck(false);
    query->SetSQL("EXECUTE BLOCK RETURNS (R INTEGER) AS DECLARE V INTEGER = 4; BEGIN R = :V * 2; SUSPEND; END");
    EXPECT_EQ(query->ParamCount(), 0);
    query->Open();
    EXPECT_EQ(query->Fields(0).AsInteger(), 8);
}

} // namespace
