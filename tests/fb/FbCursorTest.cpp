/*
 * Checks how an opened FbQuery moves over its rows, what it reports when empty, closed or failed,
 * and how it looks up fields. The fixture builds table FIVE once for the suite, and the tests rely
 * on its IDs being exactly 1 to 5. Each test then works on its own connection and transaction from
 * FbDatabaseTest, so cursor state does not carry over between tests, while the table does.
 */
#include "ScratchDatabase.h"

#include "fb/FbError.h"

#include <gtest/gtest.h>

namespace {

class FbCursorTest : public FbDatabaseTest {
protected:
    static void SetUpTestSuite()
    {
        // The base call must come first, because it creates the Scratch object that Configure is
        // called on below.
        FbDatabaseTest::SetUpTestSuite();
        FbDatabase database;
        Scratch->Configure(database);
        database.Open();
        FbTransaction transaction(database);
        FbQuery query(database, transaction);
        query.SetSQL("CREATE TABLE FIVE (ID INTEGER, NAME VARCHAR(10))");
        query.ExecSQL();
        // Firebird makes a new table usable by later statements only once its creation is
        // committed, so the INSERT cannot share this transaction.
        transaction.Commit();
        query.SetSQL("INSERT INTO FIVE SELECT FIRST 5 RDB$RELATION_ID, 'row' FROM RDB$RELATIONS");
        query.ExecSQL();
        // RDB$RELATIONS only serves as a source of five rows with differing IDs. Each ID is then
        // replaced by the number of rows whose ID is not larger, which ranks them 1 to 5.
        query.SetSQL("UPDATE FIVE SET ID = (SELECT COUNT(*) FROM FIVE F2 WHERE F2.ID <= FIVE.ID)");
        query.ExecSQL();
        // The tests read through other connections, which see the rows only after this commit.
        transaction.Commit();
    }

