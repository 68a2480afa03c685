/*
 * Runs whole exports against the demo database and checks the files, the result flags, the
 * progress shown and the error texts. A test calls Run or RunOctober, which set up a
 * TExportProcessor and execute the chosen operations, then reads the files back and splits them
 * with Lines, FirstFields and DemoFields. TRecordingWindow stands in for the user interface and
 * keeps what it was shown in one list, so the order of steps can be compared with the order of
 * lines. The last tests check the payment filter and the success messages without running an
 * export.
 */
#include "ExportTestDatabase.h"
#include "cli/CliExporter.h"
#include "export/ExportMessages.h"
#include "export/ExportProcessor.h"
#include "export/ExportStrings.h"
#include "platform/Exception.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// The wait window and the progress display as the run sees them, recording what they show.
class TRecordingWindow : public IExportWaitWindow, public IExportProgress {
public:
    bool Showing = true;
    std::string Message = "Моля, изчакайте експорта на данните!";
    // Calls from both interfaces go into this one list, which keeps their order relative to each
    // other.
    std::vector<std::string> Events;

    bool IsShowing() const override { return Showing; }
    std::string MessageText() const override { return Message; }
    // Records nothing by itself: a text enters Events only with RepaintNow, so a test that wants
    // to know whether the text was touched has to look at Message as well.
    void SetMessageText(const std::string& text) override { Message = text; }
    void RepaintNow() override { Events.push_back("wait:" + Message); }
    void ShowExportProgress(const std::string& text, int recordNumber, int recordCount) override
    {
        Events.push_back("progress:" + text + ":" + std::to_string(recordNumber) + "/" + std::to_string(recordCount));
    }
    void ProcessMessages() override { Events.push_back("pump"); }
};

class ExportRun : public ExportDbTest {
protected:
    // The base SetUp runs first, before TempFolder() is used. The subfolder is named after the
    // test, so tests that use the same d.txt and s.txt don't meet.
    void SetUp() override
    {
        ExportDbTest::SetUp();
        m_folder = TempFolder() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
    }
    std::string File(const std::string& name) const { return m_folder + "/" + name; }

    // Operation 1 stands for the deliveries file and 2 for the sales file. The one window serves
    // as both wait window and progress display, and null runs without either. An error in Execute
    // leaves as an exception, so a returned result means the run came to its end.
    static TExportResult Run(const std::string& deliveries, const std::string& sales, TExportOperations operations,
                             TDateTime start, TDateTime end, int deliveryType = 0, int saleType = 0,
                             TRecordingWindow* window = nullptr)
    {
        TExportProcessor processor(window, deliveries, sales, window);
        processor.StartDate = start;
        processor.EndDate = end;
        processor.DeliveryTypeId = deliveryType;
        processor.SaleTypeId = saleType;
        TExportResult result;
        processor.Execute(operations, result);
        return result;
    }
    static TExportResult RunOctober(const std::string& deliveries, const std::string& sales,
                                    TExportOperations operations = {1, 2}, int deliveryType = 0, int saleType = 0)
    {
        return Run(deliveries, sales, operations, EncodeDate(2026, 10, 1), EncodeDate(2026, 10, 31), deliveryType,
                   saleType);
    }
    // The demo data has a company name with a separator in it, which stays in the line.
    static std::vector<std::string> DemoFields(std::string line)
    {
        // The bar in this name would count as a separator and shift the fields after it. Erasing
        // the name leaves its field empty but in place, so counts and indexes hold.
        const std::string name = Cp1251("Усмивка | ООД");
        if (const auto at = line.find(name); at != std::string::npos)
            line.erase(at, name.size());
        return Fields(line);
    }
    static size_t FieldCount(const std::string& line) { return DemoFields(line).size(); }
    // "12.345" as 12345; a quantity always has three decimals.
    static long long Thousandths(const std::string& quantity)
    {
        const size_t point = quantity.find('.');
        // This check doesn't end the function, so a quantity without a point still has to be
        // caught by the next test.
        EXPECT_EQ(quantity.size() - point, 4u) << quantity;
        if (point == std::string::npos)
            return 0;
        const long long whole = std::stoll(quantity.substr(0, point));
        const long long part = std::stoll(quantity.substr(point + 1));
        // The sign is taken from the text because the whole part can lose it: "-0.500" has the
        // whole part 0 and must give -500. Likewise "-1.250" gives -1000 - 250 = -1250.
        return quantity.starts_with('-') ? whole * 1000 - part : whole * 1000 + part;
    }
    static std::vector<std::string> Lines(const std::string& content)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < content.size()) {
            const size_t end = content.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
            // The check above only reports. Without this break, end + 2 would wrap round to 1 and
            // the loop would start over from there.
            if (end == std::string::npos)
                break;
            lines.push_back(content.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    // Collects the distinct document types of a file. How often a type occurs and in which order
    // is lost.
    static std::set<std::string> FirstFields(const std::string& content)
    {
        std::set<std::string> types;
        for (const auto& line : Lines(content))
            types.insert(line.substr(0, line.find('|')));
        return types;
    }

    std::string m_folder;
};

} // namespace

