/*
 * Drives the main window with simulated clicks and keys over a test database and checks exports,
 * error boxes, remembered choices, the settings command, progress display and input blocking. A
 * typical test stores settings, starts the program, arms a handler for the modal box about to open
 * and only then clicks; the box runs inside the click, so results are checked after the click
 * returns. Exported files are compared byte by byte with files the export engine writes directly
 * for the same period and filters. The suite shares one database, while folders, data module and
 * window belong to a single test.
 */
#include "AppTestSupport.h"
#include "gui/ApplicationErrorBox.h"
#include "gui/CheckListBox.h"
#include "gui/GuiDataModule.h"
#include "gui/MainForm.h"
#include "components/ZelEdit.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelObjCtrls.h"
#include "components/ZelObjectComboBox.h"
#include "components/ZelObjectDateTimePicker.h"
#include "components/ZelStatusBar.h"
#include "export/ExportMessages.h"
#include "export/ExportProcessor.h"
#include "platform/DateTime.h"
#include "gui/SettingsDlg.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

// What a test saw of a modal box while it was open.
struct TSeenBox {
    QString Title;
    QString Text;
    bool WaitFormVisible = false;
    // This default and the next one are the opposite of what the success test expects, so a box
    // that never opened cannot pass for a correct one there.
    bool MainFormEnabled = true;
    bool StatusBarEnabled = false;
};

// The shared database must stay as created. A test that changes tables or procedures makes its own
// with TestDatabase::Create(false) and stores that folder in the settings before it starts the
// program.
class MainFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_database = TestDatabase::Create(true); }
    static void TearDownTestSuite() { s_database.reset(); }

    void SetUp() override
    {
        // The tests of failed exports expect this name as the title of the error box.
        QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
        InstallApplicationErrorBox();
        m_folders = std::make_unique<TTestFolders>();
        // Written before any start, so a test that needs another database or folder can simply
        // write the settings again and then call StartProgram.
        WriteToolSettings(s_database->Folder(), DeliveriesFile(), SalesFile());
    }

    void TearDown() override
    {
        // Harmless when the test has already closed the program, since resetting an empty pointer
        // does nothing.
        CloseProgram();
        m_folders.reset();
    }

    // The settings store must be filled before this call, and a test that expects a box during the
    // start must arm its handler first, because the box opens in here.
    void StartProgram()
    {
        m_dataModule = std::make_unique<TGuiDataModule>();
        m_mainForm = std::make_unique<TMainFrm>();
        m_mainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_mainForm.get()));
        // The filters get their enabled state at idle time, so without this a test could look at
        // them too early.
        RunUntilIdle();
    }

    // Ends the window before the data module, the reverse of their creation. Closing is also what
    // stores the remembered choices, so a test reads them only after this call, and writes values
    // for the next start after it as well.
    void CloseProgram()
    {
        m_mainForm.reset();
        m_dataModule.reset();
    }

    TMainFrm& Form() { return *m_mainForm; }

    // Only sets the two dates. The tests of the period rules call dtpStartDateChange or
    // dtpEndDateChange themselves after changing a date in code.
    void SetPeriod(int startDay, int endDay, int month = 10)
    {
        Form().dtpStartDate->SetDateTime(EncodeDate(2026, month, startDay));
        Form().dtpEndDate->SetDateTime(EncodeDate(2026, month, endDay));
    }

    // Checks exactly the items of these codes.
    void CheckOperations(std::initializer_list<int> codes)
    {
        // Everything is cleared first, so an empty list leaves nothing checked, a state that
        // toggling with the keyboard does not leave behind because code 0 is then checked instead.
        for (int i = 0; i < Form().clbOperations->count(); ++i)
            Form().clbOperations->SetChecked(i, false);
        // Rows are found by their code and not by position, so callers need not know the order of
        // the list.
        for (int code : codes)
            Form().clbOperations->SetChecked(Form().clbOperations->IndexOfObject(code), true);
    }

    // Presses the export button; the first box that opens is recorded and closed with `button`.
    TSeenBox ClickExport(const char* button = "OK")
    {
        TSeenBox seen;
        // Armed before the click, because the modal box holds the click until it is closed. The
        // local record can be captured by reference for the same reason: it is filled before the
        // function returns.
        WhenModalActive([&seen, button, this](QWidget* box) {
            seen.Title = box->windowTitle();
            seen.Text = MessageBoxText(box);
            seen.WaitFormVisible = Form().WaitForm().isVisible();
            seen.MainFormEnabled = Form().InputEnabled();
            seen.StatusBarEnabled = Form().sbMain->isEnabled();
            // A QMessageBox is just closed, whatever `button` says. Other boxes get the named
            // button pressed, which is how a question is answered with "Yes" or "No".
            if (qobject_cast<QMessageBox*>(box))
                box->close();
            else
                PressMessageButton(box, button);
        });
        QTest::mouseClick(Form().btnExport, Qt::LeftButton);
        return seen;
    }

    // The files the export engine writes for the same choices, without the window.
    void ExportReference(TExportOperations operations, int deliveryType = 0, int saleType = 0)
    {
        // The references go into the root folder and not into the out folder, so they never
        // replace the files under test. The period is read from the window, which must therefore
        // still be open with the same dates; the filter keys are passed by the caller and must
        // match the ones chosen there.
        TExportProcessor processor(nullptr, ReferenceFile("d"), ReferenceFile("s"));
        processor.StartDate = Form().dtpStartDate->DateTime();
        processor.EndDate = Form().dtpEndDate->DateTime();
        processor.DeliveryTypeId = deliveryType;
        processor.SaleTypeId = saleType;
        TExportResult result;
        processor.Execute(operations, result);
    }

    std::string DeliveriesFile() const { return m_folders->Out() + "/Import_Deliveries.txt"; }
    std::string SalesFile() const { return m_folders->Out() + "/Import_Sales.txt"; }
    std::string ReferenceFile(const char* kind) const { return m_folders->Root() + "/reference-" + kind + ".txt"; }

    // The line ends of a file as wc -l counts them.
    static long long LineEnds(const std::string& path)
    {
        // A last line without a line end is not counted: "a\r\nb" gives 1.
        const std::string bytes = ReadFileBytes(path);
        return std::count(bytes.begin(), bytes.end(), '\n');
    }

    // Panel 0 is the gauge, panels 1 and 3 hold captions, and panels 2 and 4 hold the record
    // number and the record count.
    QString PanelText(int index) { return Form().sbMain->Panels()[index].Text(); }
    int Gauge() { return Form().sbMain->Panels()[0].GaugeAttrs().Position(); }

    static std::unique_ptr<TestDatabase> s_database;
    std::unique_ptr<TTestFolders> m_folders;
    std::unique_ptr<TGuiDataModule> m_dataModule;
    std::unique_ptr<TMainFrm> m_mainForm;
};

