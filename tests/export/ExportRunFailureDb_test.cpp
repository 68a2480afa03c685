// Runs that fail inside a step, over the real server: what the two files keep, that no later
// step runs, what the run reports and what the wait window shows afterwards.
#include "ExportTestDatabase.h"
#include "export/ExportProcessor.h"
#include "export/ExportStrings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>

namespace {

const std::string kResting = "Моля, изчакайте експорта на данните!";
const std::string kOverflow = "Integer overflow.  The result of an integer operation caused the most significant bit";

// The six steps in the order of a run; the first two write the deliveries file.
const TExportStepTexts* const kSteps[] = {&ExportStrings::Deliveries, &ExportStrings::DeliveryCorrections,
                                          &ExportStrings::Sales,      &ExportStrings::WriteOffs,
                                          &ExportStrings::SalesReports, &ExportStrings::HealthFundInvoices};
constexpr size_t kStepCount = std::size(kSteps);
constexpr size_t kFirstSalesStep = 2;

class TRecordingWindow : public IExportWaitWindow, public IExportProgress {
public:
    std::string Message = kResting;
    std::vector<std::string> Waits;
    size_t LinesOfStep[kStepCount] = {};

    bool IsShowing() const override { return true; }
    std::string MessageText() const override { return Message; }
    void SetMessageText(const std::string& text) override { Message = text; }
    void RepaintNow() override { Waits.push_back(Message); }
    void ShowExportProgress(const std::string& text, int, int) override
    {
        for (size_t step = 0; step < kStepCount; ++step)
            if (text == kSteps[step]->Processing)
                ++LinesOfStep[step];
    }
    void ProcessMessages() override {}

    bool Fetched(size_t step) const
    {
        return std::find(Waits.begin(), Waits.end(), kSteps[step]->Fetching) != Waits.end();
    }
};

// The broken data of one case: the script that mends it, and for a failure at a row, which
// line of the complete file is the first one the run cannot write.
struct TBreakage {
    std::string Mend;
    std::function<bool(const std::vector<std::string>& fields)> FirstLostLine;
};

struct TFailureCase {
    const char* Name;
    std::function<TBreakage(const TestDatabase&)> Break;
    size_t FailingStep;
    std::string ErrorStart;  // the run's error text starts with it
};

std::vector<std::string> SplitLines(const std::string& content)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < content.size();) {
        const size_t end = content.find("\r\n", start);
        lines.push_back(content.substr(start, end - start));
        start = end == std::string::npos ? content.size() : end + 2;
    }
    return lines;
}

// A sale of 15.10.2026 that the sales step exports (no invoice, ticket printed).
TestDatabase::Row ExportedSale(const TestDatabase& database)
{
    const auto rows = database.Select(
        "SELECT FIRST 1 ID, DOCUMENT_NO, PAYMENT_TYPE_ID FROM SALE WHERE SALE_DATE >= '2026-10-15' AND "
        "SALE_DATE < '2026-10-16' AND INVOICE_NO IS NULL AND IS_TICKET_PRINTED = 'T' AND IS_POSTPONED = 'F' "
        "ORDER BY SALE_DATE, ID");
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? TestDatabase::Row{} : rows.front();
}

TBreakage SaleWithPaymentTypeZero(const TestDatabase& database)
{
    const auto sale = ExportedSale(database);
    const std::string id = sale.at("ID");
    database.Execute("INSERT INTO N_PAYMENT_TYPE (ID, NAME) VALUES (0, 'Unknown');\n"
                     "UPDATE SALE SET PAYMENT_TYPE_ID = 0 WHERE ID = " + id + ";");
    const std::string documentNo = sale.at("DOCUMENT_NO");
    return {"UPDATE SALE SET PAYMENT_TYPE_ID = " + sale.at("PAYMENT_TYPE_ID") + " WHERE ID = " + id +
                ";\nDELETE FROM N_PAYMENT_TYPE WHERE ID = 0;",
            [documentNo](const std::vector<std::string>& fields) {
                return (fields[0] == "3" || fields[0] == "4") && fields[1] == documentNo;
            }};
}

// Gives the items a quantity whose amounts no longer fit the procedures' fixed-point columns.
TBreakage ItemsOfImpossibleQuantity(const TestDatabase& database, const std::string& table, const std::string& column,
                                    const std::string& selectIds)
{
    std::string mend;
    for (const auto& item : database.Select("SELECT ID, " + column + " FROM " + table + " WHERE ID IN (" +
                                            selectIds + ")"))
        mend += "UPDATE " + table + " SET " + column + " = " + item.at(column) + " WHERE ID = " + item.at("ID") + ";\n";
    EXPECT_FALSE(mend.empty()) << selectIds;
    database.Execute("UPDATE " + table + " SET " + column + " = 999999999999 WHERE ID IN (" + selectIds + ");");
    return {mend, nullptr};
}

TBreakage SaleOfImpossibleQuantity(const TestDatabase& database)
{
    return ItemsOfImpossibleQuantity(database, "SALE_ITEM", "GIVEN_QUANTITY",
                                     "SELECT ID FROM SALE_ITEM WHERE SALE_ID = " + ExportedSale(database).at("ID"));
}

TBreakage WriteOffOfImpossibleQuantity(const TestDatabase& database)
{
    return ItemsOfImpossibleQuantity(
        database, "INV_COR_ITEM", "QUANTITY",
        "SELECT ICI.ID FROM INV_COR_ITEM ICI WHERE ICI.INV_COR_ID = (SELECT FIRST 1 IC.ID FROM INV_COR IC "
        "INNER JOIN N_INV_COR_DOCUMENT_TYPE T ON T.ID = IC.DOCUMENT_TYPE_ID WHERE T.IS_WRITE_OFF = 'T' AND "
        "IC.DOCUMENT_DATE >= '2026-10-10' AND IC.DOCUMENT_DATE < '2026-11-01' ORDER BY IC.DOCUMENT_DATE, IC.ID)");
}

