// Every export statement runs unchanged on the demo database, gives rows, and carries each
// column its line record reads exactly once.
#include "DemoDatabase.h"
#include "ExportStatements.h"
#include "StatementRunner.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using Rows = std::vector<TestDatabase::Row>;

// DOC_NO is a derived column next to the two it comes from: it shows DELIVERY_INVOICE_NO when the
// delivery has one and DOCUMENT_NO otherwise, and IS_INVOICE tells which of the two it is.
const std::vector<std::string> kDeliveryColumns = {
    "DELIVERY_INVOICE_NO", "DOCUMENT_NO", "DELIVERY_ID", "DELIVERY_DEL_DATE", "DELIVERY_TYPE_ID",
    "DELIVERY_PAYMENT_DATE", "SUPPLIER_ID", "SUPPLIER_NAME", "SUPPLIER_IS_TAX_REGISTERED",
    "SUPPLIER_STICKER", "SUPPLIER_BULSTAT", "SUPPLIER_VAT_ID", "ARTICLE_ID", "ARTICLE_NAME",
    "ARTICLE_CYR_NAME", "MEASURE_ATOMIC_FACTOR", "MEASURE_NAME", "MEASURE_SHORT_NAME",
    "DELIVERY_QUANTITY", "TOTAL_BUY_PRICE", "TOTAL_BUY_PRICE_NO_VAT", "DOC_NO", "IS_INVOICE",
    "PAYMENT_TIME_ID", "ARTICLE_GROUP_ID"};

// INV_COR_ITEM_QUANTITY counts packs, UNIT_COR_PRICE is the price of one pack, and TOTAL_COR_PRICE
// carries a sign: goods sent back give a negative total.
const std::vector<std::string> kCorrectionColumns = {
    "INV_COR_ID", "INV_COR_ITEM_ID", "INV_COR_DOCUMENT_DATE", "IS_CREDIT_NOTIFICATION",
    "N_INV_COR_TYPE_ID", "MEASURE_FACTOR", "QUANTITY", "MEASURE_ATOMIC_FACTOR", "UNIT_DELTA_PRICE",
    "UNIT_DELTA_PRICE_NO_VAT", "UNIT_BUY_PRICE", "UNIT_BUY_PRICE_NO_VAT", "TOTAL_COR_PRICE",
    "TOTAL_COR_PRICE_NO_VAT", "ARTICLE_ID", "ARTICLE_NAME", "ARTICLE_CYR_NAME", "MEASURE_NAME",
    "MEASURE_SHORT_NAME", "SUPPLIER_ID", "SUPPLIER_NAME", "SUPPLIER_IS_TAX_REGISTERED",
    "SUPPLIER_STICKER", "SUPPLIER_BULSTAT", "SUPPLIER_VAT_ID", "INV_COR_ITEM_QUANTITY",
    "UNIT_COR_PRICE", "UNIT_COR_PRICE_NO_VAT", "DOC_NO", "IS_INVOICE"};

// The names shorten the same words differently, as in AVG_ARTICLE_UNIT_CLIENT_PRICE and
// AVG_ARTICLE_UNIT_C_PRICE_NO_VAT, so a name has to be copied exactly and cannot be derived from
// its neighbour.
const std::vector<std::string> kSaleColumns = {
    "SALE_ID", "N_SALE_TYPE_ID", "SALE_PAYMENT_TYPE_ID", "ARTICLE_ID", "ARTICLE_NAME",
    "ARTICLE_CYR_NAME", "MEASURE_NAME", "MEASURE_SHORT_NAME", "MEASURE_ATOMIC_FACTOR",
    "SALE_INVOICE_NO", "SALE_DOCUMENT_NO", "SALE_DATE", "CUSTOMER_ID", "CUSTOMER_NAME",
    "INVOICE_COMPANY_NAME", "CUSTOMER_BARCODE", "PATIENT_EGN", "CUSTOMER_BULSTAT", "CUSTOMER_VAT_ID",
    "SUM_GIVEN_QUANTITY_PACK", "AVG_ARTICLE_UNIT_CLIENT_PRICE", "AVG_ARTICLE_UNIT_C_PRICE_NO_VAT",
    "SALE_SPR_TOTAL_CLIENT_PRICE", "SALE_SPR_T_CLIENT_PRICE_NO_VAT", "AVG_ARTICLE_R_UNIT_PRICE",
    "AVG_ARTICLE_R_UNIT_PRICE_NO_VAT", "SALE_ARTICLE_TOTAL_R_PRICE", "SALE_ARTICLE_T_R_PRICE_NO_VAT",
    "AVG_ARTICLE_UNIT_PRICE", "AVG_ARTICLE_UNIT_PRICE_NO_VAT", "ARTICLE_GROUP_ID", "REMARK"};