std::unique_ptr<TestDatabase> MainFormTest::s_database;

TEST_F(MainFormTest, LayoutCaptionsAndConnectedStart)
{
    StartProgram();
    EXPECT_EQ(Form().windowTitle().toStdString(), "Експорт към Кредора [127.0.0.1:" + s_database->Folder() + "/Medikon2.gdb]");
    EXPECT_EQ(Form().size(), QSize(TMainFrm::FormWidth, TMainFrm::FormHeight));
    EXPECT_EQ(Form().lblStartDate->text(), QString::fromUtf8("От дата:"));
    EXPECT_EQ(Form().lbEndDate->text(), QString::fromUtf8("До дата:"));
    EXPECT_EQ(Form().lblGroup->text(), QString::fromUtf8("Тип:"));
    EXPECT_EQ(Form().lblDeliveryType->text(), QString::fromUtf8("Доставка:"));
    EXPECT_EQ(Form().lblSaleType->text(), QString::fromUtf8("Продажба:"));
    const QStringList buttons = {Form().btnExport->text(), Form().btnSettings->text(), Form().btnInfo->text(),
                                 Form().btnCancel->text()};
    EXPECT_EQ(buttons, QStringList({"Експортирай", "Настройки", "Информация", "Затвори"}));
    EXPECT_LT(Form().btnExport->y(), Form().btnSettings->y());
    EXPECT_LT(Form().btnInfo->y(), Form().btnCancel->y());
    EXPECT_EQ(Form().cbDeliveryType->itemText(2), QString::fromUtf8("Само за здравна каса"));
    EXPECT_EQ(Form().cbSaleType->itemText(1), QString::fromUtf8("Директна продажба"));

    // Status bar: gauge, captions and the reset state.
    ASSERT_EQ(Form().sbMain->Panels().Count(), 6);
    EXPECT_EQ(Form().sbMain->Panels()[0].PanelType(), sptGauge);
    EXPECT_EQ(PanelText(1), QString::fromUtf8("No. на запис:"));
    EXPECT_EQ(PanelText(2), QString::fromUtf8("Няма записи!"));
    EXPECT_EQ(PanelText(3), QString::fromUtf8("Брой записи:"));
    EXPECT_EQ(PanelText(4), QString::fromUtf8("Няма записи!"));
    EXPECT_EQ(Form().sbMain->Panels()[4].Width(), 80);

    // The period starts with the current month up to today; "Всички" and keys 0 by default.
    const DateParts today = DecodeDate(Today());
    // Whole days are compared, so a time of day in either value does not matter. On 17 March the
    // period would run from 1 to 17 March.
    EXPECT_EQ(DayNumber(Form().dtpEndDate->DateTime()), DayNumber(Today()));
    EXPECT_EQ(DayNumber(Form().dtpStartDate->DateTime()), DayNumber(EncodeDate(today.Year, today.Month, 1)));
    EXPECT_TRUE(Form().IsOperationChecked(0));
    EXPECT_FALSE(Form().IsOperationChecked(1));
    EXPECT_EQ(Form().cbDeliveryType->KeyValue(), 0);
    EXPECT_TRUE(Form().btnExport->isEnabled());
    EXPECT_TRUE(Form().clbOperations->isEnabled());

    // Tab order of the choices and the buttons.
    const QList<QWidget*> expected = {Form().dtpStartDate, Form().dtpEndDate, Form().clbOperations,
                                      Form().cbDeliveryType, Form().cbSaleType, Form().btnExport,
                                      Form().btnSettings, Form().btnInfo, Form().btnCancel};
    // The focus chain is a ring that also holds widgets outside the expected list. The walk starts
    // at the first date, keeps each expected control where it first appears and stops when it is
    // back at the start, so the collected order is the tab order.
    QList<QWidget*> chain;
    QWidget* current = Form().dtpStartDate;
    do {
        if (expected.contains(current) && !chain.contains(current))
            chain << current;
        current = current->nextInFocusChain();
    } while (current != Form().dtpStartDate);
    EXPECT_EQ(chain, expected);
}

