/*
 * Checks the text lines that delivery and correction records produce from one database row. A test
 * names the columns that differ from a base row, the helpers in DeliveryLines let the server
 * evaluate that row, the record reads it, and GetExportLine gives the line to compare. The values
 * are SQL expressions, so NULL, blanks, types and dates reach the record as the database delivers
 * them. Settings() holds the options that steer rounding, VAT and the payment date, and it has to
 * be changed before the line is built.
 */
#include "ExportTestDatabase.h"
#include "export/Delivery.h"

#include <regex>

namespace {

// The base row for deliveries, with SQL expressions as values, so a string carries its own quotes.
// Quantity 3 with the totals 10 and 8.5 gives unit prices that don't divide evenly: 3.33 with VAT
// and 2.83 without.
const ExportDbTest::Columns kDeliveryRow = {
    {"IS_INVOICE", "CAST('T' AS CHAR(1))"},
    {"DELIVERY_TYPE_ID", "1"},
    {"PAYMENT_TIME_ID", "1"},
    {"DOC_NO", "'INV-7'"},
    {"DELIVERY_INVOICE_NO", "'INV-7'"},
    {"DELIVERY_DEL_DATE", "DATE '2024-03-05'"},
    {"DELIVERY_PAYMENT_DATE", "DATE '2024-03-05'"},
    {"SUPPLIER_ID", "42"},
    {"SUPPLIER_NAME", Lit("Фарма ООД")},
    {"SUPPLIER_IS_TAX_REGISTERED", "'T'"},
    {"SUPPLIER_STICKER", "'ST-5'"},
    {"SUPPLIER_BULSTAT", "'123456789'"},
    {"SUPPLIER_VAT_ID", "'BG123456789'"},
    {"ARTICLE_ID", "1001"},
    {"ARTICLE_NAME", "'Aspirin'"},
    {"ARTICLE_CYR_NAME", Lit("Аспирин")},
    {"MEASURE_ATOMIC_FACTOR", "1"},
    {"MEASURE_NAME", Lit("кутия")},
    {"MEASURE_SHORT_NAME", Lit("бр")},
    {"DELIVERY_QUANTITY", "CAST(3 AS DOUBLE PRECISION)"},
    {"TOTAL_BUY_PRICE", "CAST(10 AS DOUBLE PRECISION)"},
    {"TOTAL_BUY_PRICE_NO_VAT", "CAST(8.5 AS DOUBLE PRECISION)"},
    {"ARTICLE_GROUP_ID", "7"},
};

// The base row for corrections. Here the unit price is a column of its own and not derived: 4
// times 2.675 is 10.7, and 4 times 2.25 is 9. The price 2.675 is chosen for its third decimal,
// which shows how the line rounds.
const ExportDbTest::Columns kCorrectionRow = {
    {"IS_CREDIT_NOTIFICATION", "'T'"},
    {"N_INV_COR_TYPE_ID", "1"},
    {"IS_INVOICE", "'T'"},
    {"INV_COR_ITEM_ID", "501"},
    {"INV_COR_ID", "50"},
    {"ARTICLE_ID", "1001"},
    {"ARTICLE_NAME", "'Aspirin'"},
    {"ARTICLE_CYR_NAME", Lit("Аспирин")},
    {"MEASURE_ATOMIC_FACTOR", "1"},
    {"MEASURE_NAME", Lit("кутия")},
    {"MEASURE_SHORT_NAME", Lit("бр")},
    {"SUPPLIER_ID", "42"},
    {"SUPPLIER_NAME", Lit("Фарма ООД")},
    {"SUPPLIER_IS_TAX_REGISTERED", "'T'"},
    {"SUPPLIER_STICKER", "''"},
    {"SUPPLIER_BULSTAT", "'123456789'"},
    {"SUPPLIER_VAT_ID", "'BG123456789'"},
    {"DOC_NO", "'CN-12'"},
    {"INV_COR_DOCUMENT_DATE", "DATE '2024-03-06'"},
    {"INV_COR_ITEM_QUANTITY", "4"},
    {"UNIT_COR_PRICE", "CAST(2.675 AS DOUBLE PRECISION)"},
    {"UNIT_COR_PRICE_NO_VAT", "CAST(2.25 AS DOUBLE PRECISION)"},
    {"TOTAL_COR_PRICE", "CAST(10.7 AS DOUBLE PRECISION)"},
    {"TOTAL_COR_PRICE_NO_VAT", "CAST(9 AS DOUBLE PRECISION)"},
};

class DeliveryLines : public ExportDbTest {
protected:
    // Builds one delivery line from kDeliveryRow with some columns changed and others dropped. The
    // record has to be read before GetExportLine, whose guards stop a record without a document
    // type.
    static std::string DeliveryLine(const Columns& changes, const std::vector<std::string>& drop = {})
    {
        TDelivery record;
        record.ReadFromQuery(*Row(With(kDeliveryRow, changes, drop)));
        return record.GetExportLine();
    }
    static std::string CorrectionLine(const Columns& changes)
    {
        TDeliveryCorrectionInvoice record;
        record.ReadFromQuery(*Row(With(kCorrectionRow, changes)));
        return record.GetExportLine();
    }
};

} // namespace