// A correction quantity in packs that no longer fits the statement's integer column.
TBreakage CorrectionTooLarge(const TestDatabase& database)
{
    const std::string items = "SELECT ICI.ID FROM INV_COR_ITEM ICI INNER JOIN INV_COR IC ON IC.ID = ICI.INV_COR_ID "
                              "WHERE IC.DOCUMENT_TYPE_ID IN (1, 2) AND IC.DOCUMENT_DATE >= '2026-10-01' AND "
                              "IC.DOCUMENT_DATE < '2026-11-01'";
    EXPECT_FALSE(database.Select(items).empty());
    database.Execute("UPDATE INV_COR_ITEM SET QUANTITY = QUANTITY + 100000000000 WHERE ID IN (" + items + ");");
    return {"UPDATE INV_COR_ITEM SET QUANTITY = QUANTITY - 100000000000 WHERE ID IN (" + items + ");", nullptr};
}

class ExportRunFailure : public ExportDbTest {
protected:
    void SetUp() override
    {
        ExportDbTest::SetUp();
        m_folder = TempFolder() + "/failures";
        std::filesystem::create_directories(m_folder);
    }
    std::string File(const std::string& name) const { return m_folder + "/" + name; }

    // Runs October with both sides into the two files; gives the error text ("" for none).
    std::string RunOctober(TRecordingWindow& window) const
    {
        TExportProcessor processor(&window, File("d.txt"), File("s.txt"), &window);
        processor.StartDate = EncodeDate(2026, 10, 1);
        processor.EndDate = EncodeDate(2026, 10, 31);
        TExportResult result;
        try {
            processor.Execute({1, 2}, result);
        } catch (const std::exception& error) {
            return error.what();
        }
        return std::string();
    }

    std::string m_folder;
};

} // namespace

// The side that fails writes its lines up to the broken row, but its file is replaced only by a
// complete side: the earlier file stays byte for byte.
TEST_F(ExportRunFailure, AFailingStepLeavesTheEarlierFileAndRunsNoLaterStep)
{
    const std::vector<TFailureCase> cases = {
        {"a sale with payment type 0", SaleWithPaymentTypeZero, 2, "Unknown document payment type! (Sale.cpp, line "},
        {"a sale of an impossible quantity (the sales query fails)", SaleOfImpossibleQuantity, 2, kOverflow},
        {"a write-off of an impossible quantity (the write-off query fails)", WriteOffOfImpossibleQuantity, 3,
         kOverflow},
        {"a correction beyond the integer range (the corrections query fails)", CorrectionTooLarge, 1, kOverflow},
    };

    TRecordingWindow complete;
    ASSERT_EQ(RunOctober(complete), "");
    const std::string completeDeliveries = ReadFile(File("d.txt"));
    const std::string completeSales = ReadFile(File("s.txt"));
    for (size_t step = 0; step < kStepCount; ++step)
        ASSERT_GT(complete.LinesOfStep[step], 0u) << kSteps[step]->Processing;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool deliveriesFail = c.FailingStep < kFirstSalesStep;
        const std::string& completeFile = deliveriesFail ? completeDeliveries : completeSales;
        const std::vector<std::string> completeLines = SplitLines(completeFile);

        // the lines of the earlier steps of the side, and of the failing step up to the broken row
        const size_t sideStart = deliveriesFail ? 0 : kFirstSalesStep;
        size_t kept = std::accumulate(complete.LinesOfStep + sideStart, complete.LinesOfStep + c.FailingStep, size_t{0});
        std::ofstream(File("d.txt")) << "old deliveries";
        std::ofstream(File("s.txt")) << "old sales";
        const TBreakage breakage = c.Break(Database());
        if (breakage.FirstLostLine) {
            const size_t stepEnd = kept + complete.LinesOfStep[c.FailingStep];
            while (kept < stepEnd && !breakage.FirstLostLine(Fields(completeLines[kept])))
                ++kept;
            ASSERT_LT(kept, stepEnd) << "the broken row is one of the step's lines";
        }
        TRecordingWindow window;
        const std::string error = RunOctober(window);
        Database().Execute(breakage.Mend);

        EXPECT_EQ(error.rfind(c.ErrorStart, 0), 0u) << error;
        const size_t written = std::accumulate(window.LinesOfStep + sideStart, window.LinesOfStep + c.FailingStep + 1,
                                               size_t{0});
        EXPECT_EQ(written, kept) << "the lines before the broken row were written";
        if (deliveriesFail) {
            EXPECT_EQ(ReadFile(File("d.txt")), "old deliveries");
            EXPECT_EQ(ReadFile(File("s.txt")), "old sales") << "the sales side never starts";
        } else {
            EXPECT_EQ(ReadFile(File("d.txt")), completeDeliveries);
            EXPECT_EQ(ReadFile(File("s.txt")), "old sales");
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 2) << "no temporary file left";
        EXPECT_TRUE(window.Fetched(c.FailingStep));
        for (size_t later = c.FailingStep + 1; later < kStepCount; ++later)
            EXPECT_FALSE(window.Fetched(later)) << kSteps[later]->Fetching;
        ASSERT_FALSE(window.Waits.empty());
        EXPECT_EQ(window.Waits.back(), kResting);
        EXPECT_EQ(window.Message, kResting);
    }

    // mended, the run is complete again
    TRecordingWindow again;
    EXPECT_EQ(RunOctober(again), "");
    EXPECT_EQ(ReadFile(File("d.txt")), completeDeliveries);
    EXPECT_EQ(ReadFile(File("s.txt")), completeSales);
}