TEST_F(MainFormTest, ExportWritesTheEngineFilesAndNamesThem)
{
    StartProgram();
    SetPeriod(1, 31);
    CheckOperations({0});
    const TSeenBox seen = ClickExport();

    // Built after the export, because the line counts are read from the files it has just written.
    const std::string expected = BuildExportSummaryMessage({true, true}, EncodeDate(2026, 10, 1), EncodeDate(2026, 10, 31),
                                                           {DeliveriesFile(), LineEnds(DeliveriesFile())},
                                                           {SalesFile(), LineEnds(SalesFile())});
    EXPECT_EQ(seen.Text, AsShown(expected));
    EXPECT_TRUE(seen.Text.startsWith(QString::fromUtf8("Процесът зашърши успешно!\nПериод: от 01.10.2026 до 31.10.2026\n"
                                                       "Файл за доставките: \"")));
    EXPECT_FALSE(seen.WaitFormVisible) << "the wait window is gone before the message";
    // While the success box is open the window is still blocked; after a failure it is already
    // enabled when the box appears.
    EXPECT_FALSE(seen.MainFormEnabled);
    EXPECT_TRUE(seen.StatusBarEnabled) << "the blocked window still draws its progress";
    EXPECT_FALSE(Form().WaitForm().isVisible());
    EXPECT_TRUE(Form().InputEnabled());
    EXPECT_EQ(PanelText(2), QString::fromUtf8("Няма записи!"));
    EXPECT_EQ(Gauge(), 0);

    // Code 0 stands for both operations, so the engine is given 1 and 2 in its place.
    ExportReference(TExportOperations{1, 2});
    const std::string deliveries = ReadFileBytes(DeliveriesFile());
    // Guards the comparison below, which two empty files would pass as well.
    EXPECT_GT(deliveries.size(), 100u);
    EXPECT_EQ(deliveries, ReadFileBytes(ReferenceFile("d")));
    EXPECT_EQ(ReadFileBytes(SalesFile()), ReadFileBytes(ReferenceFile("s")));
}

// The box that ends an export tells the period and, per file, its path and its lines as they
// lie on disk; the status bar keeps the last step's figures while the box is open.
TEST_F(MainFormTest, TheSuccessBoxTellsThePeriodAndTheLinesOfEachFile)
{
    StartProgram();
    SetPeriod(3, 28);
    CheckOperations({0});
    QString recordShown, countShown;
    QString text;
    // Reads the panels inside the handler, since they are reset as soon as the box is closed and
    // would show nothing of the run after the click.
    WhenMessageBoxActive([&](QWidget* box) {
        text = MessageBoxText(box);
        recordShown = PanelText(2);
        countShown = PanelText(4);
        Snapshot(box, "export-success-box");
        PressMessageButton(box, "OK");
    });
    QTest::mouseClick(Form().btnExport, Qt::LeftButton);

    const long long deliveries = LineEnds(DeliveriesFile());
    const long long sales = LineEnds(SalesFile());
    // More than one line per file makes sure that the counts in the text come from real data.
    ASSERT_GT(deliveries, 1);
    ASSERT_GT(sales, 1);
    // The text is spelled out here instead of being built with BuildExportSummaryMessage, so a
    // change in that function's wording shows up.
    const QString expected = QString::fromUtf8("Процесът зашърши успешно!\n"
                                               "Период: от 03.10.2026 до 28.10.2026\n"
                                               "Файл за доставките: \"%1\" (%2 реда)\n"
                                               "Файл за продажбите: \"%3\" (%4 реда)")
                                 .arg(QString::fromStdString(DeliveriesFile()))
                                 .arg(deliveries)
                                 .arg(QString::fromStdString(SalesFile()))
                                 .arg(sales);
    EXPECT_EQ(text, expected);
    EXPECT_NE(recordShown, QString::fromUtf8("Няма записи!"));
    EXPECT_EQ(recordShown, countShown) << "the last step's figures stay while the box is open";
    EXPECT_EQ(PanelText(2), QString::fromUtf8("Няма записи!")) << "reset once the box is closed";
}

TEST_F(MainFormTest, OperationsAndFiltersDecideTheFiles)
{
    StartProgram();
    SetPeriod(1, 31);

    // Only deliveries, health-fund deliveries only: no sales file, the message names one file.
    CheckOperations({1});
    // The key stays at 2 for the next run too; only the check marks change between the two
    // exports.
    Form().cbDeliveryType->SetKeyValue(2);
    TSeenBox seen = ClickExport();
    EXPECT_EQ(seen.Text, AsShown(BuildExportSummaryMessage({true, false}, EncodeDate(2026, 10, 1), EncodeDate(2026, 10, 31),
                                                           {DeliveriesFile(), LineEnds(DeliveriesFile())}, {})));
    // The folders are new for this test, so a sales file here could only come from this run.
    EXPECT_FALSE(FileExists(SalesFile()));
    // The filter key is handed over again because the engine does not read it from the window.
    ExportReference(TExportOperations{1}, 2);
    EXPECT_EQ(ReadFileBytes(DeliveriesFile()), ReadFileBytes(ReferenceFile("d")));

    // "Всички" with "Доставки" writes both files.
    CheckOperations({0, 1});
    // Code 0 outweighs the single operation beside it, so the sales file is written although code
    // 2 is not checked.
    seen = ClickExport();
    EXPECT_EQ(seen.Text, AsShown(BuildExportSummaryMessage({true, true}, EncodeDate(2026, 10, 1), EncodeDate(2026, 10, 31),
                                                           {DeliveriesFile(), LineEnds(DeliveriesFile())},
                                                           {SalesFile(), LineEnds(SalesFile())})));

    // Only sales with prescriptions only.
    std::filesystem::remove(DeliveriesFile());
    // The deliveries file of the former run was removed just before, so that its absence
    // afterwards shows that this run did not write it.
    CheckOperations({2});
    Form().cbSaleType->SetKeyValue(2);
    seen = ClickExport();
    EXPECT_EQ(seen.Text, AsShown(BuildExportSummaryMessage({false, true}, EncodeDate(2026, 10, 1), EncodeDate(2026, 10, 31),
                                                           {}, {SalesFile(), LineEnds(SalesFile())})));
    EXPECT_FALSE(FileExists(DeliveriesFile()));
    ExportReference(TExportOperations{2}, 0, 2);
    EXPECT_EQ(ReadFileBytes(SalesFile()), ReadFileBytes(ReferenceFile("s")));

    // Nothing checked: no file, the bare success message.
    std::filesystem::remove(SalesFile());
    // With no operation at all the run still ends in success, but the message has neither period
    // nor file names.
    CheckOperations({});
    seen = ClickExport();
    EXPECT_EQ(seen.Text, QString::fromUtf8("Процесът зашърши успешно!"));
    EXPECT_FALSE(FileExists(DeliveriesFile()));
    EXPECT_FALSE(FileExists(SalesFile()));
}