TEST_F(DeliveryLines, WritesTheFourteenFieldsInWindows1251)
{
    // The unit price is derived as 10 / 3 = 3.33. The expected text is converted because the line
    // comes out in Windows-1251, not in the UTF-8 of this source.
    EXPECT_EQ(DeliveryLine({}), Cp1251("1|INV-7|05.03.2024|123456789|Фарма ООД|BG123456789|1001|Аспирин|бр|3.000|3.33|10.00|1|7"));
}

TEST_F(DeliveryLines, DocumentTypeFollowsInvoiceFlagAndDeliveryType)
{
    struct Case {
        const char* isInvoice;
        const char* deliveryType;
        const char* docNo;
        const char* expectedStart;
    };
    // With the flag 'T' the type is 2 for delivery type 2 and otherwise 1, also for 0 and NULL.
    // With another flag it is 14 for delivery type 2 and otherwise 13. The comparison is exact:
    // NULL and a lower-case 't' count as no invoice.
    const Case cases[] = {
        {"'T'", "2", "'INV-7'", "2|INV-7|"}, {"'T'", "1", "'INV-7'", "1|INV-7|"},
        {"'T'", "0", "'INV-7'", "1|INV-7|"}, {"'F'", "1", "'154'", "13|154|"},
        {"'F'", "2", "'154'", "14|154|"},    {"NULL", "2", "'154'", "14|154|"},
        {"'t'", "1", "'154'", "13|154|"},    {"'T'", "NULL", "'INV-7'", "1|INV-7|"},
        {"'F'", "NULL", "'154'", "13|154|"},
    };
    for (const Case& c : cases) {
        const std::string line =
            DeliveryLine({{"IS_INVOICE", c.isInvoice}, {"DELIVERY_TYPE_ID", c.deliveryType}, {"DOC_NO", c.docNo}});
        // Matches at position 0 only. The expected start includes the separator after the type, so
        // 1 can't pass for 13.
        EXPECT_EQ(line.rfind(c.expectedStart, 0), 0u) << line;
    }
}

TEST_F(DeliveryLines, SupplierCodeIsTrimmedBulstatElseStickerElseId)
{
    struct Case {
        const char* bulstat;
        const char* sticker;
        const char* expected;
    };
    // A code that is NULL, empty or just blanks passes the choice on to the next source, down to
    // the supplier id 42. A separator inside the code is kept, as "1|2" shows.
    const Case cases[] = {
        {"'  123456789 '", "'ST-5'", "123456789"}, {"''", "' ST-5'", "ST-5"}, {"NULL", "'ST-5'", "ST-5"},
        {"'   '", "NULL", "42"},                   {"NULL", "NULL", "42"},      {"'1|2'", "NULL", "1|2"},
    };
    for (const Case& c : cases) {
        const std::string line = DeliveryLine({{"SUPPLIER_BULSTAT", c.bulstat}, {"SUPPLIER_STICKER", c.sticker}});
        // The code begins after the date and its separator, 11 characters in all. Its end is found
        // by the supplier name that follows, because splitting at separators would cut the code
        // "1|2" in two.
        const auto start = line.find("05.03.2024|") + 11;
        EXPECT_EQ(line.substr(start, line.find("|" + Cp1251("Фарма"), start) - start), c.expected) << line;
    }
}

