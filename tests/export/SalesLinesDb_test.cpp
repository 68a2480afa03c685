/*
 * Checks the pipe-separated export lines for sales, sales reports, write-offs and health fund
 * invoices. A test describes one row as SQL expressions, has it read by the code under test, and
 * compares the whole line or single fields by position. The sale, report and write-off tests start
 * from a shared base row and override or drop columns. Settings() selects prices with or without
 * VAT, the price decimals and two extra reimbursement columns. Those columns shift the later field
 * positions, and settings stay changed until the test resets them, so the order of statements
 * inside a test matters.
 */
#include "ExportTestDatabase.h"
#include "export/HealthFundInvoice.h"
#include "export/Izpiswane.h"
#include "export/Sale.h"

namespace {

// Values are SQL expressions, not data, so text carries its own quotes and a null is cast to give
// its column a type. The invoice number is null, so the document number 45 is exported. Of the
// four columns that can supply the customer code only CUSTOMER_ID is set, which makes the code 17.
const ExportDbTest::Columns kSaleRow = {
    {"N_SALE_TYPE_ID", "1"},
    {"SALE_PAYMENT_TYPE_ID", "1"},
    {"SALE_ID", "900"},
    {"ARTICLE_ID", "1001"},
    {"ARTICLE_NAME", "'Aspirin'"},
    {"ARTICLE_CYR_NAME", Lit("Аспирин")},
    {"MEASURE_NAME", Lit("кутия")},
    {"MEASURE_SHORT_NAME", Lit("бр")},
    {"MEASURE_ATOMIC_FACTOR", "1"},
    {"SALE_INVOICE_NO", "CAST(NULL AS VARCHAR(20))"},
    {"SALE_DOCUMENT_NO", "45"},
    {"SALE_DATE", "TIMESTAMP '2024-03-05 14:30:00'"},
    {"CUSTOMER_ID", "17"},
    {"CUSTOMER_NAME", Lit("Иван Петров")},
    {"INVOICE_COMPANY_NAME", "CAST(NULL AS VARCHAR(60))"},
    {"CUSTOMER_BARCODE", "CAST(NULL AS VARCHAR(20))"},
    {"PATIENT_EGN", "CAST(NULL AS VARCHAR(10))"},
    {"CUSTOMER_BULSTAT", "CAST(NULL AS VARCHAR(20))"},
    {"CUSTOMER_VAT_ID", "''"},
    {"SUM_GIVEN_QUANTITY_PACK", "CAST(2 AS DOUBLE PRECISION)"},
    {"AVG_ARTICLE_UNIT_CLIENT_PRICE", "CAST(12.5 AS FLOAT)"},
    {"AVG_ARTICLE_UNIT_C_PRICE_NO_VAT", "CAST(10.4 AS DOUBLE PRECISION)"},
    {"SALE_SPR_TOTAL_CLIENT_PRICE", "CAST(25 AS NUMERIC(15,2))"},
    {"SALE_SPR_T_CLIENT_PRICE_NO_VAT", "CAST(20.8 AS NUMERIC(15,2))"},
    {"AVG_ARTICLE_R_UNIT_PRICE", "CAST(3.25 AS DOUBLE PRECISION)"},
    {"AVG_ARTICLE_R_UNIT_PRICE_NO_VAT", "CAST(2.71 AS DOUBLE PRECISION)"},
    {"SALE_ARTICLE_TOTAL_R_PRICE", "CAST(6.5 AS NUMERIC(15,2))"},
    {"SALE_ARTICLE_T_R_PRICE_NO_VAT", "CAST(5.42 AS NUMERIC(15,2))"},
    {"ARTICLE_GROUP_ID", "7"},
    {"REMARK", "''"},
};

// A report row has no customer, invoice or document number columns, and its unit prices come under
// other names than in a sale row. The type and payment columns are still needed, since they decide
// the line code and the payment field.
const ExportDbTest::Columns kReportRow = {
    {"N_SALE_TYPE_ID", "1"},
    {"SALE_PAYMENT_TYPE_ID", "2"},
    {"ARTICLE_ID", "1001"},
    {"ARTICLE_NAME", "'Aspirin'"},
    {"ARTICLE_CYR_NAME", Lit("Аспирин")},
    {"MEASURE_NAME", Lit("кутия")},
    {"MEASURE_SHORT_NAME", Lit("бр")},
    {"MEASURE_ATOMIC_FACTOR", "1"},
    {"SALE_DATE", "DATE '2024-03-05'"},
    {"SUM_GIVEN_QUANTITY_PACK", "CAST(3 AS DOUBLE PRECISION)"},
    {"AVG_SALE_ITEM_SPR_CLIENT_PRICE", "CAST(4.2 AS DOUBLE PRECISION)"},
    {"AVG_SI_SPR_C_PRICE_NO_VAT", "CAST(3.5 AS DOUBLE PRECISION)"},
    {"SALE_SPR_TOTAL_CLIENT_PRICE", "CAST(12.6 AS DOUBLE PRECISION)"},
    {"SALE_SPR_T_CLIENT_PRICE_NO_VAT", "CAST(10.5 AS DOUBLE PRECISION)"},
};

// The blanks around W-3 are deliberate: the exported line must contain the number trimmed. As in
// the sale row, only CUSTOMER_ID can supply a customer code.
const ExportDbTest::Columns kWriteOffRow = {
    {"DOC_NO", "' W-3 '"},
    {"IZPISWANE_DATE", "DATE '2024-03-07'"},
    {"INV_COR_DOCUMENT_TYPE_ID", "4"},
    {"ARTICLE_ID", "1001"},
    {"ARTICLE_NAME", "'Aspirin'"},
    {"ARTICLE_CYR_NAME", Lit("Аспирин")},
    {"MEASURE_ATOMIC_FACTOR", "1"},
    {"MEASURE_NAME", Lit("кутия")},
    {"MEASURE_SHORT_NAME", Lit("бр")},
    {"SUM_ICI_QUANTITY_PACK", "CAST(2.5 AS NUMERIC(15,2))"},
    {"SUM_UNIT_BUY_PRICE", "CAST(3.4 AS NUMERIC(15,2))"},
    {"SUM_UNIT_BUY_PRICE_NO_VAT", "CAST(2.83 AS NUMERIC(15,2))"},
    {"SUM_BUY_PRICE", "CAST(8.5 AS NUMERIC(15,2))"},
    {"SUM_BUY_PRICE_NO_VAT", "CAST(7.08 AS NUMERIC(15,2))"},
    {"CUSTOMER_ID", "17"},
    {"CUSTOMER_NAME", Lit("Иван Петров")},
    {"CUSTOMER_BARCODE", "CAST(NULL AS VARCHAR(20))"},
    {"CUSTOMER_BULSTAT", "CAST(NULL AS VARCHAR(20))"},
    {"CUSTOMER_VAT_ID", "CAST(NULL AS VARCHAR(20))"},
    {"INVOICE_COMPANY_NAME", "CAST(NULL AS VARCHAR(60))"},
    {"PATIENT_EGN", "CAST(NULL AS VARCHAR(10))"},
};

// Gives each kind of line a helper, so that a test states only the columns in which it differs
// from the base row.
class SalesLines : public ExportDbTest {
protected:
    // Works for a record type that has ReadFromQuery and GetExportLine. Columns named in drop are
    // left out of the row altogether, which is different from being null: a null has a defined
    // output, a missing column is an error.
    template <class TRecord>
    static std::string LineOf(const Columns& base, const Columns& changes, const std::vector<std::string>& drop = {})
    {
        TRecord record;
        record.ReadFromQuery(*Row(With(base, changes, drop)));
        return record.GetExportLine();
    }
    static std::string SaleLine(const Columns& changes = {}) { return LineOf<TSale>(kSaleRow, changes); }
    static std::string ReportLine(const Columns& changes = {}) { return LineOf<TSalesReport>(kReportRow, changes); }
    static std::string WriteOffLine(const Columns& changes = {}) { return LineOf<TIzpiswane>(kWriteOffRow, changes); }
    // Invoices have no record object here; the line is made straight from the row, and there is no
    // base row, so the caller passes every column.
    static std::string InvoiceLine(const Columns& columns)
    {
        return GetHealthFundInvoiceLine(*Row(columns));
    }
    // Turns an exception into its text so that messages can be compared. An action that does not
    // throw yields "no error", which then fails the comparison with a readable value.
    static std::string ErrorOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }
};

} // namespace

