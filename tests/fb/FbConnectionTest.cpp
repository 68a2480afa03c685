/*
 * Exercises the life of a connection and its transaction against a live Firebird server: opening,
 * failing to open, closing, reopening and losing the attachment. What the client objects report is
 * checked against the server's own monitoring tables, and in several tests a second connection
 * looks at what was really committed or detached. The query, transaction and database objects
 * depend on one another, so the order of commit, reset, close and destruction is part of what is
 * tested.
 */
#include "ScratchDatabase.h"

#include "fb/FbError.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Name and Password are what the attempt uses, Case only labels the trace, and ServerTextPart is a
// fragment that the error message must contain.
struct BadConnection {
    const char* Case;
    std::string Name;
    std::string Password;
    const char* ServerTextPart;
};

class FbConnectionTest : public FbDatabaseTest {};

TEST_F(FbConnectionTest, OpensWithTheConnectionCharacterSetAndDialect3)
{
    // The row is picked by CURRENT_CONNECTION, so it describes this attachment and not another one
    // that is open at the same time.
    auto query = Open("SELECT MON$REMOTE_PROTOCOL, RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') AS PROTO, "
                      "(SELECT RDB$CHARACTER_SET_NAME FROM RDB$CHARACTER_SETS CS "
                      "   WHERE CS.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID) AS CHARSET "
                      "FROM MON$ATTACHMENTS A WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    ASSERT_EQ(query->RecordCount(), 1);
    // Only the first seven characters are compared because names in the system tables come back
    // padded with blanks.
    EXPECT_EQ(query->FieldByName("CHARSET").AsString().substr(0, 7), "WIN1251");
    EXPECT_EQ(query->FieldByName("PROTO").AsString(), "TCPv4");

    auto dialect = Open("SELECT MON$SQL_DIALECT FROM MON$DATABASE");
    EXPECT_EQ(dialect->Fields(0).AsInteger(), 3);
}

TEST_F(FbConnectionTest, BadConnectionsFailQuicklyWithTheServersTextAndNoPassword)
{
    const std::string secret = "Wr0ngSecretPassw0rd";
    const BadConnection cases[] = {
        {"wrong password", Scratch->ConnectionName(), secret, "password"},
        {"wrong host", "127.0.0.2:" + Scratch->Folder() + "/scratch.fdb", TestServerPassword(),
         "network request"},
        {"missing file", "127.0.0.1:" + Scratch->Folder() + "/missing.fdb", TestServerPassword(), "missing.fdb"},
    };
    for (const BadConnection& c : cases) {
        SCOPED_TRACE(c.Case);
        FbDatabase database;
        database.SetDatabaseName(c.Name);
        database.SetCredentials("SYSDBA", c.Password);
        database.SetConnectTimeout(5);
        const auto started = std::chrono::steady_clock::now();
        try {
            database.Open();
            ADD_FAILURE() << "attached";
        } catch (const EDatabaseError& error) {
            const std::string message = error.Message();
            EXPECT_NE(message.find(c.ServerTextPart), std::string::npos) << message;
            // The password of the attempt and the real server password must both be absent, since
            // messages like this may be shown or logged.
            EXPECT_EQ(message.find(secret), std::string::npos) << message;
            EXPECT_EQ(message.find(TestServerPassword()), std::string::npos) << message;
            EXPECT_NE(error.GdsCode, 0);
        }
        EXPECT_FALSE(database.Connected());
        // Allows twice the five-second connect timeout, so a slow machine does not fail the test
        // while an attempt that ignores the timeout does.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
}

TEST_F(FbConnectionTest, CloseIsHarmlessWhenNotConnectedAndReopenWorks)
{
    FbDatabase database;
    // Close is called on an object that was never opened and later twice in a row; neither may
    // throw or spoil the next Open.
    database.Close();
    Scratch->Configure(database);
    database.Open();
    EXPECT_TRUE(database.Connected());
    database.Close();
    EXPECT_FALSE(database.Connected());
    database.Close();
    database.Open();
    EXPECT_TRUE(database.Connected());
}

TEST_F(FbConnectionTest, TransactionIsReadCommittedAndCommitRetainingKeepsItActive)
{
    auto query = Open("SELECT MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY FROM MON$TRANSACTIONS "
                      "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
    ASSERT_EQ(query->RecordCount(), 1);
    EXPECT_EQ(query->Fields(0).AsInteger(), 2);  // read committed, record version
    EXPECT_EQ(query->Fields(1).AsInteger(), 0);  // no wait
    EXPECT_EQ(query->Fields(2).AsInteger(), 0);  // read-write

    Exec("CREATE TABLE RETAINED (ID INTEGER)");
    // The transaction must still be active after the CREATE TABLE above has run and been made
    // visible.
    EXPECT_TRUE(Transaction->InTransaction());
    Exec("INSERT INTO RETAINED VALUES (1)");

    // A second connection can count the inserted row only if it has been committed, so a result of
    // 1 proves the commit from outside.
    FbDatabase other;
    Scratch->Configure(other);
    other.Open();
    FbTransaction otherTransaction(other);
    FbQuery seen(other, otherTransaction);
    seen.SetSQL("SELECT COUNT(*) FROM RETAINED");
    seen.Open();  // starts the transaction on its own
    EXPECT_EQ(seen.Fields(0).AsInteger(), 1);
    EXPECT_TRUE(otherTransaction.InTransaction());
}

TEST_F(FbConnectionTest, ClosingWithAnActiveTransactionCommitsItAndReallyDetaches)
{
    Exec("CREATE TABLE CLOSED_WITH (ID INTEGER)");
    auto insert = Query("INSERT INTO CLOSED_WITH VALUES (7)");
    insert->ExecSQL();
    // Makes the table and the first row permanent while the transaction stays open. The second
    // insert is then pending when Close is called.
    Transaction->CommitRetaining();
    insert->ExecSQL();  // not committed yet
    // The number has to be fetched before Close, as it is the only way to look for this attachment
    // afterwards.
    const int64_t attachment = Open("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")->Fields(0).AsInt64();
    ASSERT_TRUE(Transaction->InTransaction());

    Database->Close();
    EXPECT_FALSE(Database->Connected());
    EXPECT_FALSE(Transaction->InTransaction());

    FbDatabase other;
    Scratch->Configure(other);
    other.Open();
    FbTransaction otherTransaction(other);
    FbQuery check(other, otherTransaction);
    // ROWS_SEEN must be 2, the pending row included, which shows that Close committed and did not
    // roll back. STILL_THERE must be 0, which shows that the server itself has dropped the
    // attachment.
    check.SetSQL("SELECT (SELECT COUNT(*) FROM CLOSED_WITH) AS ROWS_SEEN, "
                 "(SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID) AS STILL_THERE "
                 "FROM RDB$DATABASE");
    check.ParamByName("ID").SetValue(Variant(static_cast<int32_t>(attachment)));
    check.Open();
    EXPECT_EQ(check.FieldByName("ROWS_SEEN").AsInteger(), 2);
    EXPECT_EQ(check.FieldByName("STILL_THERE").AsInteger(), 0);

    // A transaction that outlives its database object is harmless.
    auto shortLived = std::make_unique<FbDatabase>();
    Scratch->Configure(*shortLived);
    shortLived->Open();
    auto orphan = std::make_unique<FbTransaction>(*shortLived);
    orphan->StartTransaction();
    // The database goes first on purpose. The transaction object must then report itself inactive,
    // and its own destruction must not use the database that is gone.
    shortLived.reset();
    EXPECT_FALSE(orphan->InTransaction());
    orphan.reset();
}

TEST_F(FbConnectionTest, ALostAttachmentThrowsInsteadOfCrashing)
{
    auto id = Open("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    const int64_t attachment = id->Fields(0).AsInt64();

    FbDatabase killer;
    Scratch->Configure(killer);
    killer.Open();
    FbTransaction killerTransaction(killer);
    FbQuery kill(killer, killerTransaction);
    // Deleting a row from this monitoring table makes Firebird end that attachment, which here
    // belongs to the fixture's own connection.
    kill.SetSQL("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
    kill.ParamByName("ID").SetValue(Variant(static_cast<int32_t>(attachment)));
    kill.ExecSQL();
    killerTransaction.Commit();

    auto query = Query("SELECT 1 FROM RDB$DATABASE");
    EXPECT_THROW(query->Open(), EDatabaseError);
    EXPECT_FALSE(query->Active());
    // Committing needs the server too, so it must report the loss rather than appear to succeed.
    EXPECT_THROW(Transaction->CommitRetaining(), EDatabaseError);
    // Reset comes before Close because Close commits a transaction that is still active, and a
    // commit cannot succeed on the dead attachment.
    Transaction->Reset();
    Database->Close();
    EXPECT_FALSE(Database->Connected());
}

TEST_F(FbConnectionTest, QueriesNeedAnOpenAttachment)
{
    FbDatabase closed;
    // Building a transaction or a query on a closed database is allowed; the error comes with the
    // first call that needs the server. For the query that is Open, which would otherwise start
    // the transaction by itself.
    FbTransaction transaction(closed);
    EXPECT_THROW(transaction.StartTransaction(), EDatabaseError);
    FbQuery query(closed, transaction);
    query.SetSQL("SELECT 1 FROM RDB$DATABASE");
    EXPECT_THROW(query.Open(), EDatabaseError);
}

} // namespace
