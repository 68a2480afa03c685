#include "ExportTestDatabase.h"
#include "export/ExportProcessor.h"
#include "check/ImportCheckReport.h"
#include "check/ImportFileChecker.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class ImportFileCheck : public ExportDbTest {
protected:
    void SetUp() override
    {
        ExportDbTest::SetUp();
        m_folder = TempFolder() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
    }
    std::string File(const std::string& name) const { return m_folder + "/" + name; }

    static void AddGeneratedYear(int saleItems, int deliveryItems, int year)
    {
        std::ifstream script(KREDORA_DB_DIR "/generate.sql");
        std::ostringstream text;
        text << script.rdbuf();
        Database().Execute(text.str());
        Database().Execute("EXECUTE PROCEDURE SP_GENERATE_DATA(" + std::to_string(saleItems) + ", " +
            std::to_string(deliveryItems) + ", " + std::to_string(year) + ");");
    }

    void ExportYear(int year)
    {
        TExportProcessor processor(nullptr, File("d.txt"), File("s.txt"), nullptr);
        processor.StartDate = EncodeDate(year, 1, 1);
        processor.EndDate = EncodeDate(year, 12, 31);
        TExportResult result;
        processor.Execute({1, 2}, result);
        ASSERT_TRUE(result.DeliveriesExported && result.SalesExported);
    }

    std::string m_folder;
};

std::string Describe(const TImportFileCheck& check)
{
    return FormatImportCheckText(check);
}

} // namespace

// Every layout the settings give: reimbursement columns, payment dates, every stored round factor
// (0, 1 and 6 fall back to two decimals) and both VAT choices.
TEST_F(ImportFileCheck, EveryExportOfTheDemoDataPasses)
{
    for (const bool reimbursement : {false, true})
        for (const bool paymentDate : {false, true})
            for (int factor = 0; factor <= 6; ++factor) {
                Settings().ExportReimbursment = reimbursement;
                Settings().ExportDeliveryPaymentDate = paymentDate;
                Settings().DeliveryPricesRoundFactor = factor;
                Settings().IncludeVAT = factor % 2 == 0;
                ExportYear(2026);
                for (const char* name : {"d.txt", "s.txt"}) {
                    const TImportFileCheck check = CheckImportFile(File(name));
                    EXPECT_TRUE(check.Valid()) << "reimbursement " << reimbursement << ", payment date " << paymentDate
                                               << ", factor " << factor << "\n" << Describe(check);
                    EXPECT_GT(check.Lines, 10);
                }
            }
}

// A generated year has every line kind in numbers and the generator's own texts and amounts.
TEST_F(ImportFileCheck, AGeneratedYearPasses)
{
    AddGeneratedYear(20000, 6000, 2025);
    for (const bool reimbursement : {false, true}) {
        Settings().ExportReimbursment = reimbursement;
        Settings().ExportDeliveryPaymentDate = reimbursement;
        Settings().DeliveryPricesRoundFactor = reimbursement ? 5 : 2;
        ExportYear(2025);
        const TImportFileCheck deliveries = CheckImportFile(File("d.txt"));
        const TImportFileCheck sales = CheckImportFile(File("s.txt"));
        EXPECT_TRUE(deliveries.Valid()) << Describe(deliveries);
        EXPECT_TRUE(sales.Valid()) << Describe(sales);
        EXPECT_GT(deliveries.Lines, 5000);
        EXPECT_GT(sales.Lines, 15000);
        for (const int type : {1, 13})
            EXPECT_GT(deliveries.LinesPerDocumentType[type], 0) << type;
        for (const int type : {3, 4, 9, 11, 15})
            EXPECT_GT(sales.LinesPerDocumentType[type], 0) << type;
    }
}