TEST_F(SalesLines, CashSaleWithoutInvoiceWithAndWithoutReimbursementColumns)
{
    // Sixteen fields, the last one empty because the remark is. After the total come payment type
    // 1, invoice flag 0 and article group 7.
    EXPECT_EQ(SaleLine(), Cp1251("3|45|05.03.2024|17|Иван Петров||1001|Аспирин|бр|2.000|12.50|25.00|1|0|7|"));
    // The setting inserts one column after the unit price and one after the total, so 16 fields
    // become 18. For a type 1 sale both stay empty, although the row holds 3.25 and 6.5.
    Settings().ExportReimbursment = true;
    const auto fields = Fields(SaleLine());
    // This check must stop the test, because the iterators below reach up to field 16 and would
    // run past a shorter line.
    ASSERT_EQ(fields.size(), 18u);
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 10, fields.begin() + 16),
              (std::vector<std::string>{"12.50", "", "25.00", "", "1", "0"}));
}

TEST_F(SalesLines, HealthFundSaleWritesTheReimbursementsOnlyWhenAskedFor)
{
    // The sale type alone adds no columns; without the setting the line keeps its 16 fields.
    EXPECT_EQ(Fields(SaleLine({{"N_SALE_TYPE_ID", "2"}})).size(), 16u);
    Settings().ExportReimbursment = true;
    // In a sale line, types 0 and NULL are treated like type 2: line code 4 with both
    // reimbursement amounts filled in.
    for (const char* type : {"2", "0", "NULL"}) {
        const auto fields = Fields(SaleLine({{"N_SALE_TYPE_ID", type}}));
        ASSERT_EQ(fields.size(), 18u);
        EXPECT_EQ(fields[0], "4");
        EXPECT_EQ(fields[11], "3.25");
        EXPECT_EQ(fields[13], "6.50");
    }
    // The reimbursement columns are still on, so all four prices must switch to their columns
    // without VAT, the reimbursements included.
    Settings().IncludeVAT = false;
    const auto fields = Fields(SaleLine({{"N_SALE_TYPE_ID", "2"}}));
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 10, fields.begin() + 14),
              (std::vector<std::string>{"10.40", "2.71", "20.80", "5.42"}));
}

