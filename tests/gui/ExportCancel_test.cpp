// The wait window's cancel button during an export of the window program (real widgets over
// the real server): a click on it, Esc in the wait window or Esc in the main window ends the
// run in order. The earlier files stay as they were, no box opens, the status bar says the
// export was cancelled, and the main window takes the next export.
#include "AppTestSupport.h"
#include "gui/AppConst.h"
#include "gui/CheckListBox.h"
#include "gui/ApplicationErrorBox.h"
#include "gui/GuiDataModule.h"
#include "gui/MainForm.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelObjCtrls.h"
#include "components/ZelObjectDateTimePicker.h"
#include "components/ZelStatusBar.h"
#include "export/ExportMessages.h"
#include "export/ExportProcessor.h"
#include "export/ExportStrings.h"
#include "platform/DateTime.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

// Short texts with their own wording, so a comparison of bytes tells at once whether an export has
// touched the file.
const char* const kOldDeliveries = "old deliveries\r\n";
const char* const kOldSales = "old sales\r\n";

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Records and closes every modal box that opens while it lives.
class TBoxRecorder {
public:
    // The timer fires inside the export's own event processing and inside a box's modal loop, so a
    // box is closed while the click that started the export is still running. Without this an
    // unexpected box would block the test.
    TBoxRecorder()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                // The text is read before the box is closed and its contents may go.
                Texts << MessageBoxText(modal);
                modal->close();
            }
        });
        m_timer.start();
    }
    QStringList Texts;

private:
    // Declared last and so destroyed first: no tick can reach the recorder once its list is gone.
    QTimer m_timer;
};

// Runs `action` once, from the message pump of the running export, at the first moment that
// `ready` holds; a run that never gets there is told after a generous deadline.
class TDuringExport {
public:
    TDuringExport(std::function<bool()> ready, std::function<void()> action)
        : m_ready(std::move(ready)), m_action(std::move(action)),
          m_giveUp(std::chrono::steady_clock::now() + std::chrono::seconds(120))
    {
        // An interval of 0 makes the timer fire whenever the event loop has handled its events, so
        // the condition is tried as often as the export lets events through.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_ready()) {
                // Stopped and marked before the action runs, because the action can process events
                // itself, and another tick would then run it a second time.
                m_timer.stop();
                Done = true;
                m_action();
            } else if (std::chrono::steady_clock::now() > m_giveUp) {
                // Giving up only ends the polling. Done stays false, and the caller reports that
                // as a press that never happened.
                m_timer.stop();
            }
        });
        m_timer.start();
    }
    bool Done = false;

private:
    std::function<bool()> m_ready;
    std::function<void()> m_action;
    std::chrono::steady_clock::time_point m_giveUp;
    QTimer m_timer;
};