TEST_F(ExportRun, WritesBothFilesInTheOrderOfTheSteps)
{
    TRecordingWindow window;
    const auto result = Run(File("d.txt"), File("s.txt"), {1, 2}, EncodeDate(2026, 10, 1), EncodeDate(2026, 10, 31), 0,
                            0, &window);
    EXPECT_TRUE(result.DeliveriesExported);
    EXPECT_TRUE(result.SalesExported);

    // Every written line reports its step once: the steps in their order, each with its lines.
    std::vector<std::pair<std::string, size_t>> steps;
    for (const auto& event : window.Events) {
        // Wait texts and pumps are skipped, which leaves one event for each written line.
        if (event.rfind("progress:", 0) != 0)
            continue;
        // The step's text starts after the nine characters of "progress:" and runs to the next
        // colon, so it must not contain a colon itself.
        const std::string text = event.substr(9, event.find(':', 9) - 9);
        // A new entry starts when the text changes. A step that came back later would get a second
        // entry and fail the size check.
        if (steps.empty() || steps.back().first != text)
            steps.emplace_back(text, 0);
        ++steps.back().second;
    }
    const std::vector<std::string> expectedSteps = {
        ExportStrings::Deliveries.Processing, ExportStrings::DeliveryCorrections.Processing,
        ExportStrings::Sales.Processing,      ExportStrings::WriteOffs.Processing,
        ExportStrings::SalesReports.Processing, ExportStrings::HealthFundInvoices.Processing};
    // This has to stop the test on a mismatch, since the entries are used by index from here on.
    ASSERT_EQ(steps.size(), expectedSteps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].first, expectedSteps[i]);
        EXPECT_GT(steps[i].second, 0u) << steps[i].first;
    }

    // deliveries first, then corrections: the debit notes (5, 6) only come from the corrections
    const auto deliveryLines = Lines(ReadFile(File("d.txt")));
    // Ties the file to the progress: steps 0 and 1 together must have reported as many lines as
    // were written.
    ASSERT_EQ(deliveryLines.size(), steps[0].second + steps[1].second);
    size_t debitNotes = 0;
    for (size_t i = 0; i < deliveryLines.size(); ++i) {
        const std::string type = deliveryLines[i].substr(0, deliveryLines[i].find('|'));
        const bool debitNote = type == "5" || type == "6";
        debitNotes += debitNote;
        // The first steps[0].second lines belong to the deliveries step, where only the types 1,
        // 2, 13 and 14 may occur. The corrections after them can have these types too.
        if (i < steps[0].second) {
            EXPECT_TRUE(type == "1" || type == "2" || type == "13" || type == "14") << i << ": " << deliveryLines[i];
        }
        EXPECT_TRUE(Fields(deliveryLines[i]).size() == 14u || Fields(deliveryLines[i]).size() == 13u)
            << deliveryLines[i];
    }
    EXPECT_GT(debitNotes, 0u);

    // sales, write-offs, reports, value invoices
    const auto salesLines = Lines(ReadFile(File("s.txt")));
    ASSERT_EQ(salesLines.size(), steps[2].second + steps[3].second + steps[4].second + steps[5].second);
    std::string order;
    for (const auto& line : salesLines) {
        const std::string type = line.substr(0, line.find('|'));
        // Maps the type to its step: S for 3 and 4, W for 11 and 12, R for 9 and 10, V for 15. An
        // unexpected type becomes '?' and so spoils the order below.
        const char kind = type == "3" || type == "4" ? 'S' : type == "11" || type == "12" ? 'W' : type == "9" || type == "10" ? 'R' : type == "15" ? 'V' : '?';
        // Adds a letter only when the kind changes, so a file in the right order shrinks to
        // "SWRV", while a sale among the write-offs would give "SWSWRV".
        if (order.empty() || order.back() != kind)
            order += kind;
        EXPECT_EQ(FieldCount(line), kind == 'S' ? 16u : kind == 'V' ? 14u : 13u) << line;
    }
    EXPECT_EQ(order, "SWRV");
}