TEST_F(SalesLines, DocumentNumberAndInvoiceFlag)
{
    // An invoice number takes the place of the document number and sets the flag in field 13. That
    // position holds only while the reimbursement columns are off; with them the flag moves to
    // field 15.
    const auto withInvoice = Fields(SaleLine({{"SALE_INVOICE_NO", "'0000000123'"}}));
    EXPECT_EQ(withInvoice[1], "0000000123");
    EXPECT_EQ(withInvoice[13], "1");
    const auto withoutInvoice = Fields(SaleLine({{"SALE_DOCUMENT_NO", "45"}}));
    EXPECT_EQ(withoutInvoice[1], "45");
    EXPECT_EQ(withoutInvoice[13], "0");
    // an invoice number is written as the row gives it: blanks and separators stay
    EXPECT_EQ(SaleLine({{"SALE_INVOICE_NO", "' 12|3'"}}).substr(0, 10), "3| 12|3|05");
}

TEST_F(SalesLines, CustomerCodeDecidesByNull)
{
    struct Case {
        const char* bulstat;
        const char* barcode;
        const char* egn;
        const char* id;
        const char* expected;
    };
    // The first column that is not null wins, in the order of the struct members. Empty text
    // counts as a value: in the third row the empty barcode ends the search and the code stays
    // empty, although an EGN is present. With all four null the code is 0.
    const Case cases[] = {
        {"' 831 '", "'B1'", "'E1'", "17", " 831 "},
        {"NULL", "'B1'", "'E1'", "17", "B1"},
        {"NULL", "''", "'8001011234'", "17", ""},
        {"NULL", "NULL", "'8001011234'", "17", "8001011234"},
        {"NULL", "NULL", "NULL", "17", "17"},
        {"NULL", "NULL", "NULL", "NULL", "0"},
    };
    for (const Case& c : cases) {
        const auto fields = Fields(SaleLine({{"CUSTOMER_BULSTAT", c.bulstat},
                                             {"CUSTOMER_BARCODE", c.barcode},
                                             {"PATIENT_EGN", c.egn},
                                             {"CUSTOMER_ID", c.id}}));
        EXPECT_EQ(fields[3], c.expected);
    }
}