TEST_F(DeliveryLines, PricesAreRoundedToCentsThenWrittenWithTheRoundFactor)
{
    struct Case {
        int factor;
        const char* total;
        const char* quantity;
        const char* expectedTail;  // quantity|unit price|value|payment time|group
    };
    // The unit price is total / quantity, rounded to cents before the factor sets the decimals:
    // 26.75 / 10 = 2.675 becomes 2.68 and with factor 5 is written 2.68000. Factors 0, 1 and 6
    // give two decimals like 2. A quantity of 0 gives a unit price of 0.00 while the total stays.
    // Halves round away from zero, so -12.345 becomes -12.35, and -0.001 becomes 0.00 without a
    // minus sign.
    const Case cases[] = {
        {2, "10", "3", "|3.000|3.33|10.00|1|7"},
        {4, "10", "3", "|3.000|3.3300|10.0000|1|7"},
        {5, "26.75", "10", "|10.000|2.68000|26.75000|1|7"},
        {2, "26.75", "10", "|10.000|2.68|26.75|1|7"},
        {2, "5", "2.5", "|2.500|2.00|5.00|1|7"},
        {2, "7.5", "0", "|0.000|0.00|7.50|1|7"},
        {0, "10", "3", "|3.000|3.33|10.00|1|7"},
        {1, "10", "3", "|3.000|3.33|10.00|1|7"},
        {6, "10", "3", "|3.000|3.33|10.00|1|7"},
        {2, "-0.001", "1", "|1.000|0.00|0.00|1|7"},
        {2, "-12.345", "1", "|1.000|-12.35|-12.35|1|7"},
    };
    for (const Case& c : cases) {
        Settings().DeliveryPricesRoundFactor = c.factor;
        const std::string line =
            DeliveryLine({{"TOTAL_BUY_PRICE", std::string("CAST(") + c.total + " AS DOUBLE PRECISION)"},
                          {"DELIVERY_QUANTITY", std::string("CAST(") + c.quantity + " AS DOUBLE PRECISION)"}});
        const std::string tail = c.expectedTail;
        // Comparing the end of the line leaves out the earlier fields, which don't depend on the
        // factor.
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << "factor " << c.factor << ": " << line;
    }
}

TEST_F(DeliveryLines, IncludeVatOffTakesThePricesWithoutVat)
{
    Settings().IncludeVAT = false;
    const std::string line = DeliveryLine({});
    // The total now comes from TOTAL_BUY_PRICE_NO_VAT, and the unit price follows it: 8.5 / 3 =
    // 2.83.
    EXPECT_NE(line.find("|3.000|2.83|8.50|1|7"), std::string::npos) << line;
}

TEST_F(DeliveryLines, PaymentDateIsAFifteenthFieldOnlyWhenAskedForAndNotToday)
{
    EXPECT_EQ(Fields(DeliveryLine({{"DELIVERY_PAYMENT_DATE", "CURRENT_DATE + 10"}})).size(), 14u);

    Settings().ExportDeliveryPaymentDate = true;
    // CURRENT_DATE is evaluated by the server and Today() by the test, so both must be on the same
    // day for the field to match.
    const auto ahead = Fields(DeliveryLine({{"DELIVERY_PAYMENT_DATE", "CURRENT_DATE + 10"}}));
    ASSERT_EQ(ahead.size(), 15u);
    EXPECT_EQ(ahead[14], FormatDate(Today() + 10));
    EXPECT_EQ(Fields(DeliveryLine({{"DELIVERY_PAYMENT_DATE", "CURRENT_DATE"}})).size(), 14u);
    // a payment date with a time of day is not today at midnight
    EXPECT_EQ(Fields(DeliveryLine({{"DELIVERY_PAYMENT_DATE", "CAST(CURRENT_DATE AS TIMESTAMP) + 0.5"}})).size(), 15u);

    Settings().ExportDeliveryPaymentDate = false;
    // without the option the column is not even read
    EXPECT_EQ(Fields(DeliveryLine({}, {"DELIVERY_PAYMENT_DATE"})).size(), 14u);
}

TEST_F(DeliveryLines, NameColumnsLoseSeparatorsAndBlanksWhileTheDocumentNumberStays)
{
    // The article and measure names lose the bar inside them, and the supplier name and VAT number
    // lose their outer blanks, the tab included. DOC_NO keeps both its bar and its trailing
    // blanks, so this line splits into one field too many. A NULL group is written as 0.
    const std::string line = DeliveryLine({{"ARTICLE_CYR_NAME", "'AB|C'"},
                                           {"SUPPLIER_NAME", "'  Supplier ' || ASCII_CHAR(9)"},
                                           {"MEASURE_SHORT_NAME", "' m|l '"},
                                           {"DOC_NO", "'12|3  '"},
                                           {"ARTICLE_GROUP_ID", "NULL"},
                                           {"SUPPLIER_VAT_ID", "' BG1 '"}});
    EXPECT_EQ(line, "1|12|3  |05.03.2024|123456789|Supplier|BG1|1001|ABC|ml|3.000|3.33|10.00|1|0");
}