TEST_F(ExportRun, ReimbursementColumnsChangeEverySalesLine)
{
    Settings().ExportReimbursment = true;
    RunOctober("", File("s.txt"), {2});
    std::set<std::string> types;
    for (const auto& line : Lines(ReadFile(File("s.txt")))) {
        const std::string type = line.substr(0, line.find('|'));
        types.insert(type);
        // Two fields more than in the plain export: 16 becomes 18, 14 becomes 16 and 13 becomes
        // 15.
        const size_t expected = type == "3" || type == "4" ? 18u : type == "15" ? 16u : 15u;
        EXPECT_EQ(FieldCount(line), expected) << line;
    }
    // every line kind of the sales file was there to be checked
    EXPECT_EQ(types, (std::set<std::string>{"3", "4", "9", "10", "11", "12", "15"}));
}

TEST_F(ExportRun, FiltersReachTheProcedures)
{
    const TDateTime start = EncodeDate(2026, 9, 1);
    const TDateTime end = EncodeDate(2026, 12, 31);
    // The two last arguments are the delivery type and the sale type. Type 2 leaves 2, 14 and 6 in
    // the deliveries file and 4, 12 and 10 in the sales file. Type 15 is there under either sale
    // type, so that filter doesn't remove the value invoices.
    Run(File("d.txt"), File("s.txt"), {1, 2}, start, end, 2, 2);
    EXPECT_EQ(FirstFields(ReadFile(File("d.txt"))), (std::set<std::string>{"2", "14", "6"}));
    EXPECT_EQ(FirstFields(ReadFile(File("s.txt"))), (std::set<std::string>{"4", "12", "10", "15"}));

    // Writes to the same two files again, so this also fails if lines of the first run were left
    // in them.
    Run(File("d.txt"), File("s.txt"), {1, 2}, start, end, 1, 1);
    EXPECT_EQ(FirstFields(ReadFile(File("d.txt"))), (std::set<std::string>{"1", "13", "5"}));
    EXPECT_EQ(FirstFields(ReadFile(File("s.txt"))), (std::set<std::string>{"3", "11", "9", "15"}));
}

TEST_F(ExportRun, SalesFlagsSelectTheSalesAndTheReportsTheRest)
{
    Settings().ExportSalesWhenTicketIsPrinted = false;
    Settings().ExportSalesWhenHasInvoice = true;
    RunOctober("", File("s.txt"), {2});
    const auto lines = Lines(ReadFile(File("s.txt")));
    size_t sales = 0;
    size_t reports = 0;
    // Quantities in thousandths of a pack, exactly as written (three decimals).
    long long salesQuantity = 0;
    long long reportsQuantity = 0;
    for (const auto& line : lines) {
        const auto fields = DemoFields(line);
        if (fields[0] == "3" || fields[0] == "4") {
            ++sales;
            // Summed as integers, so the totals can be compared exactly at the end, which sums of
            // floating-point values wouldn't allow.
            salesQuantity += Thousandths(fields[9]);
            EXPECT_EQ(fields[13], "1") << "only sales with an invoice: " << line;
        } else if (fields[0] == "9" || fields[0] == "10") {
            ++reports;
            reportsQuantity += Thousandths(fields[9]);
        }
    }
    // Both counts must be above zero, or the comparison of quantities could hold without showing
    // that anything was divided up.
    EXPECT_GT(sales, 0u);
    EXPECT_GT(reports, 0u) << "the sales without an invoice go into the reports";

    // With no restriction every sale is a sale line: the invoiced ones of the first run and,
    // in the same quantity, those its reports summed up.
    Settings().ExportSalesWhenHasInvoice = false;
    // Uses another file name, but the ticket flag is still off from above, so the invoice flag is
    // the one difference between the two runs.
    RunOctober("", File("all.txt"), {2});
    size_t allSales = 0;
    long long allSalesQuantity = 0;
    for (const auto& line : Lines(ReadFile(File("all.txt")))) {
        const auto fields = DemoFields(line);
        if (fields[0] == "3" || fields[0] == "4") {
            ++allSales;
            allSalesQuantity += Thousandths(fields[9]);
        }
    }
    EXPECT_GT(allSales, sales);
    EXPECT_EQ(allSalesQuantity, salesQuantity + reportsQuantity);
}