TEST_F(SalesLines, CustomerNameAndSeparatorRules)
{
    // A company name made of blanks counts as absent, so the customer name is used. This differs
    // from the customer code, where only null is skipped.
    EXPECT_EQ(Fields(SaleLine({{"INVOICE_COMPANY_NAME", "'   '"}}))[4], Cp1251("Иван Петров"));
    // Company name, VAT number and remark are trimmed but keep their separators, whereas the
    // article and measure names lose theirs. The kept separators add extra fields, so the line is
    // compared whole and not by position.
    const std::string line = SaleLine({{"INVOICE_COMPANY_NAME", "' Firm|A '"},
                                       {"CUSTOMER_VAT_ID", "' BG|1 '"},
                                       {"REMARK", "' note|x '"},
                                       {"ARTICLE_CYR_NAME", "'A|B'"},
                                       {"MEASURE_SHORT_NAME", "'m|l'"}});
    EXPECT_EQ(line, "3|45|05.03.2024|17|Firm|A|BG|1|1001|AB|ml|2.000|12.50|25.00|1|0|7|note|x");
    // The customer name follows a different rule from the company name: it is trimmed and also
    // loses its separator.
    EXPECT_EQ(Fields(SaleLine({{"CUSTOMER_NAME", "' Iv|an '"}}))[4], "Ivan");
}

TEST_F(SalesLines, QuantityIsRoundedHalfAwayFromZeroToThreePlaces)
{
    struct Case {
        const char* quantity;
        const char* expected;
    };
    // 1.0005 tells the rounding rules apart, since ties to even would give 1.000. -0.0004 rounds
    // to zero and must not keep a minus sign.
    const Case cases[] = {{"0.33333", "0.333"}, {"1.0005", "1.001"}, {"-1.0005", "-1.001"},
                          {"2.4994", "2.499"},  {"-0.0004", "0.000"}, {"7", "7.000"}};
    for (const Case& c : cases) {
        const std::string quantity = std::string("CAST(") + c.quantity + " AS DOUBLE PRECISION)";
        // Sales and reports read the same quantity column and write it to field 9, so one table
        // serves both.
        EXPECT_EQ(Fields(SaleLine({{"SUM_GIVEN_QUANTITY_PACK", quantity}}))[9], c.expected) << c.quantity;
        EXPECT_EQ(Fields(ReportLine({{"SUM_GIVEN_QUANTITY_PACK", quantity}}))[9], c.expected) << c.quantity;
    }
}

TEST_F(SalesLines, PaymentTypeGuardStopsSalesAndReports)
{
    // 256 and 512 are refused just like 0, and 257 further down is exported as 1, so only the
    // remainder modulo 256 counts.
    for (const char* payment : {"NULL", "0", "256", "512"}) {
        const std::string saleError = ErrorOf([&] { SaleLine({{"SALE_PAYMENT_TYPE_ID", payment}}); });
        // A search with rfind from position 0 matches only at the start of the text, which leaves
        // the line number at the end of the message free to change.
        EXPECT_EQ(saleError.rfind("Unknown document payment type! (Sale.cpp, line ", 0), 0u) << saleError;
        const std::string reportError = ErrorOf([&] { ReportLine({{"SALE_PAYMENT_TYPE_ID", payment}}); });
        EXPECT_EQ(reportError.rfind("Unknown document payment type! (Sale.cpp, line ", 0), 0u) << reportError;
    }
    EXPECT_EQ(Fields(SaleLine({{"SALE_PAYMENT_TYPE_ID", "257"}}))[12], "1");
}

TEST_F(SalesLines, MissingColumnsStopTheLine)
{
    // SALE_ID, MEASURE_NAME and MEASURE_ATOMIC_FACTOR do not appear in the exported line, yet the
    // row must still supply them. Dropping a column from the query therefore stops the export even
    // when its value is not printed.
    for (const char* column : {"SALE_ID", "ARTICLE_NAME", "MEASURE_NAME", "MEASURE_ATOMIC_FACTOR", "REMARK"})
        EXPECT_EQ(ErrorOf([&] { LineOf<TSale>(kSaleRow, {}, {column}); }), std::string("Field '") + column + "' not found");
    EXPECT_EQ(ErrorOf([&] { LineOf<TSalesReport>(kReportRow, {}, {"MEASURE_ATOMIC_FACTOR"}); }),
              "Field 'MEASURE_ATOMIC_FACTOR' not found");
}