// Where a test puts the pictures of the windows it shows, when KREDORA_SCREENSHOT_DIR names a
// folder; nothing otherwise.
void SaveScreenshot(QWidget& window, const char* name)
{
    const char* folder = std::getenv("KREDORA_SCREENSHOT_DIR");
    if (!folder || !*folder)
        return;
    // Created here because saving a picture into a missing folder would fail without a word.
    std::filesystem::create_directories(folder);
    window.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// A set, because a directory is listed in no fixed order and the tests compare the names as a
// whole.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The database is filled once for the whole suite, since the exports only need to read it.
// Folders, settings, data module and main window are new for each test, so no file or status text
// carries over.
class ExportCancel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_database = TestDatabase::Create();
        std::ifstream script(std::string(KREDORA_DB_DIR) + "/generate.sql", std::ios::binary);
        std::ostringstream text;
        text << script.rdbuf();
        // The script is run first, ahead of the call of the generating procedure.
        s_database->Execute(text.str());
        s_database->Execute("EXECUTE PROCEDURE SP_GENERATE_DATA(8000, 2000, 2025);");
    }
    static void TearDownTestSuite() { s_database.reset(); }

    void SetUp() override
    {
        QApplication::setApplicationName(Utf8(AppConst::ApplicationTitle));
        InstallApplicationErrorBox();
        // The order matters: the folders give the registry store its place, the settings are
        // written into it, and only then are the data module and the main window created.
        m_folders = std::make_unique<TTestFolders>();
        WriteToolSettings(s_database->Folder(), DeliveriesFile(), SalesFile());
        m_dataModule = std::make_unique<TGuiDataModule>();
        m_mainForm = std::make_unique<TMainFrm>();
        m_mainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_mainForm.get()));
        // Updates left over from showing the window are done before the dates are set.
        RunUntilIdle();
        // The same period as in ReferenceDeliveries; if one changes, the other must too, or the
        // files will differ.
        m_mainForm->dtpStartDate->SetDateTime(EncodeDate(2025, 1, 1));
        m_mainForm->dtpEndDate->SetDateTime(EncodeDate(2025, 12, 31));
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp: the window goes before the data module, and the
        // folder with the settings goes last.
        m_mainForm.reset();
        m_dataModule.reset();
        m_folders.reset();
    }

    TMainFrm& Form() { return *m_mainForm; }
    TZelExecWaitForm& WaitForm() { return Form().WaitForm(); }
    std::string DeliveriesFile() const { return m_folders->Out() + "/Import_Deliveries.txt"; }
    std::string SalesFile() const { return m_folders->Out() + "/Import_Sales.txt"; }
    QString PanelText(int index) { return Form().sbMain->Panels()[index].Text(); }

    void WriteEarlierFiles()
    {
        // Binary, so the line ends are written as they stand. Each stream is a temporary and has
        // closed its file by the end of its statement.
        std::ofstream(DeliveriesFile(), std::ios::binary) << kOldDeliveries;
        std::ofstream(SalesFile(), std::ios::binary) << kOldSales;
    }

    // The step's lines are being written: its text on the wait window, a record on the bar.
    std::function<bool()> Writing(const char* processingText)
    {
        return [this, processingText] {
            bool counted = false;
            // A panel text that is no number leaves counted false, and a 0 does not pass either,
            // so the moment begins with the first record counted. Checking the wait window's text
            // as well keeps one step from being taken for the other.
            const int record = PanelText(2).toInt(&counted);
            return WaitForm().isVisible() && WaitForm().MessageText() == Utf8(processingText) && counted &&
                   record > 0;
        };
    }

    // Exports; `press` runs once `ready` holds. Answers what the wait window showed then.
    struct TSeen {
        // False when the export ended before the moment came; the button fields then keep their
        // defaults and say nothing.
        bool Pressed = false;
        bool CancelShown = false;
        QString CancelCaption;
        QStringList Boxes;
    };
    // The click on the export button returns only when the export is over, so the press has to
    // come from a timer that fires while the export processes events. Recorder and timer are both
    // set up before that click and live until after it.
    TSeen ExportAndPress(const std::function<bool()>& ready, const std::function<void()>& press)
    {
        TSeen seen;
        TBoxRecorder boxes;
        TDuringExport during(ready, [this, &seen, press] {
            // The window is examined and pictured before the press, because the cancel takes the
            // button away again. Both the setting and the button's real visibility must hold.
            seen.CancelShown = WaitForm().ShowCancel() && WaitForm().btnCancel()->isVisible();
            seen.CancelCaption = WaitForm().btnCancel()->text();
            SaveScreenshot(WaitForm(), "wait-window-with-cancel");
            press();
        });
        QTest::mouseClick(Form().btnExport, Qt::LeftButton);
        seen.Pressed = during.Done;
        seen.Boxes = boxes.Texts;
        return seen;
    }

    // What an export of the whole year writes without the window.
    std::string ReferenceDeliveries()
    {
        // Beside the output folder and not in it, so that it does not appear among the names
        // FilesIn returns for that folder.
        const std::string deliveries = m_folders->Root() + "/reference-d.txt";
        TExportProcessor processor(nullptr, deliveries, std::string());
        processor.StartDate = EncodeDate(2025, 1, 1);
        processor.EndDate = EncodeDate(2025, 12, 31);
        TExportResult result;
        processor.Execute(TExportOperations{1}, result);
        return ReadFileBytes(deliveries);
    }

    // The window is usable after the cancel: the next export runs to its success message.
    void ExpectNextExportSucceeds()
    {
        QString text;
        // Set up before the click, because the success message opens, and has to be answered,
        // before the click returns.
        WhenMessageBoxActive([&text](QWidget* box) {
            text = MessageBoxText(box);
            PressMessageButton(box, "OK");
        });
        QTest::mouseClick(Form().btnExport, Qt::LeftButton);
        // The summary's count is checked against the file itself, by its line feeds: "a\r\nb\r\n"
        // counts as 2.
        const auto lineEnds = [](const std::string& path) {
            const std::string bytes = ReadFileBytes(path);
            return static_cast<long long>(std::count(bytes.begin(), bytes.end(), '\n'));
        };
        EXPECT_EQ(text, AsShown(BuildExportSummaryMessage({true, true}, Form().dtpStartDate->DateTime(),
                                                          Form().dtpEndDate->DateTime(),
                                                          {DeliveriesFile(), lineEnds(DeliveriesFile())},
                                                          {SalesFile(), lineEnds(SalesFile())})));
        EXPECT_EQ(ReadFileBytes(DeliveriesFile()), ReferenceDeliveries());
        // There is no reference for the sales, so this only shows that the earlier content was
        // replaced.
        EXPECT_NE(ReadFileBytes(SalesFile()), kOldSales);
        EXPECT_EQ(PanelText(0), QString()) << "the next export clears the cancelled text";
    }

    void ExpectCancelledInOrder(const TSeen& seen)
    {
        // Checked first, since a press that never came explains the failures after it. All checks
        // are EXPECTs, so one run reports every part of the window that was not put back.
        EXPECT_TRUE(seen.Pressed) << "the export ended before the moment of the press";
        EXPECT_TRUE(seen.CancelShown) << "the wait window showed no cancel button during the export";
        EXPECT_EQ(seen.CancelCaption, Utf8(AppConst::CancelExportCaption));
        EXPECT_TRUE(seen.Boxes.isEmpty()) << seen.Boxes.join(" | ").toStdString();
        EXPECT_FALSE(WaitForm().isVisible());
        EXPECT_FALSE(WaitForm().ShowCancel()) << "the cancel part is the export's only";
        EXPECT_TRUE(Form().InputEnabled());
        EXPECT_EQ(PanelText(0), Utf8(AppConst::ExportCancelledStatus));
        // The gauge and both record panels must be back in their resting state, not left where the
        // cancel caught them.
        EXPECT_EQ(Form().sbMain->Panels()[0].GaugeAttrs().Position(), 0);
        EXPECT_EQ(PanelText(2), Utf8(AppConst::NoRecords));
        EXPECT_EQ(PanelText(4), Utf8(AppConst::NoRecords));
    }

    static std::unique_ptr<TestDatabase> s_database;
    std::unique_ptr<TTestFolders> m_folders;
    std::unique_ptr<TGuiDataModule> m_dataModule;
    std::unique_ptr<TMainFrm> m_mainForm;
};