TEST_F(MainFormTest, FailedRunShowsTheWrappedErrorAndKeepsTheDeliveriesFile)
{
    StartProgram();
    SetPeriod(1, 31);
    CheckOperations({0});
    // Changed in the running window and not in the store, so the deliveries name stays usable and
    // only the sales file cannot be opened, its folder being absent.
    Form().Settings().SalesExportFileName = m_folders->Root() + "/missing-folder/Import_Sales.txt";
    const TSeenBox seen = ClickExport();

    EXPECT_EQ(seen.Title, QString::fromUtf8("Експорт към Кредора"));
    // The error box adds a full stop after the underlying text.
    EXPECT_EQ(seen.Text, QString::fromUtf8("Възникна грешка по време на процеса!\nInvalid filename\nФайл: ") +
                             QString::fromStdString(Form().Settings().SalesExportFileName) + ".");
    EXPECT_TRUE(seen.MainFormEnabled) << "enabled again before the box";
    EXPECT_FALSE(Form().WaitForm().isVisible());
    EXPECT_EQ(PanelText(4), QString::fromUtf8("Няма записи!"));
    // The deliveries file is compared with a run of deliveries alone: it must be complete although
    // the whole export ended in an error.
    ExportReference(TExportOperations{1});
    EXPECT_EQ(ReadFileBytes(DeliveriesFile()), ReadFileBytes(ReferenceFile("d")));
}

TEST_F(MainFormTest, AFileAnotherExportWritesStopsTheRunBeforeAnyFileChanges)
{
    StartProgram();
    SetPeriod(1, 31);
    CheckOperations({0});
    // Both files must exist beforehand: the open below does not create the sales file, and the old
    // contents are what shows afterwards that nothing was written.
    std::ofstream(DeliveriesFile(), std::ios::binary) << "old deliveries\r\n";
    std::ofstream(SalesFile(), std::ios::binary) << "old sales\r\n";
    // the lock another export holds while it writes the sales file
    const int other = ::open(SalesFile().c_str(), O_RDWR | O_CLOEXEC);
    // Zeroed, because this kind of lock demands a process id of 0, and a length of 0 covers the
    // whole file.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // An F_OFD_SETLK lock belongs to the open file and not to the process, so it conflicts with
    // the export although both run in this process. An ordinary F_SETLK lock would not stop it
    // here.
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
    const TSeenBox seen = ClickExport();
    ::close(other);

    EXPECT_EQ(seen.Title, QString::fromUtf8("Експорт към Кредора"));
    EXPECT_EQ(seen.Text, QString::fromUtf8("Възникна грешка по време на процеса!\nДруг експорт записва във файла ") +
                             QString::fromStdString(SalesFile()) + ".");
    // Only the sales file is locked, yet the deliveries file must be unchanged too: the lock is
    // noticed before the first write.
    EXPECT_EQ(ReadFileBytes(DeliveriesFile()), "old deliveries\r\n");
    EXPECT_EQ(ReadFileBytes(SalesFile()), "old sales\r\n");
}

TEST(ApplicationErrorBoxText, FullStopAfterCharactersSortingAfterThePoint)
{
    // A stop is added when the last character sorts after ".", as letters and "5" do. "!" (0x21)
    // and ")" (0x29) sort before "." (0x2E) and get none, a text ending in "." gets no second one,
    // and an empty text stays empty.
    EXPECT_EQ(ApplicationErrorBoxText("Файлът липсва"), QString::fromUtf8("Файлът липсва."));
    EXPECT_EQ(ApplicationErrorBoxText("code 5"), QString("code 5."));
    EXPECT_EQ(ApplicationErrorBoxText("Грешка!"), QString::fromUtf8("Грешка!"));
    EXPECT_EQ(ApplicationErrorBoxText("Край."), QString::fromUtf8("Край."));
    EXPECT_EQ(ApplicationErrorBoxText("(a)"), QString("(a)"));
    EXPECT_EQ(ApplicationErrorBoxText(""), QString(""));
}

TEST_F(MainFormTest, MissingProcedureStopsWithItsName)
{
    // A database of its own, since the dropped procedures would be lacking for the other tests of
    // the suite.
    auto database = TestDatabase::Create(false);
    database->Execute("DROP PROCEDURE SP_SPR_OPIS_NA_FAKTURI_PO_NZOK;\nDROP PROCEDURE SP_SPR_IZPISVANE;");
    WriteToolSettings(database->Folder(), DeliveriesFile(), SalesFile());
    StartProgram();
    const TSeenBox seen = ClickExport();
    // Two procedures are gone, but the box names one and the run stops there, before a file is
    // created.
    EXPECT_EQ(seen.Text, QString::fromUtf8("Не мога да намеря процедурата SP_SPR_IZPISVANE в базата данни!"));
    EXPECT_EQ(seen.Title, QString::fromUtf8("Грешка"));
    EXPECT_TRUE(seen.MainFormEnabled);
    EXPECT_FALSE(FileExists(DeliveriesFile()));
    // The program must let go of the database before the local variable is destroyed at the end of
    // the test; TearDown would come too late for that.
    CloseProgram();
}