TEST_F(SalesLines, CustomerCodeOfAnotherRecordIsAnAssertion)
{
    // A report has no customer, so asking for its code is a programming error: it must throw
    // rather than return an empty code or 0.
    EXPECT_THROW(GetCustomerCode(TSalesReport{}), EAssertionFailed);
}

TEST_F(SalesLines, SalesReportLine)
{
    // Field 1 holds the date as yyyymmdd where a sale has its document number, and the customer
    // fields stay empty.
    EXPECT_EQ(ReportLine(), Cp1251("9|20240305|05.03.2024||||1001|Аспирин|бр|3.000|4.20|12.60|2"));
    Settings().ExportReimbursment = true;
    // Type 2 changes the line code from 9 to 10, but the two reimbursement columns stay empty,
    // unlike in a sale line.
    EXPECT_EQ(ReportLine({{"N_SALE_TYPE_ID", "2"}}),
              Cp1251("10|20240305|05.03.2024||||1001|Аспирин|бр|3.000|4.20||12.60||2"));
    // Types 0 and NULL fall on the side of type 1 here, the opposite of the sale line, where they
    // go with type 2.
    for (const char* type : {"1", "0", "NULL", "3"})
        EXPECT_EQ(ReportLine({{"N_SALE_TYPE_ID", type}}).substr(0, 2), "9|");
    // Reimbursement columns are still on, which puts the total in field 12. The round factor sets
    // the decimals of both prices, so 3.5 becomes 3.500, and a time one second before midnight
    // must not push the date forward.
    Settings().IncludeVAT = false;
    Settings().DeliveryPricesRoundFactor = 3;
    const auto fields = Fields(ReportLine({{"SALE_DATE", "TIMESTAMP '2024-12-31 23:59:59'"}}));
    EXPECT_EQ(fields[1], "20241231");
    EXPECT_EQ(fields[2], "31.12.2024");
    EXPECT_EQ(fields[10], "3.500");
    EXPECT_EQ(fields[12], "10.500");
}

TEST_F(SalesLines, WriteOffLineWithAndWithoutReimbursementColumns)
{
    EXPECT_EQ(WriteOffLine(), Cp1251("11|W-3|07.03.2024|17|Иван Петров||1001|Аспирин|бр|2.500|3.40|8.50|1"));
    Settings().ExportReimbursment = true;
    // The round factor does not reach write-offs: even at 4 the prices keep two decimals. The
    // reimbursement columns are added but stay empty, taking the line from 13 to 15 fields.
    Settings().DeliveryPricesRoundFactor = 4;
    const std::string line = WriteOffLine();
    const std::string tail = "|2.500|3.40||8.50||1";
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    EXPECT_EQ(Fields(line).size(), 15u);
}

TEST_F(SalesLines, WriteOffDocumentTypesAndCustomerCodes)
{
    struct TypeCase {
        const char* type;
        const char* expected;
    };
    // Only types 3, 4 and 10 give line code 11 here; the other listed values, an unfamiliar 99 and
    // NULL among them, give 12.
    for (const TypeCase& c : {TypeCase{"3", "11"}, {"4", "11"}, {"10", "11"}, {"8", "12"}, {"7", "12"}, {"99", "12"}, {"NULL", "12"}})
        EXPECT_EQ(Fields(WriteOffLine({{"INV_COR_DOCUMENT_TYPE_ID", c.type}}))[0], c.expected) << c.type;

    struct CodeCase {
        const char* bulstat;
        const char* barcode;
        const char* egn;
        const char* id;
        const char* expected;
    };
    // The order of the columns matches sales, but the trimming does not: the bulstat and the EGN
    // lose their blanks and the barcode keeps them. A bulstat of blanks is not null, so it still
    // wins and leaves the code empty.
    const CodeCase codes[] = {
        {"' 831 '", "'B1'", "NULL", "17", "831"},
        {"'   '", "'B1'", "NULL", "17", ""},
        {"NULL", "' B1 '", "'E1'", "17", " B1 "},
        {"NULL", "NULL", "' 800 '", "17", "800"},
        {"NULL", "NULL", "NULL", "17", "17"},
        {"NULL", "NULL", "NULL", "NULL", "0"},
    };
    for (const CodeCase& c : codes) {
        const auto fields = Fields(WriteOffLine(
            {{"CUSTOMER_BULSTAT", c.bulstat}, {"CUSTOMER_BARCODE", c.barcode}, {"PATIENT_EGN", c.egn}, {"CUSTOMER_ID", c.id}}));
        EXPECT_EQ(fields[3], c.expected);
    }
}