// The broken lines of the checker's own table, made from a real line of each file.
TEST_F(ImportFileCheck, BreakingALineOfARealExportIsCaught)
{
    Settings().ExportReimbursment = true;
    ExportYear(2026);
    const std::string deliveries = ReadFile(File("d.txt"));
    const std::string sales = ReadFile(File("s.txt"));
    // the second line of each file, whose first line fixes the layout
    const size_t salesStart = sales.find("\r\n") + 2;
    const std::string saleLine = sales.substr(salesStart, sales.find("\r\n", salesStart) - salesStart);
    const size_t deliveriesStart = deliveries.find("\r\n") + 2;
    const std::string deliveryLine =
        deliveries.substr(deliveriesStart, deliveries.find("\r\n", deliveriesStart) - deliveriesStart);

    struct Case {
        const char* name;
        bool sales;
        size_t field;          // from 1; 0 for a change of the line end
        std::string value;     // the field's new text
        std::string lineEnd;
        size_t reportedField;  // 0 for the whole line
    };
    const Case cases[] = {
        {"bad date", true, 3, "31.02.2026", "\r\n", 3},
        {"comma decimal", true, 10, "1,000", "\r\n", 10},
        {"negative zero", true, 13, "-0.00", "\r\n", 13},
        {"bad payment method", true, 15, "0", "\r\n", 15},
        {"unknown document type", true, 1, "8", "\r\n", 1},
        {"UTF-8 article name", true, 8, "\xD0\x90\xD1\x81\xD0\xBF\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBD", "\r\n", 8},
        {"LF-only line end", true, 0, "", "\n", 0},
        {"bad payment time", false, 13, "0", "\r\n", 13},
        {"missing field", true, 18, "", "\r\n", 0},
        // 13 fields make a correction line, whose quantity is an integer
        {"missing field", false, 14, "", "\r\n", 10},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fields = Fields(c.sales ? saleLine : deliveryLine);
        if (c.field != 0 && c.value.empty() && c.name == std::string("missing field"))
            fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(c.field - 1), fields.end());
        else if (c.field != 0)
            fields[c.field - 1] = c.value;
        std::string line;
        for (const std::string& field : fields)
            line += (line.empty() && &field == &fields.front() ? "" : "|") + field;
        const std::string& content = c.sales ? sales : deliveries;
        const size_t start = c.sales ? salesStart : deliveriesStart;
        const std::string broken = content.substr(0, start) + line + c.lineEnd +
            content.substr(content.find("\r\n", start) + 2);
        const TImportFileCheck check = CheckImportText(broken);
        EXPECT_EQ(check.BadLines, 1) << c.name << "\n" << Describe(check);
        ASSERT_FALSE(check.Problems.empty()) << c.name;
        EXPECT_EQ(check.Problems[0].Line, 2) << c.name;
        EXPECT_EQ(check.Problems[0].Field, c.reportedField) << c.name << ": " << check.Problems[0].Reason;
    }
}

// Database content that the exporter writes as it is: a payment code beyond the known six, control
// characters and a lone CR in texts, "|" in the invoice number and in the remark of one sale.
TEST_F(ImportFileCheck, TextsAndCodesAsTheDatabaseHoldsThemPass)
{
    Database().Execute("INSERT INTO N_PAYMENT_TYPE (ID, NAME) VALUES (7, 'Voucher');");
    Database().Execute("UPDATE SALE SET PAYMENT_TYPE_ID = 7, INVOICE_NO = 'F|0000000126' WHERE ID = 4;");
    Database().Execute("UPDATE PRESCRIPTION_SALE SET REMARK = 'Rx | form' || ASCII_CHAR(13) || 'MZ' || ASCII_CHAR(1) "
                       "|| ASCII_CHAR(9) || '5' WHERE ID = 4;");
    Database().Execute("UPDATE ARTICLE SET CYR_NAME = 'Tab' || ASCII_CHAR(13) || 'lets' || ASCII_CHAR(31) || '12' WHERE ID = 23;");
    for (const bool reimbursement : {false, true}) {
        Settings().ExportReimbursment = reimbursement;
        ExportYear(2026);
        const std::string sales = ReadFile(File("s.txt"));
        ASSERT_NE(sales.find("|7|"), std::string::npos);
        ASSERT_NE(sales.find("F|0000000126"), std::string::npos);
        ASSERT_NE(sales.find("Tab\rlets\x1F" "12"), std::string::npos);
        const TImportFileCheck check = CheckImportFile(File("s.txt"));
        EXPECT_TRUE(check.Valid()) << "reimbursement " << reimbursement << "\n" << Describe(check);
        // both lines of the sale are listed with "|" in two texts
        const auto twoTexts = std::count_if(check.SeparatorNotes.begin(), check.SeparatorNotes.end(),
            [](const TLineProblem& note) { return note.FieldName == "document number or remark"; });
        EXPECT_EQ(twoTexts, 2) << Describe(check);
    }
}

