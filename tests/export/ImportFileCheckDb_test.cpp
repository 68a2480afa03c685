#include "ExportTestDatabase.h"
#include "export/ExportProcessor.h"
#include "export/ImportCheckReport.h"
#include "export/ImportFileChecker.h"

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