TEST_F(SalesLines, WriteOffNamesPricesAndVat)
{
    EXPECT_EQ(Fields(WriteOffLine({{"INVOICE_COMPANY_NAME", "' Firm '"}}))[4], "Firm");
    EXPECT_EQ(Fields(WriteOffLine({{"CUSTOMER_NAME", "NULL"}}))[4], "");
    Settings().IncludeVAT = false;
    // 0.335 already fits the three decimals of a quantity, so it must pass unchanged, while both
    // prices switch to the columns without VAT.
    const auto fields = Fields(WriteOffLine({{"SUM_ICI_QUANTITY_PACK", "CAST(0.335 AS DOUBLE PRECISION)"}}));
    EXPECT_EQ(fields[9], "0.335");
    EXPECT_EQ(fields[10], "2.83");
    EXPECT_EQ(fields[11], "7.08");
    // amounts with more decimals than the line keeps are rounded half away from zero first
    Settings().IncludeVAT = true;
    // 2.675 gives 2.68 under either tie rule. -0.125 is the value that separates them, because
    // ties to even would print -0.12.
    const auto rounded = Fields(WriteOffLine({{"SUM_UNIT_BUY_PRICE", "CAST(2.675 AS NUMERIC(15,4))"},
                                              {"SUM_BUY_PRICE", "CAST(-0.125 AS NUMERIC(15,4))"}}));
    EXPECT_EQ(rounded[10], "2.68");
    EXPECT_EQ(rounded[11], "-0.13");
}

TEST_F(SalesLines, HealthFundInvoiceLines)
{
    // The total appears twice, as unit price and as line total, with a fixed quantity of 1. A
    // round factor of 5 has no effect on these lines.
    const Columns invoice = {{"INVOICE_NO", "' 123 '"}, {"INVOICE_DATE", "DATE '2024-03-31'"}, {"TOTAL", "CAST(1520.5 AS NUMERIC(15,2))"}};
    Settings().DeliveryPricesRoundFactor = 5;
    EXPECT_EQ(InvoiceLine(invoice), "15|123|31.03.2024|||||||1|1520.50|1520.50|1|Tuk da izleze");
    Settings().ExportReimbursment = true;
    EXPECT_EQ(InvoiceLine(invoice), "15|123|31.03.2024|||||||1|1520.50||1520.50||1|Tuk da izleze");
    Settings().ExportReimbursment = false;

    struct Case {
        const char* total;
        const char* expected;
    };
    // Invoice totals send ties to even, unlike write-offs: 0.125 gives 0.12 and 7.005 gives 7.00.
    // A null total is written as zero.
    for (const Case& c : {Case{"CAST(0.125 AS NUMERIC(15,4))", "0.12"}, {"CAST(0.135 AS NUMERIC(15,4))", "0.14"},
                          {"CAST(7.005 AS NUMERIC(15,4))", "7.00"}, {"CAST(-3.5 AS DOUBLE PRECISION)", "-3.50"},
                          {"NULL", "0.00"}})
        EXPECT_EQ(Fields(InvoiceLine(With(invoice, {{"TOTAL", c.total}})))[10], c.expected) << c.total;
    // A null date is read as day zero and so prints as 30.12.1899; it does not leave the field
    // empty.
    EXPECT_EQ(InvoiceLine(With(invoice, {{"INVOICE_NO", "NULL"}, {"INVOICE_DATE", "CAST(NULL AS DATE)"}, {"TOTAL", "NULL"}})),
              "15||30.12.1899|||||||1|0.00|0.00|1|Tuk da izleze");
    // Getting "1" shows that the separator inside the number was kept and split the field; had it
    // been removed, the field would read 12.
    EXPECT_EQ(Fields(InvoiceLine(With(invoice, {{"INVOICE_NO", "'1|2'"}})))[1], "1");
    EXPECT_EQ(ErrorOf([&] { InvoiceLine(With(invoice, {}, {"TOTAL"})); }), "Field 'TOTAL' not found");
}