// There is no document or customer column here, because a report row sums the sales of one day,
// sale type, payment type and article.
const std::vector<std::string> kReportColumns = {
    "N_SALE_TYPE_ID", "SALE_PAYMENT_TYPE_ID", "ARTICLE_ID", "ARTICLE_NAME", "ARTICLE_CYR_NAME",
    "MEASURE_NAME", "MEASURE_SHORT_NAME", "MEASURE_ATOMIC_FACTOR", "SALE_DATE",
    "SUM_GIVEN_QUANTITY_PACK", "AVG_SALE_ITEM_SPR_CLIENT_PRICE", "AVG_SI_SPR_C_PRICE_NO_VAT",
    "SALE_SPR_TOTAL_CLIENT_PRICE", "SALE_SPR_T_CLIENT_PRICE_NO_VAT"};

const std::vector<std::string> kWriteOffColumns = {
    "DOC_NO", "INV_COR_DOCUMENT_NO", "IZPISWANE_DATE", "INV_COR_DOCUMENT_TYPE_ID", "ARTICLE_ID",
    "ARTICLE_NAME", "ARTICLE_CYR_NAME", "MEASURE_ATOMIC_FACTOR", "SUM_INV_COR_ITEM_QUANTITY", "SUM_ICI_QUANTITY_PACK",
    "SUM_UNIT_BUY_PRICE", "SUM_UNIT_BUY_PRICE_NO_VAT", "SUM_BUY_PRICE", "SUM_BUY_PRICE_NO_VAT",
    "CUSTOMER_ID", "CUSTOMER_NAME", "CUSTOMER_BARCODE", "CUSTOMER_BULSTAT", "CUSTOMER_VAT_ID",
    "INVOICE_COMPANY_NAME", "PATIENT_EGN", "MEASURE_NAME", "MEASURE_SHORT_NAME"};

const std::vector<std::string> kInvoiceColumns = {"INVOICE_NO", "INVOICE_DATE", "TOTAL"};

// Both dates belong to the period as the caller sees it; any shift of the end date is left to the
// statement. Parameters are matched to the statement by these names.
std::vector<StatementParameter> Period(const std::string& start, const std::string& end)
{
    return {{"START_DATE", DateValue(start)}, {"END_DATE", DateValue(end)}};
}

// Type 0 asks for every delivery, 1 for free sale and 2 for health fund. The default dates span
// the whole demo period, so a test that passes only the type sees all demo deliveries of it.
Rows Deliveries(int deliveryTypeId, const std::string& start = kDemoStart, const std::string& end = kDemoEnd)
{
    auto parameters = Period(start, end);
    parameters.push_back({"DELIVERY_TYPE_ID", std::to_string(deliveryTypeId)});
    return RunStatement(DemoDatabase(), exportsql::DeliveriesSql(), kDeliveryColumns, parameters);
}

// Takes the correction's own type codes, which differ from the delivery codes although the
// parameter name is the same: 0 is all, 1 free sale and 6 health fund.
Rows Corrections(int deliveryTypeId)
{
    auto parameters = Period(kDemoStart, kDemoEnd);
    parameters.push_back({"DELIVERY_TYPE_ID", std::to_string(deliveryTypeId)});
    return RunStatement(DemoDatabase(), exportsql::DeliveryCorrectionsSql(), kCorrectionColumns, parameters);
}

// The filter becomes part of the statement text, while the flags travel as parameters. A null flag
// leaves its condition open, "T" or "F" restricts to one side. Postponed sales stay in the result,
// since REMOVE_POSTPONED_SALES is fixed to "F".
Rows Sales(const std::string& filter, const char* hasInvoice, const char* ticketPrinted)
{
    auto parameters = Period(kDemoStart, kDemoEnd);
    parameters.push_back({"SALE_HAS_INVOICE", FlagValue(hasInvoice)});
    parameters.push_back({"IS_TICKET_PRINTED", FlagValue(ticketPrinted)});
    parameters.push_back({"REMOVE_POSTPONED_SALES", FlagValue("F")});
    return RunStatement(DemoDatabase(), exportsql::SalesSql(filter), kSaleColumns, parameters);
}

