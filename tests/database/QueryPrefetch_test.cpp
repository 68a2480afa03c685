/*
 * Tests the prefetch, which runs a planned list of queries on extra attachments, called lanes,
 * while the run takes the results in order with TakeNext. The queries report their number and the
 * connection that ran them, so a test can tell what was fetched where. Other tests cover errors,
 * cancelling, lanes that cannot connect and the limit on rows held ahead. Inner blocks end a
 * prefetch before the test goes on, because its destructor has to close the lanes' attachments.
 */
#include "SilentServer.h"
#include "TestDatabase.h"
#include "database/AppMisc.h"
#include "database/DataModule.h"
#include "database/QueryPrefetch.h"
#include "fb/FbDatabase.h"
#include "fb/FbError.h"
#include "fb/FbQuery.h"
#include "platform/Exception.h"
#include "platform/RegistryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

// N shows which query a result belongs to, and C which attachment ran it.
const char* const kNumberAndConnection =
    "SELECT CAST(:N AS INTEGER) AS N, CURRENT_CONNECTION AS C FROM RDB$DATABASE";
// Sequences stand outside transactions, so another connection sees at once that this query has
// run.
const char* const kNextInOrder = "SELECT NEXT VALUE FOR PREFETCH_ORDER AS V FROM RDB$DATABASE";

// Used both to plan a query and to take it, so the two descriptions match.
TPlannedQuery NumberQuery(int number)
{
    return {kNumberAndConnection, {"N"}, {Variant(number)}};
}

class QueryPrefetchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_database = TestDatabase::Create(false);
        // The sequence keeps its value between tests, so a test has to measure from the value it
        // finds at its start.
        s_database->Execute("CREATE SEQUENCE PREFETCH_ORDER;");
    }
    static void TearDownTestSuite() { s_database.reset(); }

    void SetUp() override
    {
        char pattern[] = "/tmp/kredora-prefetch-XXXXXX";
        m_registry = mkdtemp(pattern);
        SetRegistryFolder(m_registry);
        SetDM(&m_dm);
        ASSERT_TRUE(m_dm.ConnectDatabase("localhost", s_database->Folder()));
    }
    void TearDown() override
    {
        m_dm.CloseDatabase();
        SetDM(nullptr);
        SetRegistryFolder("");
        std::filesystem::remove_all(m_registry);
    }

    static int64_t Value(const std::string& select)
    {
        const auto query = OpenQuery(select);
        return query->Fields(0).AsInt64();
    }
    // A step of 0 reads the sequence without moving it.
    static int64_t OrderNow() { return Value("SELECT GEN_ID(PREFETCH_ORDER, 0) FROM RDB$DATABASE"); }

    // User attachments to the test's database as the server sees them, isql's own aside.
    static int UserAttachments()
    {
        // The server's own attachments and the one asking are left out, so 1 means that only the
        // data module is still connected.
        const auto rows = s_database->Select(
            "SELECT COUNT(*) AS N FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND "
            "MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        return std::stoi(rows.at(0).at("N"));
    }

    static std::unique_ptr<TestDatabase> s_database;
    std::string m_registry;
    TDM m_dm;
};

std::unique_ptr<TestDatabase> QueryPrefetchTest::s_database;