TEST_F(MainFormTest, OldDatabaseAsksWhetherToStop)
{
    auto database = TestDatabase::Create(false);
    // Changes the stored version in a private copy, so that the other tests keep a database that
    // raises no question.
    database->Execute("UPDATE COMPANY_DATA SET VER_MAJOR = 2, VER_MINOR = 1, VER_RELEASE = 26, VER_BUILD = 999;");
    WriteToolSettings(database->Folder(), DeliveriesFile(), SalesFile());
    StartProgram();

    // Yes: the export stops without a further message.
    TSeenBox seen = ClickExport("Yes");
    EXPECT_EQ(seen.Text, QString::fromUtf8("Версията на базата данни, от коята ще извършвате трансфер на данни не е "
                                           "напълно съвместима с версията на приложението!\nЖелаете ли да прекратите процеса?"));
    // Gives a further box the chance to appear before the next line checks that there is none.
    RunUntilIdle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(FileExists(DeliveriesFile()));

    // No: the export goes on to its success message.
    QString success;
    // The question asks whether to stop, so "No" continues. The handler for the success box is
    // armed inside the first one and before "No" is pressed, because both boxes open during the
    // same click.
    WhenModalActive([&success](QWidget* question) {
        WhenModalActive([&success](QWidget* box) {
            success = MessageBoxText(box);
            PressMessageButton(box, "OK");
        });
        PressMessageButton(question, "No");
    });
    QTest::mouseClick(Form().btnExport, Qt::LeftButton);
    EXPECT_TRUE(success.startsWith(QString::fromUtf8("Процесът зашърши успешно!"))) << success.toStdString();
    EXPECT_TRUE(FileExists(DeliveriesFile()));
    CloseProgram();
}