// Unlike Sales, the sale type is a parameter here and not part of the filter, with 0 for all
// types. The filter is used for the payment types instead.
Rows SalesReports(int saleTypeId, const char* hasInvoice, const char* ticketPrinted)
{
    auto parameters = Period(kDemoStart, kDemoEnd);
    parameters.push_back({"SALE_TYPE_ID", std::to_string(saleTypeId)});
    parameters.push_back({"REMOVE_POSTPONED_SALES", FlagValue("F")});
    parameters.push_back({"SALE_HAS_INVOICE", FlagValue(hasInvoice)});
    parameters.push_back({"IS_TICKET_PRINTED", FlagValue(ticketPrinted)});
    // The text is spliced into the template as it stands, so it needs its own WHERE and the blanks
    // that separate it from the words around it.
    const std::string filter = " WHERE SP.SALE_PAYMENT_TYPE_ID IN (1,2,3,4,5,6) ";
    return RunStatement(DemoDatabase(), exportsql::SalesReportsSql(filter), kReportColumns, parameters);
}

// Only the period is a parameter; a restriction to document types has to come in through the
// filter text.
Rows WriteOffs(const std::string& filter)
{
    return RunStatement(DemoDatabase(), exportsql::WriteOffsSql(filter), kWriteOffColumns,
                        Period(kDemoStart, kDemoEnd));
}

// Collects the distinct values of a column, so comparing the result with a one-member set proves
// two things at once: every row has that value, and there is at least one row. A column missing
// from a row makes at() throw, which fails the test.
std::set<std::string> Values(const Rows& rows, const std::string& column)
{
    std::set<std::string> values;
    for (const auto& row : rows)
        values.insert(row.at(column));
    return values;
}

// Returns the first match, or null when there is none, so callers assert on the pointer before
// they read from it. The pointer leads into the caller's rows and is valid only as long as they
// are: keep the result in a variable, as the tests do, before searching it.
const TestDatabase::Row* FindRow(const Rows& rows, const std::string& column, const std::string& value)
{
    for (const auto& row : rows)
        if (row.at(column) == value)
            return &row;
    return nullptr;
}

TEST(ExportStatementsTest, DeliveriesFilterByDeliveryType)
{
    Rows all = Deliveries(0);
    Rows freeSale = Deliveries(1);
    Rows healthFund = Deliveries(2);
    ASSERT_FALSE(freeSale.empty());
    ASSERT_FALSE(healthFund.empty());
    // The two types together must make up the unfiltered result. If type 0 dropped rows or let in
    // a third type, the sums would differ: with 5 and 3 rows, for example, it has to give 8.
    EXPECT_EQ(all.size(), freeSale.size() + healthFund.size());
    EXPECT_EQ(Values(freeSale, "DELIVERY_TYPE_ID"), std::set<std::string>{"1"});
    EXPECT_EQ(Values(healthFund, "DELIVERY_TYPE_ID"), std::set<std::string>{"2"});
    // The demo data has to hold deliveries with and without an invoice and both payment times, or
    // the branches behind these columns would go untested.
    EXPECT_EQ(Values(all, "IS_INVOICE"), (std::set<std::string>{"F", "T"}));
    EXPECT_EQ(Values(all, "PAYMENT_TIME_ID"), (std::set<std::string>{"1", "2"}));
}

TEST(ExportStatementsTest, DeliveryDocumentNumberIsInvoiceElseDocument)
{
    Rows all = Deliveries(0);
    const auto* withInvoice = FindRow(all, "DOC_NO", "INV-7");
    ASSERT_NE(withInvoice, nullptr);
    EXPECT_EQ(withInvoice->at("IS_INVOICE"), "T");
    EXPECT_EQ(withInvoice->at("DELIVERY_TYPE_ID"), "2");
    const auto* withoutInvoice = FindRow(all, "DOC_NO", "154");
    ASSERT_NE(withoutInvoice, nullptr);
    EXPECT_EQ(withoutInvoice->at("IS_INVOICE"), "F");
    // A row shows SQL NULL as the text "<null>", which keeps it apart from an empty text.
    EXPECT_EQ(withoutInvoice->at("DELIVERY_INVOICE_NO"), "<null>");
    EXPECT_EQ(withoutInvoice->at("DELIVERY_PAYMENT_DATE"), "<null>");
    EXPECT_EQ(withoutInvoice->at("PAYMENT_TIME_ID"), "2");
}

