// Which rows the procedures return for the period, type and flag arguments, on a small
// fixture in an empty database.
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using Numbers = std::set<std::string>;

// One article (a box of 20 tablets) and eight September sales, one per combination of
// invoice, printed ticket and postponed. The document number tells the combination:
// 1 + invoice * 4 + ticket * 2 + postponed; sale N is dated 2026-09-0N.
const char* const kFixture = R"SQL(
INSERT INTO MEASURE_NAME (ID, NAME, SHORT_NAME) VALUES (1, 'кутия', 'кут.');
INSERT INTO MEASURE_NAME (ID, NAME, SHORT_NAME) VALUES (2, 'таблетка', 'табл.');
INSERT INTO ARTICLE (ID, NAME, CYR_NAME, RETAIL_PRICE) VALUES (1, 'Aspirin', 'Аспирин', 10);
INSERT INTO MEASURE (ARTICLE_ID, MEASURE_NAME_ID, FACTOR) VALUES (1, 1, 1);
INSERT INTO MEASURE (ARTICLE_ID, MEASURE_NAME_ID, FACTOR) VALUES (1, 2, 20);
INSERT INTO CUSTOMER (ID, NAME) VALUES (1, 'Фирма');
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE N INTEGER = 0;
BEGIN
  WHILE (N < 8) DO
  BEGIN
    INSERT INTO SALE (ID, DOCUMENT_NO, SALE_DATE, SALE_TYPE_ID, PAYMENT_TYPE_ID, CUSTOMER_ID, INVOICE_NO,
                      IS_TICKET_PRINTED, IS_POSTPONED)
      VALUES (:N + 1, :N + 1, DATEADD(HOUR, 12, CAST(DATE '2026-09-01' + :N AS TIMESTAMP)), 1 + MOD(:N, 2), 1,
              IIF(:N >= 4, 1, NULL), IIF(:N >= 4, 'F-' || :N, NULL),
              IIF(MOD(:N / 2, 2) = 1, 'T', 'F'), IIF(MOD(:N, 2) = 1, 'T', 'F'));
    INSERT INTO SALE_ITEM (SALE_ID, ARTICLE_ID, GIVEN_QUANTITY, CLIENT_PRICE, CLIENT_PRICE_NO_VAT)
      VALUES (:N + 1, 1, 20, 10, 8);
    N = N + 1;
  END
END^
SET TERM ; ^
)SQL";

// The tests of this class only read, so one database serves all of them. Tests that need other
// rows create their own database, as ProcedureComputationTest does, since additions here would
// change the expected sets of the others.
class ProcedureFilterTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the class. release() hands ownership to the raw static
    // pointer, which TearDownTestSuite has to delete.
    static void SetUpTestSuite()
    {
        database_ = TestDatabase::Create().release();
        database_->Execute(kFixture);
    }
    static void TearDownTestSuite()
    {
        delete database_;
        database_ = nullptr;
    }

    // Gives the column's values as a set, so neither the order of the rows nor repeated values
    // affect a comparison. The column has to be named as in the result, which is why computed
    // columns get an alias.
    static Numbers Column(const std::string& select, const std::string& column)
    {
        Numbers values;
        for (const auto& row : database_->Select(select))
            values.insert(row.at(column));
        return values;
    }

    static TestDatabase* database_;
};

TestDatabase* ProcedureFilterTest::database_ = nullptr;

// Writes a flag as an SQL argument: "T" becomes 'T' with its quotes, and null becomes the bare
// word NULL. Quoted, it would be a text and no longer leave the condition open.
std::string Flag(const char* flag)
{
    return flag == nullptr ? "NULL" : "'" + std::string(flag) + "'";
}

// Flags: has invoice, ticket printed, remove postponed; the sales each combination keeps.
const std::vector<std::tuple<const char*, const char*, const char*, Numbers>> kFlagCases = {
    {nullptr, nullptr, nullptr, {"1", "2", "3", "4", "5", "6", "7", "8"}},
    {"T", nullptr, nullptr, {"5", "6", "7", "8"}},
    {"F", nullptr, nullptr, {"1", "2", "3", "4"}},
    {nullptr, "T", nullptr, {"3", "4", "7", "8"}},
    {nullptr, "F", nullptr, {"1", "2", "5", "6"}},
    {nullptr, nullptr, "T", {"1", "3", "5", "7"}},
    {nullptr, nullptr, "F", {"1", "2", "3", "4", "5", "6", "7", "8"}},
    {"T", "T", "F", {"7", "8"}},
    {"F", "F", "T", {"1"}},
};