    // Collects the IDs from the first row on, wherever the cursor stood before. Afterwards the
    // cursor is on the last row with Eof set, and an empty result gives an empty vector.
    std::vector<int> WalkForward(FbQuery& query)
    {
        std::vector<int> ids;
        for (query.First(); !query.Eof(); query.Next())
            ids.push_back(query.FieldByName("ID").AsInteger());
        return ids;
    }
};

TEST_F(FbCursorTest, WalksForwardAndBackwardOverTheCachedRows)
{
    auto query = Open("SELECT ID FROM FIVE ORDER BY ID");
    EXPECT_EQ(query->RecordCount(), 5);
    // Right after opening, the cursor is on row 1 and Bof is already true, so Bof does not mean
    // that there is no current row.
    EXPECT_TRUE(query->Bof());
    EXPECT_FALSE(query->Eof());
    EXPECT_EQ(query->RecNo(), 1);
    EXPECT_EQ(WalkForward(*query), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(query->RecNo(), 5);  // Next past the end stays on the last row
    EXPECT_EQ(query->FieldByName("ID").AsInteger(), 5);

    std::vector<int> backward;
    // Bof turns true only when Prior finds no earlier row, not on reaching row 1, so ID 1 is still
    // collected before the loop ends.
    for (query->Last(); !query->Bof(); query->Prior())
        backward.push_back(query->Fields(0).AsInteger());
    EXPECT_EQ(backward, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(query->RecNo(), 1);
}

TEST_F(FbCursorTest, BookmarksReturnToTheRowWhileCounting)
{
    auto query = Open("SELECT ID FROM FIVE ORDER BY ID");
    query->Next();
    query->Next();
    query->DisableControls();
    // Disabling is counted: two calls need two EnableControls, so the controls are still disabled
    // after the first one below.
    query->DisableControls();
    EXPECT_TRUE(query->ControlsDisabled());
    const FbQuery::Bookmark mark = query->GetBookmark();
    // Last sets Eof at once, without a further Next. Returning to the bookmark on row 3 has to
    // clear it again.
    query->Last();
    EXPECT_TRUE(query->Eof());
    EXPECT_EQ(query->RecordCount(), 5);
    query->GotoBookmark(mark);
    query->FreeBookmark(mark);
    query->EnableControls();
    EXPECT_TRUE(query->ControlsDisabled());
    query->EnableControls();
    EXPECT_FALSE(query->ControlsDisabled());
    EXPECT_EQ(query->RecNo(), 3);
    EXPECT_EQ(query->Fields(0).AsInteger(), 3);
    EXPECT_FALSE(query->Eof());
    // RecNo runs from 1 to 5 here, yet 5 is not accepted as a bookmark.
    EXPECT_THROW(query->GotoBookmark(5), EDatabaseError);
}

TEST_F(FbCursorTest, AnEmptyResultHasColumnsButNoRows)
{
    auto query = Open("SELECT ID, NAME FROM FIVE WHERE ID > 100");
    EXPECT_TRUE(query->Active());
    EXPECT_TRUE(query->IsEmpty());
    EXPECT_TRUE(query->Eof());
    EXPECT_TRUE(query->Bof());
    EXPECT_EQ(query->RecNo(), 0);
    EXPECT_EQ(query->RecordCount(), 0);
    EXPECT_EQ(query->FieldCount(), 2);
    // Moving in an empty result is allowed and leaves Eof set; it does not throw.
    query->Next();
    query->Last();
    EXPECT_TRUE(query->Eof());
    // With no current row an open query reads as null, and as 0 for an integer. A closed query
    // throws instead.
    EXPECT_TRUE(query->FieldByName("NAME").IsNull());
    EXPECT_EQ(query->FieldByName("ID").AsInteger(), 0);
}

TEST_F(FbCursorTest, AClosedQueryHasNoRowsAndRefusesToRead)
{
    auto query = Open("SELECT ID FROM FIVE");
    // The field reads through its query at the time of the call, so closing the query makes a
    // field obtained earlier throw.
    const FbField field = query->Fields(0);
    query->Close();
    EXPECT_FALSE(query->Active());
    EXPECT_TRUE(query->IsEmpty());
    EXPECT_EQ(query->RecordCount(), 0);
    EXPECT_EQ(query->FieldCount(), 0);
    EXPECT_THROW(field.AsInteger(), EDatabaseError);
    EXPECT_THROW(query->First(), EDatabaseError);
    query->Open();  // reopens with the same text
    EXPECT_EQ(query->RecordCount(), 5);
    query->SetSQL("SELECT COUNT(*) FROM FIVE");
    query->Open();
    // COUNT(*) gives one column, so index 1 is out of range. Constructing the field does not
    // throw; reading the value or the name does.
    const FbField stale = FbField(*query, 1);  // a column of the earlier result
    EXPECT_THROW(stale.AsString(), EDatabaseError);
    EXPECT_THROW(stale.FieldName(), EDatabaseError);
}

TEST_F(FbCursorTest, FieldsAreFoundByNameWithoutLetterCaseFirstMatchWinning)
{
    // Firebird folds unquoted aliases to upper case, so the first two columns are both AMOUNT,
    // while the quoted alias stays lower case. A lookup for either spelling of AMOUNT must give
    // index 0.
    auto query = Open("SELECT 1 AS Amount, 2 AS AMOUNT, NAME AS \"name\" FROM FIVE ROWS 1");
    EXPECT_EQ(query->FieldByName("amount").AsInteger(), 1);
    EXPECT_EQ(query->FieldByName("AMOUNT").Index(), 0);
    EXPECT_EQ(query->FieldByName("NAME").FieldName(), "name");
    EXPECT_FALSE(query->FindField("Missing").has_value());
    ASSERT_TRUE(query->FindField("Name").has_value());
    try {
        query->FieldByName("Missing_Col");
        FAIL() << "found";
    } catch (const EDatabaseError& error) {
        // The message repeats the name as the caller spelled it.
        EXPECT_STREQ(error.what(), "Field 'Missing_Col' not found");
    }
    EXPECT_THROW(query->Fields(3), EDatabaseError);
}

TEST_F(FbCursorTest, ServerErrorsCarryTheServersTextAndCode)
{
    const struct {
        const char* Sql;
        const char* TextPart;
        int SqlCode;
    } cases[] = {
        {"SELEC ID FROM FIVE", "Token unknown", -104},
        {"SELECT ID FROM NO_SUCH_TABLE", "NO_SUCH_TABLE", -204},
        {"SELECT NO_SUCH_COLUMN FROM FIVE", "NO_SUCH_COLUMN", -206},
        {"SELECT 1 / 0 FROM RDB$DATABASE", "divide by zero", -802},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        // Query only sets the text, so the error has to come from Open inside the try. That
        // includes the division by zero, which the server meets while computing the row.
        auto query = Query(c.Sql);
        try {
            query->Open();
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& error) {
            EXPECT_NE(error.Message().find(c.TextPart), std::string::npos) << error.Message();
            EXPECT_EQ(error.SqlCode, c.SqlCode) << error.Message();
        }
        EXPECT_FALSE(query->Active());
    }
    // The transaction survives a failed statement.
    EXPECT_EQ(Open("SELECT COUNT(*) FROM FIVE")->Fields(0).AsInteger(), 5);
}

TEST_F(FbCursorTest, ExecuteProcedureGivesItsOneRow)
{
    // Exec commits, which makes the procedure available to the statement that calls it.
    Exec("CREATE PROCEDURE SP_TWICE (N INTEGER) RETURNS (R INTEGER) AS BEGIN R = N * 2; END");
    auto query = Query("EXECUTE PROCEDURE SP_TWICE(:N)");
    query->ParamByName("N").SetValue(Variant(21));
    query->Open();
    EXPECT_EQ(query->RecordCount(), 1);
    EXPECT_EQ(query->FieldByName("R").AsInteger(), 42);
    // The same statement must also run through ExecSQL while its result is still open.
    query->ExecSQL();
}

} // namespace