TEST(ExportStatementsTest, DeliveryPeriodIncludesItsLastDay)
{
    // The statement passes END_DATE + 1; the procedure stops before it.
    Rows firstDay = Deliveries(0, "2026-09-02", "2026-09-02");
    // Start and end are the same day, which is the tightest case: the procedure gets 2 September
    // as start and 3 September as its exclusive end. Without the added day the range would be
    // empty.
    ASSERT_FALSE(firstDay.empty());
    EXPECT_EQ(Values(firstDay, "DELIVERY_DEL_DATE"), std::set<std::string>{"2026-09-02"});
    // One day later the delivery of 2 September is out of range, so the start date bounds the
    // period too.
    EXPECT_TRUE(Deliveries(0, "2026-09-03", "2026-09-03").empty());
}

TEST(ExportStatementsTest, CorrectionsFilterByCorrectionType)
{
    Rows all = Corrections(0);
    Rows freeSale = Corrections(1);
    Rows healthFund = Corrections(6);
    ASSERT_FALSE(freeSale.empty());
    ASSERT_FALSE(healthFund.empty());
    // As with the deliveries, the two groups must add up to the unfiltered result, so no
    // correction of another type may appear in the demo data of this period.
    EXPECT_EQ(all.size(), freeSale.size() + healthFund.size());
    EXPECT_EQ(Values(freeSale, "N_INV_COR_TYPE_ID"), std::set<std::string>{"1"});
    EXPECT_EQ(Values(healthFund, "N_INV_COR_TYPE_ID"), std::set<std::string>{"6"});
    EXPECT_EQ(Values(all, "IS_CREDIT_NOTIFICATION"), (std::set<std::string>{"F", "T"}));
    // The exporter turns "health fund only" into 6; the raw key 2 is no correction type.
    EXPECT_TRUE(Corrections(2).empty());
}

TEST(ExportStatementsTest, CorrectionQuantityIsInPacks)
{
    // Both documents are looked up in the unfiltered result, so the test does not depend on their
    // correction type.
    Rows all = Corrections(0);
    const auto* creditNote = FindRow(all, "DOC_NO", "CN-12");
    ASSERT_NE(creditNote, nullptr);
    EXPECT_EQ(creditNote->at("IS_INVOICE"), "T");
    EXPECT_EQ(creditNote->at("IS_CREDIT_NOTIFICATION"), "T");
    // Document 88 returns 60 single tablets of a 30-tablet pack.
    const auto* tablets = FindRow(all, "DOC_NO", "88");
    ASSERT_NE(tablets, nullptr);
    EXPECT_EQ(tablets->at("IS_INVOICE"), "F");
    // 60 tablets divided by the pack's 30 make 2.
    EXPECT_EQ(tablets->at("INV_COR_ITEM_QUANTITY"), "2");
    EXPECT_EQ(tablets->at("UNIT_COR_PRICE"), "7.7600");
    // 2 packs at 7.76 are 15.52, negative because the goods go back. The values are compared as
    // text, so the number of decimals counts as well: four in the unit price, two in the total.
    EXPECT_EQ(tablets->at("TOTAL_COR_PRICE"), "-15.52");
}

TEST(ExportStatementsTest, SalesRunForEveryFilterAndFlagCombination)
{
    // Each case is a filter, the invoice flag and the ticket flag. "No filter" is a single blank
    // here, and the last case combines all three restrictions, so the demo data needs at least one
    // direct sale with both an invoice and a printed ticket.
    const std::vector<std::tuple<std::string, const char*, const char*>> cases = {
        {" ", nullptr, nullptr},
        {" ", "T", nullptr},
        {" ", nullptr, "T"},
        {" WHERE SP.N_SALE_TYPE_ID = 1", nullptr, nullptr},
        {" WHERE SP.N_SALE_TYPE_ID = 2", nullptr, nullptr},
        {" WHERE SP.N_SALE_TYPE_ID = 1", "T", "T"},
    };
    for (const auto& [filter, hasInvoice, ticketPrinted] : cases) {
        // The loop goes on after a failed case, and the trace adds the filter to the message so
        // the case can be told.
        SCOPED_TRACE(filter);
        EXPECT_FALSE(Sales(filter, hasInvoice, ticketPrinted).empty());
    }
    EXPECT_EQ(Values(Sales(" WHERE SP.N_SALE_TYPE_ID = 2", nullptr, nullptr), "N_SALE_TYPE_ID"),
              std::set<std::string>{"2"});
    Rows withInvoice = Sales(" ", "T", nullptr);
    // An empty result would pass this check too; the second case of the loop above has already
    // shown that this combination gives rows.
    EXPECT_EQ(Values(withInvoice, "SALE_INVOICE_NO").count("<null>"), 0u);
}