TEST_F(ExportRun, AnEmptyPeriodCreatesEmptyFiles)
{
    // Old content makes the difference visible between a file that was replaced by an empty one
    // and a file that was left alone.
    std::ofstream(File("d.txt")) << "old content";
    const auto result = Run(File("d.txt"), File("s.txt"), {1, 2}, EncodeDate(2001, 1, 1), EncodeDate(2001, 1, 31));
    EXPECT_TRUE(result.DeliveriesExported);
    EXPECT_TRUE(result.SalesExported);
    // file_size throws for a missing file, so this also checks that the file was created.
    EXPECT_EQ(std::filesystem::file_size(File("d.txt")), 0u);
    EXPECT_EQ(std::filesystem::file_size(File("s.txt")), 0u);
}

TEST_F(ExportRun, UnselectedSidesAndEmptyNamesTouchNothing)
{
    std::ofstream(File("d.txt")) << "keep me";
    auto result = RunOctober(File("d.txt"), File("s.txt"), {2});
    EXPECT_FALSE(result.DeliveriesExported);
    EXPECT_TRUE(result.SalesExported);
    EXPECT_EQ(ReadFile(File("d.txt")), "keep me");

    // Both sides are selected here, but an empty file name switches the deliveries off just as
    // leaving out the operation does.
    result = RunOctober("", File("s2.txt"), {1, 2});
    EXPECT_FALSE(result.DeliveriesExported);
    EXPECT_TRUE(result.SalesExported);

    // Numbers other than 1 and 2 select nothing and raise no error, even with both file names
    // given.
    result = RunOctober(File("d.txt"), File("s3.txt"), TExportOperations{0, 3, 7});
    EXPECT_FALSE(result.DeliveriesExported);
    EXPECT_FALSE(result.SalesExported);
    EXPECT_FALSE(std::filesystem::exists(File("s3.txt")));
}

TEST_F(ExportRun, TheSamePathForBothFilesEndsWithTheSalesLinesOnly)
{
    // The sales alone serve as the reference. In the second run the deliveries are written first
    // and the sales then replace the file whole, not appending to it, while both sides still count
    // as exported.
    RunOctober("", File("sales-only.txt"), {2});
    const auto result = RunOctober(File("both.txt"), File("both.txt"));
    EXPECT_TRUE(result.DeliveriesExported);
    EXPECT_TRUE(result.SalesExported);
    EXPECT_EQ(ReadFile(File("both.txt")), ReadFile(File("sales-only.txt")));
}

TEST_F(ExportRun, AFailingSalesFileKeepsTheCompleteDeliveriesFile)
{
    // A run with the deliveries alone gives the content that must survive when the sales side
    // fails.
    RunOctober(File("expected.txt"), "", {1});
    try {
        RunOctober(File("d.txt"), File("missing-folder/s.txt"));
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "Invalid filename");
    }
    EXPECT_EQ(ReadFile(File("d.txt")), ReadFile(File("expected.txt")));
    // Without this, two empty files would pass the comparison above.
    EXPECT_GT(ReadFile(File("d.txt")).size(), 0u);
}

TEST_F(ExportRun, WriteErrorsUseTheRunTimeTexts)
{
    try {
        // On Linux /dev/full can be opened, but writing to it fails with ENOSPC, which gives code
        // 101 without filling a real disk.
        RunOctober("", "/dev/full", {2});
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "Disk full");
        EXPECT_EQ(error.ErrorCode, 101);
    }
    // A folder in the place of the target file makes the export fail with the access error.
    std::filesystem::create_directories(File("a-folder"));
    try {
        RunOctober(File("a-folder"), "", {1});
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_EQ(TExportFile::RunTimeErrorText(2), "File not found");
    EXPECT_EQ(TExportFile::RunTimeErrorText(4), "Too many open files");
    // A code outside the known list has no text of its own and is shown by its number.
    EXPECT_EQ(TExportFile::RunTimeErrorText(32), "I/O error 32");
}

TEST_F(ExportRun, AOneRowStepShowsItsTextsInOrder)
{
    TRecordingWindow window;
    // 15.10.2026 has exactly one value invoice, the last step of the sales side
    Run("", File("s.txt"), {2}, EncodeDate(2026, 10, 15), EncodeDate(2026, 10, 15), 0, 0, &window);
    std::vector<std::string> step;
    bool inStep = false;
    for (const auto& event : window.Events) {
        if (event == "wait:Получаване на данни за стойностните фактури към НЗОК!")
            inStep = true;
        // Collects from the first text of the value invoices to the end of the run. That works
        // because this step is the last one; events of a later step would be taken in too.
        if (inStep)
            step.push_back(event);
    }
    const std::string resting = "wait:Моля, изчакайте експорта на данните!";
    // Fetching and counting each show their own text and then put the resting text back. The
    // single row follows as 1/1, and the messages are pumped after its progress is shown.
    const std::vector<std::string> expected = {
        "wait:Получаване на данни за стойностните фактури към НЗОК!", resting,
        "wait:Преброяване на стойностните фактури към НЗОК!", resting,
        "progress:Обработване на стойностните фактури към НЗОК!:1/1", "pump"};
    EXPECT_EQ(step, expected);
    EXPECT_EQ(Lines(ReadFile(File("s.txt"))).back().substr(0, 3), "15|");
}