TEST_F(MainFormTest, StoredOperationsCheckTheirCodes)
{
    struct Case {
        const char* stored;
        bool all, deliveries, sales;
        const char* text;
    };
    // A code counts only when a comma ends it: "1" gives nothing, and "x,1,2" gives just 1, since
    // x is no code and 2 has no comma. The last column is the text made from the check marks: "0,"
    // stands alone when code 0 is checked, and is also the result when nothing is checked, as
    // after "5,".
    const Case cases[] = {
        {"0,", true, false, false, "0,"},     {"1,2,", false, true, true, "1,2,"},
        {"0,1,", true, true, false, "0,"},    {"2,", false, false, true, "2,"},
        {"5,", false, false, false, "0,"},    {"1", false, false, false, "0,"},
        {"x,1,2", false, true, false, "1,"},  {"", false, false, false, "0,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Stored between closing and starting: the program reads the value at its start, and
        // closing the former one would have written over it.
        WriteMainFormValue("Operations", c.stored);
        StartProgram();
        EXPECT_EQ(Form().IsOperationChecked(0), c.all);
        EXPECT_EQ(Form().IsOperationChecked(1), c.deliveries);
        EXPECT_EQ(Form().IsOperationChecked(2), c.sales);
        EXPECT_EQ(Form().OperationsToText(), c.text);
        // The filters follow the checked operations at idle time.
        EXPECT_EQ(Form().cbDeliveryType->isEnabled(), c.all || c.deliveries);
        EXPECT_EQ(Form().lblDeliveryType->isEnabled(), c.all || c.deliveries);
        EXPECT_EQ(Form().cbSaleType->isEnabled(), c.all || c.sales);
        EXPECT_EQ(Form().lblSaleType->isEnabled(), c.all || c.sales);
        CloseProgram();
    }
}

TEST_F(MainFormTest, TogglingTheLastCheckedItemChecksAll)
{
    WriteMainFormValue("Operations", "1,");
    StartProgram();
    QListWidget* list = Form().clbOperations;
    list->setFocus();
    list->setCurrentRow(1);
    // Row 1 holds the only checked item, so this key press would leave the list without a choice,
    // and code 0 is checked in its place.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(Form().IsOperationChecked(1));
    EXPECT_TRUE(Form().IsOperationChecked(0)) << "nothing may stay checked";

    list->setCurrentRow(2);
    // Unlike the case above this adds a mark: code 0 stays checked beside code 2, and so the
    // delivery filter remains enabled although deliveries themselves are not checked.
    QTest::keyClick(list, Qt::Key_Space);
    RunUntilIdle();
    EXPECT_TRUE(Form().IsOperationChecked(0));
    EXPECT_TRUE(Form().IsOperationChecked(2));
    EXPECT_TRUE(Form().cbDeliveryType->isEnabled()) << "\"Всички\" wins";

    // Enter moves on to the next control.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Form().cbDeliveryType);
}

TEST_F(MainFormTest, OnlyDeliveriesDisablesTheSaleFilter)
{
    // Checks the filters right after the start, without any toggling by the user.
    WriteMainFormValue("Operations", "1,");
    StartProgram();
    EXPECT_TRUE(Form().cbDeliveryType->isEnabled());
    EXPECT_FALSE(Form().cbSaleType->isEnabled());
    EXPECT_FALSE(Form().lblSaleType->isEnabled());
}

TEST_F(MainFormTest, DatePickersKeepThePeriodValid)
{
    StartProgram();
    const TDateTime today = Today();
    SetPeriod(10, 20);

    // A start after today becomes today, and drags the end along.
    Form().dtpStartDate->SetDateTime(today + 5);
    // The handler is called directly after setting the date, in place of a change made by hand.
    Form().dtpStartDateChange();
    EXPECT_EQ(DayNumber(Form().dtpStartDate->DateTime()), DayNumber(today));
    EXPECT_EQ(DayNumber(Form().dtpEndDate->DateTime()), DayNumber(today));

    // An end before the start moves the start to it; an end after today becomes today.
    Form().dtpEndDate->SetDateTime(EncodeDate(2026, 10, 3));
    Form().dtpEndDateChange();
    EXPECT_EQ(DayNumber(Form().dtpStartDate->DateTime()), DayNumber(EncodeDate(2026, 10, 3)));
    // Adding a number to a date adds days, so this lies forty days ahead and must be cut back to
    // today.
    Form().dtpEndDate->SetDateTime(today + 40);
    Form().dtpEndDateChange();
    EXPECT_EQ(DayNumber(Form().dtpEndDate->DateTime()), DayNumber(today));

    // Typed by the user: leaving the field runs the rule.
    SetPeriod(10, 20);
    Form().dtpEndDate->setFocus();
    // Selects the day alone, so typing "05" replaces 20 and leaves month and year. Return leaves
    // the field and applies the rule: 5 October lies before the start on the 10th, so the period
    // 10 to 20 becomes 5 to 5.
    Form().dtpEndDate->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(Form().dtpEndDate, "05");
    QTest::keyClick(Form().dtpEndDate, Qt::Key_Return);
    EXPECT_FALSE(Form().dtpEndDate->hasFocus());
    EXPECT_EQ(DayNumber(Form().dtpEndDate->DateTime()), DayNumber(EncodeDate(2026, 10, 5)));
    EXPECT_EQ(DayNumber(Form().dtpStartDate->DateTime()), DayNumber(EncodeDate(2026, 10, 5)));
}

TEST_F(MainFormTest, RememberedValuesAreReadAndWritten)
{
    WriteMainFormValue("Operations", "2,");
    WriteMainFormValue("cbDeliveryType", "1");
    WriteMainFormValue("cbSaleType", "7");
    StartProgram();
    EXPECT_EQ(Form().cbDeliveryType->KeyValue(), 1);
    EXPECT_EQ(Form().cbSaleType->KeyValue(), 0) << "keys outside 0..2 restore as 0";
    CloseProgram();

    // Has to follow CloseProgram, which stores the keys of the closing window and would replace
    // this value.
    WriteMainFormValue("cbSaleType", "-1");
    StartProgram();
    EXPECT_EQ(Form().cbSaleType->KeyValue(), 0);
    CheckOperations({1, 2});
    Form().cbDeliveryType->SetKeyValue(2);
    Form().cbSaleType->SetKeyValue(1);
    // Closing is what writes the choices, so the store can only be read after this line.
    CloseProgram();
    EXPECT_EQ(ReadMainFormValue("Operations"), "1,2,");
    EXPECT_EQ(ReadMainFormValue("cbDeliveryType"), "2");
    EXPECT_EQ(ReadMainFormValue("cbSaleType"), "1");
    EXPECT_EQ(ReadMainFormValue("Left"), "<missing>") << "the screen-centred window stores no placement";
    // The settings holder writes nothing at the end.
    EXPECT_EQ(ReadToolSetting("DeliveryPricesRoundFactor"), "<missing>");
    EXPECT_EQ(ReadToolSetting("DatabaseFolder"), s_database->Folder());
}

TEST_F(MainFormTest, UnconnectedStartDisablesTheExportControls)
{
    WriteToolSettings(m_folders->Root() + "/no-database-here", DeliveriesFile(), SalesFile());
    // With sales stored as the only operation, the sale filter must be enabled and the delivery
    // filter disabled even without a connection.
    WriteMainFormValue("Operations", "2,");
    QString startMessage;
    // Armed before the start, because the connection is tried there and the error box would
    // otherwise wait for an answer.
    WhenModalActive([&startMessage](QWidget* box) {
        startMessage = MessageBoxText(box);
        PressMessageButton(box, "OK");
    });
    StartProgram();
    // Only the first two lines are compared; what follows them is left open.
    EXPECT_EQ(startMessage.section(QLatin1Char('\n'), 0, 1),
              QString::fromUtf8("Грешка при свързване с базата данни!\nБаза данни: 127.0.0.1:") +
                  QString::fromStdString(m_folders->Root() + "/no-database-here/Medikon2.gdb"));
    EXPECT_EQ(Form().windowTitle(), QString::fromUtf8("Експорт към Кредора []"));
    EXPECT_FALSE(Form().btnExport->isEnabled());
    EXPECT_FALSE(Form().clbOperations->isEnabled());
    EXPECT_FALSE(Form().dtpStartDate->isEnabled());
    EXPECT_FALSE(Form().dtpEndDate->isEnabled());
    EXPECT_FALSE(Form().lblStartDate->isEnabled());
    EXPECT_FALSE(Form().cbDeliveryType->isEnabled()) << "the filters follow the operations";
    EXPECT_TRUE(Form().cbSaleType->isEnabled());
    EXPECT_TRUE(Form().btnSettings->isEnabled());
    EXPECT_TRUE(Form().btnInfo->isEnabled());
    EXPECT_TRUE(Form().btnCancel->isEnabled());
}

TEST_F(MainFormTest, SettingsCommandOffersToReconnect)
{
    StartProgram();
    const std::string goodFolder = s_database->Folder();
    const auto changeFolderAndConfirm = [this](const std::string& folder) {
        // This only arms the handler; the settings window opens with the later click on
        // btnSettings. The folder is captured by value because the argument may be a temporary
        // that is gone by then.
        WhenModalActive([this, folder](QWidget*) {
            TSettingsFrm& settings = Form().Settings();
            settings.edDBFolder->setFocus();
            settings.edDBFolder->selectAll();
            QTest::keyClicks(settings.edDBFolder, QString::fromStdString(folder));
            QTest::mouseClick(settings.btnOK, Qt::LeftButton);
        });
    };

    // Declining the question keeps the connection.
    QString question;
    changeFolderAndConfirm(m_folders->Root() + "/elsewhere");
    // The zero timer fires on the next turn of an event loop, so the handler for the question is
    // armed after the one for the settings window. It waits for a message box, which keeps it from
    // taking the settings window for the question.
    QTimer::singleShot(0, [&question] {
        WhenMessageBoxActive([&question](QWidget* box) {
            question = MessageBoxText(box);
            PressMessageButton(box, "No");
        });
    });
    QTest::mouseClick(Form().btnSettings, Qt::LeftButton);
    EXPECT_EQ(question.toStdString(),
              "Желаете ли да пренасочите пътя до базата данни \"127.0.0.1:" + m_folders->Root() + "/elsewhere\"?");
    EXPECT_TRUE(m_dataModule->Connected());

    // Accepting a location without a database: the error, empty brackets, disabled controls.
    QString error;
    bool waitShownDuringError = false;
    changeFolderAndConfirm(m_folders->Root() + "/elsewhere2");
    QTimer::singleShot(0, [&] {
        WhenMessageBoxActive([&](QWidget* box) {
            // The error box opens as a result of "Yes", so its handler must be in place before
            // that button is pressed.
            WhenMessageBoxActive([&](QWidget* errorBox) {
                error = MessageBoxText(errorBox);
                waitShownDuringError = Form().WaitForm().isVisible();
                PressMessageButton(errorBox, "OK");
            });
            PressMessageButton(box, "Yes");
        });
    });
    QTest::mouseClick(Form().btnSettings, Qt::LeftButton);
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("Грешка при свързване с базата данни!\nБаза данни: 127.0.0.1:") +
                                 QString::fromStdString(m_folders->Root() + "/elsewhere2/Medikon2.gdb\n")))
        << error.toStdString();
    EXPECT_FALSE(waitShownDuringError) << "the wait window is gone before the error";
    EXPECT_FALSE(Form().WaitForm().isVisible());
    // After the failed connection the wait window holds the text for an export, ready for the next
    // run.
    EXPECT_EQ(Form().WaitForm().MessageText(), QString::fromUtf8("Моля, изчакайте експорта на данните!"));
    EXPECT_FALSE(m_dataModule->Connected());
    EXPECT_EQ(Form().windowTitle(), QString::fromUtf8("Експорт към Кредора []"));
    EXPECT_FALSE(Form().btnExport->isEnabled());

    // Back to the database: connected again, the location recorded.
    changeFolderAndConfirm(goodFolder);
    // The good folder is typed in full again, since the declined and failed attempts leave other
    // text in the field.
    QTimer::singleShot(0, [] { WhenMessageBoxActive([](QWidget* box) { PressMessageButton(box, "Yes"); }); });
    QTest::mouseClick(Form().btnSettings, Qt::LeftButton);
    EXPECT_TRUE(m_dataModule->Connected());
    EXPECT_EQ(m_dataModule->ConnectedFolder(), goodFolder);
    EXPECT_TRUE(Form().btnExport->isEnabled());
    EXPECT_TRUE(Form().windowTitle().endsWith(QStringLiteral("/Medikon2.gdb]")));
}