TEST(ExportStatementsTest, SaleRowsCarryCustomerAndPrescriptionData)
{
    Rows all = Sales(" ", nullptr, nullptr);
    const auto* invoiced = FindRow(all, "SALE_INVOICE_NO", "123");
    ASSERT_NE(invoiced, nullptr);
    // The quotation marks inside the company name have to come through unchanged.
    EXPECT_EQ(invoiced->at("INVOICE_COMPANY_NAME"), "ЕТ \"Здраве - Петър Колев\"");
    EXPECT_EQ(invoiced->at("CUSTOMER_BULSTAT"), "200123456");
    EXPECT_EQ(invoiced->at("SALE_PAYMENT_TYPE_ID"), "6");

    const auto* prescription = FindRow(all, "SALE_DOCUMENT_NO", "47");
    ASSERT_NE(prescription, nullptr);
    EXPECT_EQ(prescription->at("N_SALE_TYPE_ID"), "2");
    // The blanks at both ends and the vertical bar belong to the stored remark. The comparison
    // fails if anything between the table and the row trims or splits the text.
    EXPECT_EQ(prescription->at("REMARK"), "  Рецепта | бланка МЗ-НЗОК № 5  ");
    EXPECT_NE(prescription->at("SALE_ARTICLE_TOTAL_R_PRICE"), "<null>");

    const auto* direct = FindRow(all, "SALE_DOCUMENT_NO", "45");
    ASSERT_NE(direct, nullptr);
    // Empty and missing are different results: this sale has an empty remark, but no customer and
    // no SALE_ARTICLE_TOTAL_R_PRICE at all. The prescription above does have that price.
    EXPECT_EQ(direct->at("REMARK"), "");
    EXPECT_EQ(direct->at("CUSTOMER_ID"), "<null>");
    EXPECT_EQ(direct->at("SALE_ARTICLE_TOTAL_R_PRICE"), "<null>");
}

TEST(ExportStatementsTest, SalesReportsRunForEverySaleTypeAndFlags)
{
    // Sale type first, then the invoice and ticket flags. "F" is used here, where the sales test
    // uses "T", so sales without an invoice and without a printed ticket are covered too.
    const std::vector<std::tuple<int, const char*, const char*>> cases = {
        {0, nullptr, nullptr}, {1, nullptr, nullptr}, {2, nullptr, nullptr}, {0, "F", nullptr}, {0, nullptr, "F"},
        {2, "F", "F"}};
    for (const auto& [saleTypeId, hasInvoice, ticketPrinted] : cases) {
        SCOPED_TRACE(saleTypeId);
        Rows rows = SalesReports(saleTypeId, hasInvoice, ticketPrinted);
        // An empty result ends the whole test at this point, and the remaining cases do not run.
        ASSERT_FALSE(rows.empty());
        // Type 0 stands for all types and is not a value found in a row, so there is no single
        // type to compare with.
        if (saleTypeId != 0) {
            EXPECT_EQ(Values(rows, "N_SALE_TYPE_ID"), std::set<std::string>{std::to_string(saleTypeId)});
        }
    }
}

TEST(ExportStatementsTest, SalesReportHasOneRowPerDayTypePaymentAndArticle)
{
    Rows rows = SalesReports(0, nullptr, nullptr);
    std::set<std::string> keys;
    // Builds one key from the four grouping columns. The slashes keep the parts apart: without
    // them payment 1 with article 12 and payment 11 with article 2 would both read "112".
    for (const auto& row : rows)
        keys.insert(row.at("SALE_DATE") + "/" + row.at("N_SALE_TYPE_ID") + "/" + row.at("SALE_PAYMENT_TYPE_ID") +
                    "/" + row.at("ARTICLE_ID"));
    // The set swallows repeated keys, so equal sizes mean that no key occurs twice.
    EXPECT_EQ(keys.size(), rows.size());
    // The first day of the period is included, and SALE_DATE is a bare date: with a time of day in
    // it, sales of one day could not share a row.
    EXPECT_EQ(Values(rows, "SALE_DATE").count("2026-09-01"), 1u);
}