TEST_F(ProcedureFilterTest, SaleFlagsRestrictOrLeaveOpen)
{
    // The first two flags pick a side with T or F, but the third only removes: F and NULL both
    // keep postponed sales. For T, T, F the invoice leaves sales 5 to 8, the ticket 7 and 8, and
    // the postponed 8 stays. For F, F, T sales 1 and 2 remain after two flags, and the postponed 2
    // is dropped.
    for (const auto& [hasInvoice, ticketPrinted, removePostponed, expected] : kFlagCases) {
        SCOPED_TRACE(Flag(hasInvoice) + " " + Flag(ticketPrinted) + " " + Flag(removePostponed));
        EXPECT_EQ(Column("SELECT SALE_DOCUMENT_NO FROM SP_VIEW_OT4ET_PROD_KREDORA('2026-09-01', '2026-09-30', " +
                             Flag(hasInvoice) + ", " + Flag(ticketPrinted) + ", " + Flag(removePostponed) + ")",
                         "SALE_DOCUMENT_NO"),
                  expected);
    }
}

// Reuses the expected sets of the sale procedure, which works because a sale's day equals its
// document number. The argument order differs: here the sale type and one more argument follow the
// period, and the postponed flag comes before the invoice and ticket flags.
TEST_F(ProcedureFilterTest, SalesReportFlagsMatchTheSaleProcedure)
{
    for (const auto& [hasInvoice, ticketPrinted, removePostponed, expected] : kFlagCases) {
        SCOPED_TRACE(Flag(hasInvoice) + " " + Flag(ticketPrinted) + " " + Flag(removePostponed));
        // Sale N is the only sale of its day: its report row has that day.
        Numbers days = Column("SELECT EXTRACT(DAY FROM SALE_DATE) AS SALE_DAY FROM SP_VIEW_OT4ET_PRODAJ_KREDORA("
                              "'2026-09-01', '2026-09-30', 0, NULL, " +
                                  Flag(removePostponed) + ", " + Flag(hasInvoice) + ", " + Flag(ticketPrinted) + ")",
                              "SALE_DAY");
        EXPECT_EQ(days, expected);
    }
}

TEST_F(ProcedureFilterTest, SalesReportFiltersBySaleType)
{
    // Odd document numbers are direct sales (type 1), even ones prescriptions (type 2).
    const std::vector<std::pair<int, Numbers>> cases = {
        {0, {"1", "2", "3", "4", "5", "6", "7", "8"}}, {1, {"1", "3", "5", "7"}}, {2, {"2", "4", "6", "8"}}};
    for (const auto& [saleType, expected] : cases) {
        SCOPED_TRACE(saleType);
        // The postponed flag has to be 'F' here. In the fixture the prescriptions, with even
        // numbers, are also the postponed sales, so 'T' would remove every sale of type 2 and
        // leave that case empty.
        EXPECT_EQ(Column("SELECT EXTRACT(DAY FROM SALE_DATE) AS SALE_DAY FROM SP_VIEW_OT4ET_PRODAJ_KREDORA("
                         "'2026-09-01', '2026-09-30', " + std::to_string(saleType) + ", NULL, 'F', NULL, NULL)",
                         "SALE_DAY"),
                  expected);
    }
}

TEST_F(ProcedureFilterTest, SalePeriodIncludesWholeLastDay)
{
    // Sale 3 is at noon of 3 September: an end date of the 3rd keeps it, the 2nd does not.
    EXPECT_EQ(Column("SELECT SALE_DOCUMENT_NO FROM SP_VIEW_OT4ET_PROD_KREDORA('2026-09-03', '2026-09-03', NULL, NULL, 'F')",
                     "SALE_DOCUMENT_NO"),
              Numbers{"3"});
    // An end before the start gives no rows and no error. This procedure takes the last day itself
    // and includes all of it, while SP_VIEW_DELIVERY_ITEMS expects the day after.
    EXPECT_TRUE(database_->Select("SELECT SALE_DOCUMENT_NO FROM SP_VIEW_OT4ET_PROD_KREDORA('2026-09-03', '2026-09-02', "
                                  "NULL, NULL, 'F')")
                    .empty());
}