// Потвърди asks whether to move to another database only when the location leads to another
// one than before; the other settings of the edit are kept either way.
TEST_F(MainFormTest, TheSettingsCommandAsksOnlyWhenTheLocationChanged)
{
    StartProgram();
    const QString folder = QString::fromStdString(s_database->Folder());
    // Ctrl+A makes the typed text replace the old one, and Tab leaves the field the way a user
    // would, so that whatever happens on leaving it has happened before the confirmation.
    const auto retype = [](TZelEdit* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    };
    struct TCase {
        const char* Name;
        std::function<void(TSettingsFrm&)> Edit;
        bool Asked;
    };
    const std::vector<TCase> cases = {
        {"confirmed as shown", [](TSettingsFrm&) {}, false},
        {"the folder typed again", [&](TSettingsFrm& s) { retype(s.edDBFolder, folder); }, false},
        {"the folder changed and changed back",
         [&](TSettingsFrm& s) {
             retype(s.edDBFolder, folder + QStringLiteral("/elsewhere"));
             retype(s.edDBFolder, folder);
         },
         false},
        {"the folder with a trailing delimiter", [&](TSettingsFrm& s) { retype(s.edDBFolder, folder + "/"); }, false},
        {"this computer by another name", [&](TSettingsFrm& s) { retype(s.edDBHost, QStringLiteral("localhost")); }, false},
        {"another folder", [&](TSettingsFrm& s) { retype(s.edDBFolder, folder + QStringLiteral("/elsewhere")); }, true},
    };
    int factor = 2;
    std::string stored = ReadToolSetting("DeliveryPricesRoundFactor");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Runs through 3, 4, 5, 2, 3, 4 for the six cases, so each case enters a value unlike the
        // one before and a kept edit can be told from an old one.
        factor = factor == 5 ? 2 : factor + 1;
        WhenModalActive([&](QWidget*) {
            TSettingsFrm& settings = Form().Settings();
            c.Edit(settings);
            retype(settings.edDeliveryPricesRoundFactor, QString::number(factor));
            QTest::mouseClick(settings.btnOK, Qt::LeftButton);
        });
        QStringList questions;
        QTimer watch;
        watch.setInterval(5);
        // Whether a question opens is the very thing under test, so a timer looks for it and
        // counts, where a handler would expect a box. The start of the text tells the question
        // from the settings window, which is modal as well.
        QObject::connect(&watch, &QTimer::timeout, [&questions] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && MessageBoxText(modal).startsWith(QString::fromUtf8("Желаете ли"))) {
                questions << MessageBoxText(modal);
                PressMessageButton(modal, "No");
            }
        });
        watch.start();
        QTest::mouseClick(Form().btnSettings, Qt::LeftButton);
        // The click returns only after the settings window and a possible question are closed, so
        // no question can be missed by stopping here.
        watch.stop();
        EXPECT_EQ(questions.size(), c.Asked ? 1 : 0) << questions.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(m_dataModule->Connected());
        EXPECT_EQ(m_dataModule->ConnectedFolder(), s_database->Folder());
        // "No" to the question leaves the store as it was; without a question the edit is kept.
        if (!c.Asked)
            stored = std::to_string(factor);
        // The fifth case keeps 3; the last one enters 4 but is declined, so 3 must still be
        // stored.
        EXPECT_EQ(ReadToolSetting("DeliveryPricesRoundFactor"), stored);
    }
}