TEST_F(ExportRun, AHiddenWaitWindowIsLeftAlone)
{
    TRecordingWindow window;
    window.Showing = false;
    // The same one-invoice day as above, so the exact progress text is known in advance.
    Run("", File("s.txt"), {2}, EncodeDate(2026, 10, 15), EncodeDate(2026, 10, 15), 0, 0, &window);
    // the run went through its steps (the value invoice's progress), yet the window kept its text
    EXPECT_NE(std::find(window.Events.begin(), window.Events.end(),
                        "progress:Обработване на стойностните фактури към НЗОК!:1/1"),
              window.Events.end());
    for (const auto& event : window.Events)
        EXPECT_EQ(event.rfind("wait:", 0), std::string::npos) << event;
    // Needed besides the events, because setting the text without a repaint leaves no event.
    EXPECT_EQ(window.Message, "Моля, изчакайте експорта на данните!");
}

TEST_F(ExportRun, PaymentTypeFilterAndMessages)
{
    // Bit n of the mask stands for payment type n, from 1 to 6. The full set still gives a filter
    // that names all six types.
    EXPECT_EQ(BuildPaymentTypeFilter(kAllPaymentTypes), " WHERE SP.SALE_PAYMENT_TYPE_ID IN (1,2,3,4,5,6) ");
    // 0x81 has just bits 0 and 7 set, both outside 1 to 6, so no type is left and the filter is
    // empty.
    EXPECT_EQ(BuildPaymentTypeFilter(0x81), "");
    EXPECT_EQ(BuildPaymentTypeFilter((1 << 2) | (1 << 5)), " WHERE SP.SALE_PAYMENT_TYPE_ID IN (2,5) ");

    TExportResult both{true, true};
    EXPECT_EQ(BuildExportSuccessMessage(both, "/a/d.txt", "/a/s.txt"),
              "Процесът зашърши успешно!\rФайл за доставките: \"/a/d.txt\"\rФайл за продажбите: \"/a/s.txt\"");
    // With neither side exported just the first sentence remains, even though a deliveries path is
    // passed in.
    EXPECT_EQ(BuildExportSuccessMessage(TExportResult{}, "/a/d.txt", ""), "Процесът зашърши успешно!");
}

// The window's success message: the count form of the lines in Bulgarian, a side left out, a
// count not known, nothing written.
TEST(ExportSummaryMessage, TellsThePeriodAndEachWrittenFile)
{
    const TDateTime start = EncodeDate(2026, 2, 1);
    const TDateTime end = EncodeDate(2026, 2, 28);
    struct TCase {
        TExportResult Result;
        TExportedFile Deliveries, Sales;
        const char* Expected;
    };
    // The count form is "ред" for 1 and "реда" for 62, 418 and 0. A count of nullopt drops the
    // brackets but keeps the path. A side whose flag is false is left out although it has a count
    // of 5, and if neither side was written the period goes as well.
    const TCase cases[] = {
        {{true, true}, {"/a/d.txt", 62}, {"/a/s.txt", 418},
         "Процесът зашърши успешно!\rПериод: от 01.02.2026 до 28.02.2026\r"
         "Файл за доставките: \"/a/d.txt\" (62 реда)\rФайл за продажбите: \"/a/s.txt\" (418 реда)"},
        {{true, true}, {"/a/d.txt", 1}, {"/a/s.txt", 0},
         "Процесът зашърши успешно!\rПериод: от 01.02.2026 до 28.02.2026\r"
         "Файл за доставките: \"/a/d.txt\" (1 ред)\rФайл за продажбите: \"/a/s.txt\" (0 реда)"},
        {{false, true}, {"/a/d.txt", 5}, {"/dev/x", std::nullopt},
         "Процесът зашърши успешно!\rПериод: от 01.02.2026 до 28.02.2026\rФайл за продажбите: \"/dev/x\""},
        {{}, {"/a/d.txt", 5}, {"/a/s.txt", 5}, "Процесът зашърши успешно!"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BuildExportSummaryMessage(c.Result, start, end, c.Deliveries, c.Sales), c.Expected);
}