TEST(ProcedureComputationTest, SalesReportSumsADayAndAveragesPerPack)
{
    // The sums need several sales on one day, which the shared fixture does not have.
    auto database = TestDatabase::Create();
    database->Execute(R"SQL(
INSERT INTO MEASURE_NAME (ID, NAME, SHORT_NAME) VALUES (1, 'кутия', 'кут.');
INSERT INTO MEASURE_NAME (ID, NAME, SHORT_NAME) VALUES (2, 'таблетка', 'табл.');
INSERT INTO ARTICLE (ID, NAME, CYR_NAME) VALUES (1, 'Aspirin', 'Аспирин');
INSERT INTO MEASURE (ARTICLE_ID, MEASURE_NAME_ID, FACTOR) VALUES (1, 1, 1);
INSERT INTO MEASURE (ARTICLE_ID, MEASURE_NAME_ID, FACTOR) VALUES (1, 2, 20);
INSERT INTO SALE (ID, DOCUMENT_NO, SALE_DATE, SALE_TYPE_ID, PAYMENT_TYPE_ID) VALUES (1, 1, '2026-10-01 09:00', 1, 1);
INSERT INTO SALE (ID, DOCUMENT_NO, SALE_DATE, SALE_TYPE_ID, PAYMENT_TYPE_ID) VALUES (2, 2, '2026-10-01 18:30', 1, 1);
INSERT INTO SALE (ID, DOCUMENT_NO, SALE_DATE, SALE_TYPE_ID, PAYMENT_TYPE_ID) VALUES (3, 3, '2026-10-01 19:00', 1, 2);
INSERT INTO SALE_ITEM (SALE_ID, ARTICLE_ID, GIVEN_QUANTITY, CLIENT_PRICE, CLIENT_PRICE_NO_VAT) VALUES (1, 1, 20, 10, 8);
INSERT INTO SALE_ITEM (SALE_ID, ARTICLE_ID, GIVEN_QUANTITY, CLIENT_PRICE, CLIENT_PRICE_NO_VAT) VALUES (2, 1, 50, 12, 10);
INSERT INTO SALE_ITEM (SALE_ID, ARTICLE_ID, GIVEN_QUANTITY, CLIENT_PRICE, CLIENT_PRICE_NO_VAT) VALUES (3, 1, 10, 12, 10);
)SQL");
    // The order by payment type decides which row is rows[0] and which rows[1] in the checks
    // below.
    auto rows = database->Select(
        "SELECT * FROM SP_VIEW_OT4ET_PRODAJ_KREDORA('2026-10-01', '2026-10-01', 0, NULL, 'F', NULL, NULL) "
        "ORDER BY SALE_PAYMENT_TYPE_ID");
    // Three sales make two rows: the first two share day, type, payment and article, and the third
    // differs in its payment type.
    ASSERT_EQ(rows.size(), 2u);
    // Cash: 1 pack at 10.00 and 2.5 packs at 12.00 = 40.00 for 3.5 packs.
    EXPECT_EQ(rows[0].at("SALE_DATE"), "2026-10-01");
    EXPECT_EQ(rows[0].at("SALES_COUNT"), "2");
    // 20 and 50 tablets; divided by the 20 of a pack they give the 3.5 packs of the next check.
    EXPECT_EQ(rows[0].at("SUM_SALE_ITEM_GIVEN_QUANTITY"), "70.000");
    // Compared as a number, so the count of decimals in the text does not matter.
    EXPECT_DOUBLE_EQ(std::stod(rows[0].at("SUM_GIVEN_QUANTITY_PACK")), 3.5);
    EXPECT_EQ(rows[0].at("SALE_SPR_TOTAL_CLIENT_PRICE"), "40.00");
    // The average is weighted by packs: 40.00 / 3.5 = 11.42857, rounded to 11.4286. A plain mean
    // of the two prices would be 11.
    EXPECT_EQ(rows[0].at("AVG_SALE_ITEM_SPR_CLIENT_PRICE"), "11.4286");
    // 1 pack at 8.00 and 2.5 packs at 10.00 are 8.00 + 25.00.
    EXPECT_EQ(rows[0].at("SALE_SPR_T_CLIENT_PRICE_NO_VAT"), "33.00");
    // The unit shown is the one with factor 1, the box, even though quantities are stored in
    // tablets.
    EXPECT_EQ(rows[0].at("MEASURE_SHORT_NAME"), "кут.");
    // Card: half a pack at 12.00.
    EXPECT_EQ(rows[1].at("SALE_SPR_TOTAL_CLIENT_PRICE"), "6.00");
    // 6.00 for 0.5 packs leads back to the pack price of 12.
    EXPECT_EQ(rows[1].at("AVG_SALE_ITEM_SPR_CLIENT_PRICE"), "12.0000");
}