std::unique_ptr<TestDatabase> ExportCancel::s_database;

struct TPress {
    const char* Name;
    // Takes the main window as a parameter: the list is built once and outlives a single test,
    // while each test has a new window.
    std::function<void(TMainFrm&)> Press;
};

const std::vector<TPress>& Presses()
{
    static const std::vector<TPress> presses = {
        {"a click on the cancel button",
         [](TMainFrm& form) { QTest::mouseClick(form.WaitForm().btnCancel(), Qt::LeftButton); }},
        {"Esc in the wait window", [](TMainFrm& form) { QTest::keyClick(&form.WaitForm(), Qt::Key_Escape); }},
        {"Esc in the main window", [](TMainFrm& form) { QTest::keyClick(form.clbOperations, Qt::Key_Escape); }},
    };
    return presses;
}

TEST_F(ExportCancel, InTheDeliveriesStepBothEarlierFilesStay)
{
    // The three ways run one after another on the same main window, so the second and third passes
    // also show that it takes an export after a cancel. The earlier files are written anew each
    // time, so a pass does not lean on the one before.
    for (const TPress& press : Presses()) {
        SCOPED_TRACE(press.Name);
        WriteEarlierFiles();
        const TSeen seen =
            ExportAndPress(Writing(ExportStrings::Deliveries.Processing), [this, &press] { press.Press(Form()); });
        ExpectCancelledInOrder(seen);
        EXPECT_EQ(ReadFileBytes(DeliveriesFile()), kOldDeliveries);
        EXPECT_EQ(ReadFileBytes(SalesFile()), kOldSales);
        // The whole folder is compared, so a partly written file under another name would be found
        // too.
        EXPECT_EQ(FilesIn(m_folders->Out()), (std::set<std::string>{"Import_Deliveries.txt", "Import_Sales.txt"}))
            << "nothing left beside them";
    }
    SaveScreenshot(Form(), "main-window-after-cancel");
    ExpectNextExportSucceeds();
}

// The deliveries are finished when the sales step begins. A cancel from then on does not take them
// back: the new deliveries file stays, next to the old sales file.
TEST_F(ExportCancel, InTheSalesStepTheDeliveriesAreInPlaceAndTheSalesFileStays)
{
    WriteEarlierFiles();
    const TSeen seen = ExportAndPress(Writing(ExportStrings::Sales.Processing),
                                      [this] { QTest::mouseClick(WaitForm().btnCancel(), Qt::LeftButton); });
    ExpectCancelledInOrder(seen);
    EXPECT_EQ(ReadFileBytes(DeliveriesFile()), ReferenceDeliveries()) << "its side was complete";
    EXPECT_EQ(ReadFileBytes(SalesFile()), kOldSales);
    ExpectNextExportSucceeds();
}

// No earlier files are written here, so the output folder starts empty and must still be empty
// after the cancel.
TEST_F(ExportCancel, FilesThatDidNotExistAreNotCreated)
{
    const TSeen seen = ExportAndPress(Writing(ExportStrings::Deliveries.Processing),
                                      [this] { QTest::keyClick(&WaitForm(), Qt::Key_Escape); });
    ExpectCancelledInOrder(seen);
    EXPECT_TRUE(FilesIn(m_folders->Out()).empty());
}

// Only the export offers the cancel button: the reconnect of the settings command shows the
// wait window without it, and a finished export leaves no cancelled text.
TEST_F(ExportCancel, AFinishedExportSaysNothingOfACancel)
{
    // Runs a full export with no cancel before it; its last check is that the first panel is
    // empty.
    ExpectNextExportSucceeds();
    EXPECT_FALSE(WaitForm().ShowCancel());
    // Back at the height for a message alone, with no room left for the button.
    EXPECT_EQ(WaitForm().height(), TZelExecWaitForm::MessageHeight);
}

} // namespace