TEST_F(DeliveryLines, AMissingColumnStopsWithTheFieldError)
{
    TDelivery record;
    // MEASURE_NAME doesn't appear in the finished line, which takes the short name, yet
    // ReadFromQuery still requires the column.
    const auto row = Row(With(kDeliveryRow, {}, {"MEASURE_NAME"}));
    try {
        record.ReadFromQuery(*row);
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Field 'MEASURE_NAME' not found");
    }
}

TEST_F(DeliveryLines, GuardsStopALineWithoutCodes)
{
    TDelivery record;
    try {
        record.GetExportLine();
        FAIL() << "no error";
    } catch (const EAssertionFailed& error) {
        // The pattern leaves the line number open, so edits in Delivery.cpp don't break the test.
        EXPECT_TRUE(std::regex_match(error.what(), std::regex(R"(Unknown document type! \(Delivery\.cpp, line \d+\))")))
            << error.what();
    }
    // With a document type set, the line gets past the first guard and stops at the next one, the
    // payment time.
    record.DocumentType = 1;
    try {
        record.GetExportLine();
        FAIL() << "no error";
    } catch (const EAssertionFailed& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Unknown document payment time! (", 0), 0u) << error.what();
    }
}

TEST_F(DeliveryLines, SupplierCodeOfAnotherRecordIsAnAssertion)
{
    // A local type with no relation to the delivery records: the call compiles, so the mistake
    // shows up only at run time.
    struct TOther {};
    EXPECT_THROW(GetSupplierCode(TOther{}), EAssertionFailed);
}

TEST_F(DeliveryLines, CorrectionDocumentTypes)
{
    struct Case {
        const char* credit;
        const char* type;
        const char* invoice;
        const char* docNo;
        const char* expectedStart;
    };
    // A credit flag of 'T' gives 1 or 2 for an invoice and 13 or 14 otherwise, by correction type.
    // Without it the type is 5 or 6 and the invoice flag plays no part. A NULL correction type
    // leads to 14 here, unlike a NULL delivery type, which leads to 13.
    const Case cases[] = {
        {"'T'", "1", "'T'", "'CN-12'", "1|CN-12|"}, {"'T'", "1", "'F'", "'88'", "13|88|"},
        {"'T'", "2", "'T'", "'CN-12'", "2|CN-12|"}, {"'T'", "2", "'F'", "'88'", "14|88|"},
        {"'T'", "NULL", "'F'", "'88'", "14|88|"},   {"'F'", "1", "'T'", "'D1'", "5|D1|"},
        {"'F'", "1", "'F'", "'88'", "5|88|"},       {"NULL", "3", "'T'", "'D1'", "6|D1|"},
    };
    for (const Case& c : cases) {
        const std::string line = CorrectionLine(
            {{"IS_CREDIT_NOTIFICATION", c.credit}, {"N_INV_COR_TYPE_ID", c.type}, {"IS_INVOICE", c.invoice}, {"DOC_NO", c.docNo}});
        EXPECT_EQ(line.rfind(c.expectedStart, 0), 0u) << line;
    }
}

TEST_F(DeliveryLines, CorrectionLineHasThirteenFieldsAndUnroundedPrices)
{
    // The document number is trimmed here, which deliveries don't do. The price 2.675 is formatted
    // directly, and as a double it lies just below the half, so it gives 2.67 where a delivery's
    // rounding to cents gives 2.68. The integer quantity has no decimals, and the group field is
    // absent.
    EXPECT_EQ(CorrectionLine({{"DOC_NO", "'  CN-12 '"}}),
              Cp1251("1|CN-12|06.03.2024|123456789|Фарма ООД|BG123456789|1001|Аспирин|бр|4|2.67|10.70|1"));
    Settings().DeliveryPricesRoundFactor = 3;
    EXPECT_EQ(Fields(CorrectionLine({{"TOTAL_COR_PRICE", "CAST(-12.5 AS DOUBLE PRECISION)"}}))[11], "-12.500");
    // The factor of 3 set above still applies, hence three decimals in the prices without VAT.
    Settings().IncludeVAT = false;
    const auto fields = Fields(CorrectionLine({}));
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(fields[10], "2.250");
    EXPECT_EQ(fields[11], "9.000");
}