TEST(ProcedureComputationTest, DeliveryTypeAndPeriodEndIsExclusive)
{
    auto database = TestDatabase::Create();
    database->Execute(R"SQL(
INSERT INTO MEASURE_NAME (ID, NAME, SHORT_NAME) VALUES (1, 'кутия', 'кут.');
INSERT INTO ARTICLE (ID, NAME, CYR_NAME) VALUES (1, 'Aspirin', 'Аспирин');
INSERT INTO MEASURE (ARTICLE_ID, MEASURE_NAME_ID, FACTOR) VALUES (1, 1, 1);
INSERT INTO SUPPLIER (ID, NAME) VALUES (1, 'Склад');
INSERT INTO DELIVERY (ID, DOCUMENT_NO, SUPPLIER_ID, DELIVERY_TYPE_ID, DEL_DATE) VALUES (1, 11, 1, 1, '2026-09-10');
INSERT INTO DELIVERY (ID, DOCUMENT_NO, SUPPLIER_ID, DELIVERY_TYPE_ID, DEL_DATE) VALUES (2, 12, 1, 2, '2026-09-11');
INSERT INTO DELIVERY_ITEM (DELIVERY_ID, ARTICLE_ID, QUANTITY, BUY_PRICE, BUY_PRICE_NO_VAT) VALUES (1, 1, 3, 3.3333, 2.7778);
INSERT INTO DELIVERY_ITEM (DELIVERY_ID, ARTICLE_ID, QUANTITY, BUY_PRICE, BUY_PRICE_NO_VAT) VALUES (1, 1, 2, 5, 4.1667);
INSERT INTO DELIVERY_ITEM (DELIVERY_ID, ARTICLE_ID, QUANTITY, BUY_PRICE, BUY_PRICE_NO_VAT) VALUES (2, 1, 1, 7, 5.8333);
)SQL");
    // Takes the procedure's arguments as one piece of SQL text and returns the document numbers
    // found, each once, so the two items of delivery 11 count as one entry.
    auto documents = [&](const std::string& arguments) {
        Numbers values;
        for (const auto& row : database->Select("SELECT DOCUMENT_NO FROM SP_VIEW_DELIVERY_ITEMS(" + arguments + ")"))
            values.insert(row.at("DOCUMENT_NO"));
        return values;
    };
    // Type 0 leaves the delivery type open; the next two calls pick one delivery each by its type.
    EXPECT_EQ(documents("'2026-09-01', '2026-10-01', 0"), (Numbers{"11", "12"}));
    EXPECT_EQ(documents("'2026-09-01', '2026-10-01', 1"), Numbers{"11"});
    EXPECT_EQ(documents("'2026-09-01', '2026-10-01', 2"), Numbers{"12"});
    // Delivery 12 is dated 11 September, exactly the end that was passed, and is left out. Callers
    // who want a last day included must pass the day after it.
    EXPECT_EQ(documents("'2026-09-10', '2026-09-11', 0"), Numbers{"11"});

    // Two items of one article in one delivery make one row.
    auto rows = database->Select("SELECT * FROM SP_VIEW_DELIVERY_ITEMS('2026-09-10', '2026-09-11', 0)");
    ASSERT_EQ(rows.size(), 1u);
    // 3 and 2 pieces are added up.
    EXPECT_EQ(rows[0].at("DELIVERY_QUANTITY"), "5.000");
    // 3 x 3.3333 + 2 x 5 = 19.9999, which rounds to 20.00.
    EXPECT_EQ(rows[0].at("TOTAL_BUY_PRICE"), "20.00");
    // 3 x 2.7778 + 2 x 4.1667 = 16.6668, rounded to 16.67. The rounding has to come after the sum:
    // each item rounded by itself gives 8.33 + 8.33 = 16.66.
    EXPECT_EQ(rows[0].at("TOTAL_BUY_PRICE_NO_VAT"), "16.67");
}

}  // namespace