// "|" in five texts of one sale (invoice number, the customer's code, company name and VAT number,
// and the remark): the line is still the exporter's own, listed as ambiguous, with the amounts
// read from their own fields.
TEST_F(ImportFileCheck, TextsOfOneSaleHoldingTheSeparatorInThreeOrMoreFieldsPass)
{
    Database().Execute("UPDATE SALE SET INVOICE_NO = 'F|126' WHERE ID = 4;");
    Database().Execute("UPDATE PRESCRIPTION_SALE SET REMARK = 'Rx | form' WHERE ID = 4;");
    Database().Execute("UPDATE OR INSERT INTO INVOICE (ID, COMPANY_NAME, BULSTAT, VAT_ID) VALUES (9, 'X|Y', '1|2', 'BG|9') MATCHING (ID);");
    for (const bool reimbursement : {false, true}) {
        Settings().ExportReimbursment = reimbursement;
        ExportYear(2026);
        const std::string sales = ReadFile(File("s.txt"));
        ASSERT_NE(sales.find("|F|126|04.09.2026|1|2|X|Y|BG|9|"), std::string::npos);
        const TImportFileCheck check = CheckImportFile(File("s.txt"));
        EXPECT_TRUE(check.Valid()) << "reimbursement " << reimbursement << "\n" << Describe(check);
        const auto several = std::count_if(check.SeparatorNotes.begin(), check.SeparatorNotes.end(),
            [](const TLineProblem& note) { return note.Reason.find("three or more texts") != std::string::npos; });
        EXPECT_EQ(several, 2) << Describe(check);
    }
}

// Bytes that the checker takes for a wrong encoding, and line breaks, in texts that the exporter
// writes as the database holds them (a sale's invoice number and remark): the exporter's own file
// passes, with as many lines as it has without them.
TEST_F(ImportFileCheck, TextsOfTheDatabaseWithOddBytesOrLineBreaksPass)
{
    const struct {
        const char* what;
        const char* text;  // SQL
        std::string written;
    } cases[] = {
        {"NUL", "'a' || ASCII_CHAR(0) || 'b'", std::string("a\0b", 3)},
        {"0x98", "'a' || x'98' || 'b'", "a\x98" "b"},
        {"bytes that read as UTF-8 Cyrillic", "x'D196D096'", "\xD1\x96\xD0\x96"},
        {"bytes that read as a UTF-8 letter", "x'C3AB'", "\xC3\xAB"},
        {"a line break", "'a' || ASCII_CHAR(10) || 'b'", "a\nb"},
        {"a Windows line break", "'a' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'b' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'c'",
         "a\r\nb\r\nc"},
    };
    ExportYear(2026);
    const std::int64_t plainLines = CheckImportFile(File("s.txt")).Lines;
    for (const auto& c : cases)
        for (const char* column : {"remark", "invoice number"}) {
            Database().Execute(std::string(column) == "remark"
                ? std::string("UPDATE PRESCRIPTION_SALE SET REMARK = ") + c.text + " WHERE ID = 4;"
                : std::string("UPDATE SALE SET INVOICE_NO = ") + c.text + " WHERE ID = 4;");
            for (const bool reimbursement : {false, true}) {
                Settings().ExportReimbursment = reimbursement;
                ExportYear(2026);
                ASSERT_NE(ReadFile(File("s.txt")).find(c.written), std::string::npos) << c.what;
                const TImportFileCheck check = CheckImportFile(File("s.txt"));
                EXPECT_TRUE(check.Valid()) << c.what << " in the " << column << ", reimbursement " << reimbursement
                                           << "\n" << Describe(check);
                EXPECT_EQ(check.Lines, plainLines) << c.what << " in the " << column;
            }
            Database().Execute("UPDATE PRESCRIPTION_SALE SET REMARK = 'Rx' WHERE ID = 4;");
            Database().Execute("UPDATE SALE SET INVOICE_NO = NULL WHERE ID = 4;");
        }
}

// A remark of the database with thirty "|" (a line of 46 or 48 fields), and the same with an
// invoice number and a customer code that hold one: the lines pass, listed as ambiguous.
TEST_F(ImportFileCheck, ALineWithManySeparatorsInItsTextsPasses)
{
    std::string remark = "a";
    for (int i = 0; i < 30; ++i)
        remark += "|" + std::to_string(i);
    Database().Execute("UPDATE PRESCRIPTION_SALE SET REMARK = '" + remark + "' WHERE ID = 4;");
    for (const bool moreTexts : {false, true}) {
        if (moreTexts) {
            Database().Execute("UPDATE SALE SET INVOICE_NO = 'F|126' WHERE ID = 4;");
            Database().Execute("UPDATE OR INSERT INTO INVOICE (ID, COMPANY_NAME, BULSTAT, VAT_ID) VALUES (9, 'X', '1|2', 'BG9') MATCHING (ID);");
        }
        for (const bool reimbursement : {false, true}) {
            Settings().ExportReimbursment = reimbursement;
            ExportYear(2026);
            ASSERT_NE(ReadFile(File("s.txt")).find(remark + "\r\n"), std::string::npos);
            const TImportFileCheck check = CheckImportFile(File("s.txt"));
            EXPECT_TRUE(check.Valid()) << "more texts " << moreTexts << ", reimbursement " << reimbursement << "\n"
                                       << Describe(check);
        }
    }
}
