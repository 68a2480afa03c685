#include "ExportTestDatabase.h"
#include "export/ExportProcessor.h"
#include "export/ImportCheckReport.h"
#include "export/ImportFileChecker.h"

#include <filesystem>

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