TEST_F(MainFormTest, ProgressShowsGaugeAndCounts)
{
    StartProgram();
    struct Case {
        int record, count, gauge;
        const char *recordText, *countText;
    };
    // The gauge is the percentage rounded with halves going to the even number: 3 of 8 is 37.5 and
    // gives 38, while 1 of 8 is 12.5 and gives 12, and 5 of 8 is 62.5 and gives 62. A count of 0
    // gives 0 without a division, and -1 stands for no records.
    const Case cases[] = {
        {3, 8, 38, "3", "8"},   {1, 8, 12, "1", "8"},   {5, 8, 62, "5", "8"},   {8, 8, 100, "8", "8"},
        {0, 0, 0, "0", "0"},    {-1, -1, 0, "Няма записи!", "Няма записи!"},   {1, 3, 33, "1", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Form().ShowExportProgress(std::string("step ") + std::to_string(c.record) + "/" + std::to_string(c.count),
                                  c.record, c.count);
        EXPECT_EQ(Gauge(), c.gauge);
        EXPECT_EQ(PanelText(2), QString::fromUtf8(c.recordText));
        EXPECT_EQ(PanelText(4), QString::fromUtf8(c.countText));
    }
    // The wait window takes the text only while it is shown.
    Form().WaitForm().show();
    Form().ShowExportProgress("Обработване на доставките", 1, 2);
    EXPECT_EQ(Form().WaitForm().MessageText(), QString::fromUtf8("Обработване на доставките"));
    // An empty text leaves the former message in place, so the window does not go blank when the
    // figures are reset.
    Form().ShowExportProgress("", -1, -1);
    EXPECT_EQ(Form().WaitForm().MessageText(), QString::fromUtf8("Обработване на доставките"));
    Form().WaitForm().hide();
}

TEST_F(MainFormTest, InformationCommandShowsTheWindowAndFreesIt)
{
    StartProgram();
    QString caption;
    // The information window is modal and would hold the click below, so Escape closes it from
    // inside the handler.
    WhenModalActive([&caption](QWidget* window) {
        caption = window->windowTitle();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    QTest::mouseClick(Form().btnInfo, Qt::LeftButton);
    EXPECT_EQ(caption, QString::fromUtf8("Информация за работата на приложението"));
    // Deferred deletions are not carried out by ordinary event processing outside the main loop,
    // so they are forced here before looking for a remaining window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Form().findChildren<QDialog*>(QStringLiteral("frmInformation")).size(), 0);
}

TEST_F(MainFormTest, FormatSettingsHoldForTheWindowsLife)
{
    // setlocale answers null when the locale is not installed; the test then runs with "C" before
    // and after, which shows less but does not fail.
    const std::string before = std::setlocale(LC_NUMERIC, "C.UTF-8") ? "C.UTF-8" : "C";
    StartProgram();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(std::localeconv()->decimal_point, std::string("."));
    // The window remembers the numeric locale it found, switches to "C" with a decimal point, and
    // puts the old one back when it is destroyed.
    EXPECT_EQ(Form().SavedFormatSettings().NumericLocale, before);
    CloseProgram();
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
    // The locale belongs to the whole process, so it is set back for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
}

TEST_F(MainFormTest, BlockedWindowIgnoresInputButKeepsDrawing)
{
    StartProgram();
    Form().SetInputEnabled(false);
    // Three ways of input are tried while the window is blocked: a click that would close it, a
    // key that could change the check marks, and a direct call of close(). The window must stay
    // visible with its choice unchanged.
    QTest::mouseClick(Form().btnCancel, Qt::LeftButton);
    QTest::keyClick(Form().clbOperations, Qt::Key_Space);
    Form().close();
    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(Form().IsOperationChecked(0));
    EXPECT_TRUE(Form().sbMain->isEnabled());
    // Progress must still reach the panels, because this is the state the window is in while an
    // export runs.
    Form().ShowExportProgress("step", 2, 4);
    EXPECT_EQ(PanelText(2), QString("2"));

    Form().SetInputEnabled(true);
    // The same click that had no effect before now closes the window, so it was the blocking that
    // stopped it.
    QTest::mouseClick(Form().btnCancel, Qt::LeftButton);
    EXPECT_FALSE(Form().isVisible());
}

} // namespace