TEST(ExportStatementsTest, WriteOffsFilterByDocumentType)
{
    Rows all = WriteOffs("");
    // The filter starts with a blank and ends with a line break, both of which end up in the
    // statement. Without a restriction the filter is an empty text.
    Rows freeSale = WriteOffs(" WHERE SP.INV_COR_DOCUMENT_TYPE_ID IN (3,4,10)\r\n");
    Rows healthFund = WriteOffs(" WHERE SP.INV_COR_DOCUMENT_TYPE_ID IN (7,8,11)\r\n");
    // Equality with the full set asks for more than the filter's correctness: the demo data must
    // hold at least one write-off of each of the three types, here and in the health fund group.
    EXPECT_EQ(Values(freeSale, "INV_COR_DOCUMENT_TYPE_ID"), (std::set<std::string>{"3", "4", "10"}));
    EXPECT_EQ(Values(healthFund, "INV_COR_DOCUMENT_TYPE_ID"), (std::set<std::string>{"7", "8", "11"}));
    // No write-off in the demo period may have a type outside the two lists, or this sum would
    // fall short.
    EXPECT_EQ(all.size(), freeSale.size() + healthFund.size());
}

TEST(ExportStatementsTest, WriteOffRowsAreInPacksWithUnitPrices)
{
    Rows all = WriteOffs("");
    // Ten single tablets of Analgin (20 a pack, buy price 2.44 a pack) are half a pack.
    const TestDatabase::Row* tablets = nullptr;
    // The search goes by article because the document number plays no part here; the pointer ends
    // on the last row of article 3.
    for (const auto& row : all)
        if (row.at("ARTICLE_ID") == "3")
            tablets = &row;
    ASSERT_NE(tablets, nullptr);
    // This quantity stays in tablets, while the pack quantity below is 10 / 20 = 0.50.
    EXPECT_EQ(tablets->at("SUM_INV_COR_ITEM_QUANTITY"), "10.000");
    EXPECT_EQ(tablets->at("MEASURE_ATOMIC_FACTOR"), "20");
    EXPECT_EQ(tablets->at("SUM_ICI_QUANTITY_PACK"), "0.50");
    // 0.50 packs at 2.44 are 1.22. The unit price is that sum divided by the packs, 1.22 / 0.50 =
    // 2.44, so it is a price per pack although tablets were written off.
    EXPECT_EQ(tablets->at("SUM_BUY_PRICE"), "1.22");
    EXPECT_EQ(tablets->at("SUM_UNIT_BUY_PRICE"), "2.44");
    EXPECT_EQ(tablets->at("MEASURE_SHORT_NAME"), "кут.");

    // Invoice numbers are texts, so the leading zeros are part of the value.
    const auto* withInvoice = FindRow(all, "DOC_NO", "0000000350");
    ASSERT_NE(withInvoice, nullptr);
    EXPECT_EQ(withInvoice->at("CUSTOMER_BULSTAT"), "200123456");
    EXPECT_EQ(withInvoice->at("IZPISWANE_DATE"), "2026-10-05");
}

TEST(ExportStatementsTest, HealthFundInvoicesTotalTheirPrescriptionSales)
{
    // No wrapper is used, because this statement takes neither a filter nor a type: the period is
    // its only input.
    Rows rows = RunStatement(DemoDatabase(), exportsql::HealthFundInvoicesSql(), kInvoiceColumns,
                             Period(kDemoStart, kDemoEnd));
    ASSERT_EQ(rows.size(), 8u);
    // The first row is checked by position, so the order in which the statement returns the
    // invoices matters.
    EXPECT_EQ(rows.front().at("INVOICE_NO"), "0000002001");
    // The blanks around this number are stored data and must not be trimmed away.
    EXPECT_TRUE(FindRow(rows, "INVOICE_NO", " 0000002003 ") != nullptr);
    // The totals are compared as numbers, since as text "9.00" would sort after "10.00". The
    // invoice number is added to the message to tell which row failed.
    for (const auto& row : rows)
        EXPECT_GT(std::stod(row.at("TOTAL")), 0.0) << row.at("INVOICE_NO");

    // The shorter period shows that the dates do restrict the invoices: 2 of the 8 fall in
    // September.
    Rows september = RunStatement(DemoDatabase(), exportsql::HealthFundInvoicesSql(), kInvoiceColumns,
                                  Period("2026-09-01", "2026-09-30"));
    EXPECT_EQ(september.size(), 2u);
}

}  // namespace
