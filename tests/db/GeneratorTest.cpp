// The large data generator makes exactly the rows asked for, over the year asked for, and
// the export statements read them.
#include "ExportStatements.h"
#include "StatementRunner.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads the whole script in binary mode, so its line endings stay as they are. A file that cannot
// be opened gives an empty text and no error here.
std::string GeneratorScript()
{
    std::ifstream file(std::string(KREDORA_DB_DIR) + "/generate.sql", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The argument is all that follows FROM, so it may carry joins and a WHERE. The alias N is the
// name under which the count is read back.
std::string Count(const TestDatabase& database, const std::string& select)
{
    return database.Select("SELECT COUNT(*) AS N FROM " + select).at(0).at("N");
}

TEST(GeneratorTest, FillsTheRequestedRowsOverTheYear)
{
    // Starts from a database of its own, as the exact counts below leave no room for other rows.
    auto database = TestDatabase::Create();
    // The script has to run first, since it brings the procedure that the next line calls with
    // sale items, delivery items and year.
    database->Execute(GeneratorScript());
    database->Execute("EXECUTE PROCEDURE SP_GENERATE_DATA(2000, 800, 2025);");

    EXPECT_EQ(Count(*database, "SALE_ITEM"), "2000");
    EXPECT_EQ(Count(*database, "DELIVERY_ITEM"), "800");
    EXPECT_EQ(Count(*database, "INV_COR_ITEM I JOIN INV_COR C ON C.ID = I.INV_COR_ID WHERE C.DOCUMENT_TYPE_ID IN (1, 2)"),
              "8");
    EXPECT_EQ(Count(*database, "INV_COR_ITEM I JOIN INV_COR C ON C.ID = I.INV_COR_ID WHERE C.DOCUMENT_TYPE_ID > 2"),
              "10");
    // The upper bound is the first moment of the next year, so a sale late on 31 December still
    // counts as inside.
    EXPECT_EQ(Count(*database, "SALE WHERE SALE_DATE < '2025-01-01' OR SALE_DATE >= '2026-01-01'"), "0");
    EXPECT_EQ(database->Select("SELECT COUNT(DISTINCT EXTRACT(MONTH FROM SALE_DATE)) AS N FROM SALE").at(0).at("N"), "12");
    EXPECT_EQ(Count(*database, "SALE WHERE CAST(SALE_DATE AS TIME) < '08:00' OR CAST(SALE_DATE AS TIME) >= '20:00'"), "0");

    const std::vector<StatementParameter> year = {{"START_DATE", DateValue("2025-01-01")},
                                                  {"END_DATE", DateValue("2025-12-31")}};
    // The column list may be shorter than what the statement returns; only the two columns needed
    // here are named.
    auto sales = RunStatement(*database, exportsql::SalesSql(" "), {"SALE_ID", "SUM_GIVEN_QUANTITY_PACK"},
                              {year[0], year[1], {"SALE_HAS_INVOICE", "NULL"}, {"IS_TICKET_PRINTED", "NULL"},
                               {"REMOVE_POSTPONED_SALES", FlagValue("F")}});
    EXPECT_GT(sales.size(), 1900u);
    EXPECT_FALSE(RunStatement(*database, exportsql::WriteOffsSql(""), {"DOC_NO", "SUM_UNIT_BUY_PRICE"}, year).empty());
    // 24 invoices over the year are two a month on average.
    EXPECT_EQ(RunStatement(*database, exportsql::HealthFundInvoicesSql(), {"INVOICE_NO", "TOTAL"}, year).size(), 24u);
}

}  // namespace