TEST_F(QueryPrefetchTest, EachQueryComesWithItsRowsInOrderFromAttachmentsOfItsOwn)
{
    const int64_t ownConnection = Value("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    std::vector<TPlannedQuery> queries;
    for (int number = 1; number <= 5; ++number)
        queries.push_back(NumberQuery(number));
    // A set, because one lane may run several of the five queries.
    std::set<int64_t> connections;
    {
        TQueryPrefetch prefetch(m_dm.Database(), queries);
        for (int number = 1; number <= 5; ++number) {
            const auto query = prefetch.TakeNext(NumberQuery(number));
            ASSERT_EQ(query->RecordCount(), 1);
            EXPECT_EQ(query->FieldByName("N").AsInteger(), number);
            connections.insert(query->FieldByName("C").AsInt64());
        }
    }
    // None of the queries may have run on the module's own connection, where it would have held up
    // the run.
    EXPECT_EQ(connections.count(ownConnection), 0u);
    EXPECT_GE(connections.size(), 1u);
    EXPECT_LE(connections.size(), TQueryPrefetch::kLanes);
    EXPECT_EQ(UserAttachments(), 1) << "the prefetch's attachments outlived it";
}

TEST_F(QueryPrefetchTest, AnErrorIsRaisedWhereTheRunTakesThatQuery)
{
    const TPlannedQuery broken{"SELECT MISSING_COLUMN FROM NO_SUCH_TABLE", {}, {}};
    {
        // The broken query sits between two good ones: the first must still arrive, and the third
        // is left untaken, so the end of the block also drops a result nobody fetched.
        TQueryPrefetch prefetch(m_dm.Database(), {NumberQuery(1), broken, NumberQuery(3)});
        EXPECT_EQ(prefetch.TakeNext(NumberQuery(1))->FieldByName("N").AsInteger(), 1);
        try {
            prefetch.TakeNext(broken);
            ADD_FAILURE() << "the broken query was taken without its error";
        } catch (const EDatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find("NO_SUCH_TABLE"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(UserAttachments(), 1);
}

TEST_F(QueryPrefetchTest, AnAbandonedRunEndsTheAttachmentsAndTakesNothingOutOfOrder)
{
    {
        TQueryPrefetch prefetch(m_dm.Database(), {NumberQuery(1), NumberQuery(2), NumberQuery(3)});
        // This query is not the next one in the plan, so it is refused. The refusal uses nothing
        // up: query 1 can still be taken afterwards.
        EXPECT_THROW(prefetch.TakeNext(TPlannedQuery{"SELECT 2 FROM RDB$DATABASE", {}, {}}), Exception);
        EXPECT_EQ(prefetch.TakeNext(NumberQuery(1))->FieldByName("N").AsInteger(), 1);
    }
    EXPECT_EQ(UserAttachments(), 1);
    // The data module's own connection is untouched by the prefetch's end.
    EXPECT_EQ(Value("SELECT 7 FROM RDB$DATABASE"), 7);
}

TEST_F(QueryPrefetchTest, WhatTheLanesCannotFetchTheRunFetchesOnItsOwnConnection)
{
    const int64_t ownConnection = Value("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    FbDatabase refused;  // the lanes' login fails
    // The module's settings are taken over first and the password is replaced after that, so the
    // login is all that differs.
    refused.SetUpLike(m_dm.Database());
    refused.SetCredentials("SYSDBA", "not-the-password");
    TQueryPrefetch prefetch(refused, {NumberQuery(1), NumberQuery(2), NumberQuery(3)});
    for (int number = 1; number <= 3; ++number) {
        const auto query = prefetch.TakeNext(NumberQuery(number));
        EXPECT_EQ(query->FieldByName("N").AsInteger(), number);
        // The refused login does not reach the run as an error; the results come from the module's
        // own connection instead.
        EXPECT_EQ(query->FieldByName("C").AsInt64(), ownConnection);
    }
}

// A server that takes the lanes' connections and never answers: the run's message pump goes on
// while it waits (what it raises, a Cancel, ends the wait), and once the lanes give up, which
// takes a few times the run's own login rather than the full connect timeout, the run fetches
// the queries itself.
TEST_F(QueryPrefetchTest, ALaneThatGetsNoAnswerHoldsNeitherTheRunNorItsCancel)
{
    // Declared before the prefetch objects, so it still holds their connections when they are
    // destroyed.
    const TSilentServer silent;
    FbDatabase unanswered;
    unanswered.SetUpLike(m_dm.Database());
    unanswered.SetDatabaseName(silent.Host() + ":" + s_database->Path());
    // Not derived from any exception class, so a handler for database errors would not catch it on
    // its way out.
    struct TCancelled {};
    {
        TQueryPrefetch prefetch(unanswered, {NumberQuery(1), NumberQuery(2)});
        int pumped = 0;
        // The first pump call returns and the wait goes on; the second throws. The count of 2
        // therefore shows that the wait repeats the pump and that the exception ends it.
        EXPECT_THROW(prefetch.TakeNext(NumberQuery(1),
                                       [&pumped] {
                                           if (++pumped == 2)
                                               throw TCancelled();
                                       }),
                     TCancelled);
        EXPECT_EQ(pumped, 2);
    }
    // No pump is passed this time, so the wait lasts until the lanes give up and the run fetches
    // both queries.
    TQueryPrefetch prefetch(unanswered, {NumberQuery(1), NumberQuery(2)});
    EXPECT_EQ(prefetch.TakeNext(NumberQuery(1))->FieldByName("N").AsInteger(), 1);
    EXPECT_EQ(prefetch.TakeNext(NumberQuery(2))->FieldByName("N").AsInteger(), 2);
}

TEST(QueryPrefetchLanes, ConnectTimeoutIsAFewTimesTheRunsOwnLogin)
{
    struct Case {
        double runOpenSeconds;
        int runTimeout;
        int laneTimeout;
    };
    // The results fit three times the login, rounded up to whole seconds and kept between 1 and
    // 10: 0.34 s gives 1.02 and so 2, while 5 s gives 15 and so 10. A run timeout of 0 does not
    // lift the upper limit, and a negative time gives the minimum.
    const Case cases[] = {
        {0.0, 10, 1}, {0.02, 10, 1}, {0.125, 10, 1}, {0.34, 10, 2}, {1.0, 10, 3},
        {3.0, 10, 9}, {5.0, 10, 10}, {60.0, 10, 10}, {0.5, 0, 2}, {30.0, 0, 10}, {-1.0, 10, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TQueryPrefetch::LaneConnectTimeout(c.runOpenSeconds, c.runTimeout), c.laneTimeout)
            << c.runOpenSeconds << " s, timeout " << c.runTimeout;
}

// With a budget of one byte, a query beyond the one the run waits for starts only once the run
// has taken what was fetched before it.
TEST_F(QueryPrefetchTest, QueriesAheadWaitWhileTheFetchedRowsHoldTheBudget)
{
    const TPlannedQuery next{kNextInOrder, {}, {}};
    const int64_t start = OrderNow();
    TQueryPrefetch prefetch(m_dm.Database(), {next, next, next}, 1);
    // Both lanes have run a query (the sequence moved twice): each holds rows the run has not
    // taken, so the third query must wait for the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Running out of time only ends the loop; the assertion after it reports the failure.
    while (OrderNow() < start + 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(OrderNow(), start + 2);
    // The jump marks the moment before the run takes anything: a query that runs later gets a
    // number beyond start + 100. Here the third gets start + 2 + 100 + 1, that is start + 103.
    Value("SELECT GEN_ID(PREFETCH_ORDER, 100) FROM RDB$DATABASE");
    const int64_t first = prefetch.TakeNext(next)->Fields(0).AsInt64();
    const int64_t second = prefetch.TakeNext(next)->Fields(0).AsInt64();
    const int64_t third = prefetch.TakeNext(next)->Fields(0).AsInt64();
    // The two lanes race, so either of the first two results may hold start + 2; the larger one is
    // compared.
    EXPECT_LE(std::max(first, second), start + 2);
    EXPECT_GT(third, start + 100) << "the third query ran ahead of the run";
}

} // namespace
