// The window program as an operator meets it: what Cancel leaves in the store, dates as typed,
// the login box, messages that say where and why, Qt's own texts in Bulgarian.
#include "AppTestSupport.h"
#include "SilentServer.h"
#include "components/MessageController.h"
#include "components/ZelEdit.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelMisc.h"
#include "components/ZelObjCtrls.h"
#include "components/ZelObjectComboBox.h"
#include "components/ZelObjectDateTimePicker.h"
#include "components/ZelStatusBar.h"
#include "components/ZelStatusBarGrip.h"
#include "components/ZelStatusBarPanels.h"
#include "gui/AppInformationDlg.h"
#include "gui/CheckListBox.h"
#include "gui/ApplicationErrorBox.h"
#include "gui/ConnectErrorText.h"
#include "gui/GuiDataModule.h"
#include "gui/LoginDlg.h"
#include "gui/MainForm.h"
#include "gui/QtTranslations.h"
#include "gui/RememberedCredentials.h"
#include "gui/SettingsDlg.h"
#include "platform/DateTime.h"
#include "platform/RegIniFile.h"
#include "platform/Registry.h"
#include "platform/RegistryFolder.h"
#include "settings/SettingsKeys.h"

#include <ibase.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// Stored or typed where the server has to refuse the login. The text is unusual enough that
// searching a message for it shows whether the password leaked.
const char* const kWrongPassword = "not-the-password-7Q";

// The files of the registry store as bytes; "<none>" for one that does not exist.
struct TStoreBytes {
    std::string Machine;
    std::string User;
    // Compares Machine and then User byte for byte, so rewriting a file with the same settings in
    // another order also counts as a change.
    bool operator==(const TStoreBytes&) const = default;
};

std::string BytesOrNone(const std::string& path)
{
    // The marker keeps a missing file apart from an empty one: a store file that a test causes to
    // be created, even empty, makes the comparison fail.
    return FileExists(path) ? ReadFileBytes(path) : std::string("<none>");
}

TStoreBytes StoreBytes()
{
    // Reads both files at the moment of the call. Tests take one copy before the action and
    // compare it with a second one afterwards.
    return {BytesOrNone(RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE)),
            BytesOrNone(RegistryRootFileName(TRootKey::HKEY_CURRENT_USER))};
}

void WriteToolValue(const char* name, const std::string& value)
{
    // Tests call this after WriteGoodSettings to replace or add one value, for example a wrong
    // password or another host. In the other order the good settings could overwrite it.
    TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey);
    registry.WriteString("", name, value);
}

// The pharmacy system's own location, which the start-up tries first.
void WritePharmacyLocation(const std::string& host, const std::string& folder)
{
    // This is a different key from ExportKredoraOptionsKey, so a test can give the two locations
    // separately, or this one alone.
    TRegIniFile registry(TRootKey::HKEY_LOCAL_MACHINE, "Software\\Orvanta\\Medikon2\\Options");
    registry.WriteString("", "DatabaseHostName", host);
    registry.WriteString("", "DatabaseFolder", folder);
}

// Without a session bus no secret store is asked: the remembered login goes to the store's file.
class TNoSessionBus {
public:
    TNoSessionBus()
    {
        // Both variables have to go: without an explicit bus address, D-Bus clients can still find
        // the bus through its socket in the runtime folder.
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
            const char* value = std::getenv(name);
            // The value is copied into a std::string before unsetenv, because the pointer from
            // getenv need not stay valid after the environment changes. An empty optional means
            // the variable was not set, which differs from being set to an empty text.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~TNoSessionBus()
    {
        // A variable that was not set before needs no work here, since the constructor already
        // left it unset. The others get their old value back, so later tests see the environment
        // they would have seen without this object.
        for (const auto& [name, value] : m_saved)
            if (value)
                ::setenv(name, value->c_str(), 1);
    }

private:
    // The names are string literals, so keeping bare pointers to them is enough; the values need
    // their own copies.
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// Sets an environment variable for as long as the object lives. The destructor unsets it and does
// not bring back an earlier value. The object must outlive the program start that is to read the
// variable.
class TEnvironmentValue {
public:
    TEnvironmentValue(const char* name, const std::string& value) : m_name(name)
    {
        ::setenv(name, value.c_str(), 1);
    }
    ~TEnvironmentValue() { ::unsetenv(m_name); }

private:
    // The pointer is kept, not the text, so the name has to outlive the object. The callers pass
    // string literals.
    const char* m_name;
};

// Runs the real data module and main window against one database shared by the whole suite, with
// new folders for each test. A test writes the store first, then starts the program, and queues
// its answers to modal boxes before the call that opens them.
class OperatorTest : public ::testing::Test {
protected:
    // Created once for the suite, not per test, so a test must leave the database usable for those
    // that follow.
    static void SetUpTestSuite() { s_database = TestDatabase::Create(true); }
    static void TearDownTestSuite() { s_database.reset(); }

    void SetUp() override
    {
        QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
        InstallApplicationErrorBox();
        // New folders for each test, so that settings written by one test are not found by the
        // next.
        m_folders = std::make_unique<TTestFolders>();
    }

    void TearDown() override
    {
        // The program goes before its folders, because closing it still writes the main window's
        // choices to the store. This also covers a test that an ASSERT ended early with the window
        // open.
        CloseProgram();
        m_folders.reset();
    }

    // Names the shared database and two export files in this test's own output folder, a
    // combination with which the start connects and the settings window accepts both names.
    void WriteGoodSettings() { WriteToolSettings(s_database->Folder(), DeliveriesFile(), SalesFile()); }

    // Builds the data module first and the window second, then lets pending events run, so that
    // the tests can ask for Connected() straight afterwards. Call CloseProgram before a second
    // start: the assignments build the new object before they destroy the old one, so two programs
    // would overlap.
    void StartProgram()
    {
        m_dataModule = std::make_unique<TGuiDataModule>();
        m_mainForm = std::make_unique<TMainFrm>();
        m_mainForm->show();
        // A failed ASSERT here returns from StartProgram only; the calling test goes on to its
        // next line.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_mainForm.get()));
        RunUntilIdle();
    }

    // Starts the program; the first box it shows is recorded and closed with OK.
    QString StartProgramAnsweringTheBox()
    {
        // Stays empty when no box appears, so a test that expects a message then fails on its
        // text.
        QString text;
        WhenMessageBoxActive([&text](QWidget* box) {
            text = MessageBoxText(box);
            PressMessageButton(box, "OK");
        });
        // The answer has to be queued before this call, because a modal box keeps the start from
        // returning until somebody closes it.
        StartProgram();
        return text;
    }

    // Destroys the window before the data module, the reverse of the start. Resetting an empty
    // pointer does nothing, so TearDown may call this again after a test has closed the program
    // itself.
    void CloseProgram()
    {
        m_mainForm.reset();
        m_dataModule.reset();
    }

    // Valid only between StartProgram and CloseProgram; outside that span the pointer is empty.
    TMainFrm& Form() { return *m_mainForm; }
    TSettingsFrm& Settings() { return Form().Settings(); }

    // Opens the settings window; `actions` runs on it while it is shown.
    void WithSettingsWindow(std::function<void(TSettingsFrm&)> actions)
    {
        // The handler is queued before the click, since the click does not return until the modal
        // window is closed. For the same reason `actions` has to end in something that closes the
        // window, such as a click on btnCancel or an accepted btnOK; otherwise the test stays in
        // the window's event loop.
        WhenModalActive([this, actions](QWidget*) { actions(Settings()); });
        QTest::mouseClick(Form().btnSettings, Qt::LeftButton);
    }

    static void TypeInto(QWidget* edit, const QString& text)
    {
        edit->setFocus();
        // Selecting the old text makes the first key replace it; otherwise the new text would be
        // inserted into the old one. A widget that is not a line edit gets the keys without any
        // selection.
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            line->selectAll();
        QTest::keyClicks(edit, text);
    }

    std::string DeliveriesFile() const { return m_folders->Out() + "/Import_Deliveries.txt"; }
    std::string SalesFile() const { return m_folders->Out() + "/Import_Sales.txt"; }

    static std::unique_ptr<TestDatabase> s_database;
    // Members are destroyed in reverse order, so the window goes first, then the data module, then
    // the folders, the same order that TearDown uses.
    std::unique_ptr<TTestFolders> m_folders;
    std::unique_ptr<TGuiDataModule> m_dataModule;
    std::unique_ptr<TMainFrm> m_mainForm;
};

std::unique_ptr<TestDatabase> OperatorTest::s_database;

// ---- Only Потвърди writes settings ------------------------------------------------------------

TEST_F(OperatorTest, ClosingTheSettingsWindowWithoutConfirmingWritesNothingAndUndoesTheEdit)
{
    // Every way out of the window that is not Потвърди.
    const std::vector<std::pair<const char*, std::function<void(TSettingsFrm&)>>> waysOut = {
        {"Откажи", [](TSettingsFrm& settings) { QTest::mouseClick(settings.btnCancel, Qt::LeftButton); }},
        {"Esc", [](TSettingsFrm& settings) { QTest::keyClick(settings.edSales, Qt::Key_Escape); }},
        {"title bar", [](TSettingsFrm& settings) { settings.close(); }},
    };
    WriteGoodSettings();
    StartProgram();
    // Taken after the start, because the start itself may touch the store by creating the empty
    // settings key. From here on the bytes must not change.
    const TStoreBytes before = StoreBytes();
    for (const auto& [name, leave] : waysOut) {
        SCOPED_TRACE(name);
        // The two names take different paths through the window: this one ends in .txt in an
        // existing folder and is accepted, the other lies in a missing folder and is refused.
        // Cancelling has to undo both.
        const std::string typed = m_folders->Out() + "/typed.txt";
        const std::string refused = m_folders->Root() + "/no-such-folder/refused.txt";
        // The init capture gives the lambda its own copy of `leave`; not every compiler lets a
        // default capture take a structured binding.
        WithSettingsWindow([&, leave = leave](TSettingsFrm& settings) {
            TypeInto(settings.edSales, QString::fromStdString(typed));
            TypeInto(settings.edDeliveries, QString::fromStdString(refused));
            // Tab leaves the field, so the window handles the refused name before the way out is
            // tried.
            QTest::keyClick(settings.edDeliveries, Qt::Key_Tab);
            TypeInto(settings.edDBFolder, QStringLiteral("/elsewhere"));
            QTest::keyClick(settings.edDBFolder, Qt::Key_Tab);
            // Shows that the typed name really reached the settings holder. Without this, the
            // checks after the window would also pass if typing had no effect at all.
            ASSERT_EQ(settings.SalesExportFileName, typed) << "the edit took the value";
            leave(settings);
        });
        EXPECT_FALSE(Settings().isVisible());
        // The holder in memory is checked as well as the store: an export reads the name from
        // memory, so a cancelled name left there would be used even though the file is unchanged.
        EXPECT_EQ(Settings().SalesExportFileName, SalesFile()) << "the export would use the cancelled name";
        EXPECT_EQ(Settings().DeliveriesExportFileName, DeliveriesFile());
        EXPECT_EQ(Settings().DatabaseFolder, s_database->Folder());
        EXPECT_EQ(Form().GetExportFileName(1), SalesFile());
        // Comparing inside EXPECT_TRUE keeps a failure from printing the raw contents of the
        // structure.
        EXPECT_TRUE(StoreBytes() == before) << "the store changed";
    }
    // The program is closed before the last reads because the close writes to the store too, and
    // must not bring the cancelled values back.
    CloseProgram();
    EXPECT_EQ(ReadToolSetting("SalesExportFileName"), SalesFile());
    EXPECT_EQ(ReadToolSetting("DeliveriesExportFileName"), DeliveriesFile());
    // The good settings do not contain this value, so finding it would mean that the whole
    // settings holder had been written out at the end.
    EXPECT_EQ(ReadToolSetting("DeliveryPricesRoundFactor"), "<missing>") << "the end of the program wrote the holder";
}

TEST_F(OperatorTest, APlainStartAndCloseWritesNoMachineSettings)
{
    // No store at all: the start says that no location is set, the close stores only the
    // main window's own choices (loading the settings creates their empty key).
    StartProgramAnsweringTheBox();
    // Closed first, so that the checks below cover what the start wrote and what the close wrote.
    CloseProgram();
    for (const char* name : {"DatabaseHostName", "DatabaseFolder", "DeliveriesExportFileName", "SalesExportFileName",
                             "AllowMultipleInstance", "DeliveryPricesRoundFactor", "IncludeVAT"})
        EXPECT_EQ(ReadToolSetting(name), "<missing>") << name;
    // Shows that the close did save something. Without it, the missing values above could also
    // mean that the store was never written.
    EXPECT_EQ(ReadMainFormValue("Operations"), "0,");

    // A value of the wrong type, shown as its default, stays as it was.
    {
        // The inner block ends the registry object before the file's bytes are read below.
        TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(ExportKredoraOptionsKey, true));
        // A host name is text, so storing a number under its name makes reading it fail. The
        // program falls back to the default and must not write that default over the number.
        registry.WriteInteger("DatabaseHostName", 1);
    }
    const std::string machine = ReadFileBytes(RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE));
    // The value's error, then the connect error.
    WhenModalActive([](QWidget* box) {
        box->close();
        // The second handler is queued only after the first box has been closed, so that it waits
        // for the connect error and does not catch the first box again.
        WhenModalActive([](QWidget* next) { next->close(); });
    });
    StartProgram();
    RunUntilIdle();
    CloseProgram();
    // Only the machine file is compared, because the close may store the main window's choices
    // elsewhere.
    EXPECT_EQ(ReadFileBytes(RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE)), machine);
}

TEST_F(OperatorTest, DecliningTheMoveToANewLocationWritesNothing)
{
    WriteGoodSettings();
    StartProgram();
    const TStoreBytes before = StoreBytes();
    const std::string otherSales = m_folders->Out() + "/other.txt";
    // The answer waits in the event loop until the question comes up. That happens inside the
    // click on btnOK below, which does not return before the question is answered, so the answer
    // cannot be queued after the click.
    QTimer::singleShot(0, [] {
        WhenMessageBoxActive([](QWidget* box) { PressMessageButton(box, "No"); });
    });
    WithSettingsWindow([&](TSettingsFrm& settings) {
        // A changed folder is what raises the question about the move. The sales name is changed
        // in the same confirmation to show that declining drops it too.
        TypeInto(settings.edDBFolder, QString::fromStdString(m_folders->Root() + "/wrong"));
        TypeInto(settings.edSales, QString::fromStdString(otherSales));
        QTest::mouseClick(settings.btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(m_dataModule->Connected());
    EXPECT_TRUE(StoreBytes() == before);
    EXPECT_EQ(Settings().DatabaseFolder, s_database->Folder());
    // The sales name was valid by itself; it is still not taken, because a declined confirmation
    // takes none of its values.
    EXPECT_EQ(Settings().SalesExportFileName, SalesFile());
    CloseProgram();

    // The next start still finds the database.
    StartProgram();
    EXPECT_TRUE(m_dataModule->Connected());
}

TEST_F(OperatorTest, ConfirmedSettingsAreWritten)
{
    WriteGoodSettings();
    StartProgram();
    const std::string otherSales = m_folders->Out() + "/other.txt";
    WithSettingsWindow([&](TSettingsFrm& settings) {
        // Only a file name changes here, not the location, so no question about a move is expected
        // and no answer is queued.
        TypeInto(settings.edSales, QString::fromStdString(otherSales));
        QTest::mouseClick(settings.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(ReadToolSetting("SalesExportFileName"), otherSales);
    // The running window uses the new name at once, without a restart.
    EXPECT_EQ(Form().GetExportFileName(1), otherSales);
}

TEST_F(OperatorTest, ARefusedFileNameSaysWhyUnderItsField)
{
    // Says is a fragment of the expected text, not the whole message, so the rest of the wording
    // can change without touching the cases.
    struct TCase {
        std::string Path;
        const char* Says;
    };
    // One case per reason for a refusal: the folder does not exist, the folder exists but the name
    // does not end in .txt, and a bare name without any folder.
    const std::vector<TCase> cases = {
        {m_folders->Root() + "/missing/s.txt", "няма папка"},
        {m_folders->Out() + "/s.csv", ".txt"},
        {"s.txt", "липсва папка"},
    };
    WriteGoodSettings();
    StartProgram();
    for (const TCase& refused : cases) {
        SCOPED_TRACE(refused.Path);
        QString shown;
        QString hint;
        bool visible = false;
        WithSettingsWindow([&](TSettingsFrm& settings) {
            // Also checks the previous pass: the refusal it left under the field has to be gone
            // when the window opens again.
            EXPECT_TRUE(settings.lblSalesProblem->isHidden());
            TypeInto(settings.edSales, QString::fromStdString(refused.Path));
            // The button is clicked straight after typing, so the refusal has to stop the
            // confirmation itself and not just mark the field.
            QTest::mouseClick(settings.btnOK, Qt::LeftButton);
            RunUntilIdle();
            EXPECT_TRUE(settings.isVisible()) << "Потвърди was refused";
            // Long paths may wrap at their delimiters, where the label holds zero-width spaces.
            shown = settings.lblSalesProblem->text().remove(QChar(0x200B));
            // Read while the window is open. Once it has closed, isVisible() is false for its
            // labels whatever they show.
            visible = settings.lblSalesProblem->isVisible();
            hint = settings.edSales->toolTip();
            Snapshot(&settings, "settings-refused-file");
            // The refused confirmation left the window open, so it has to be closed here for
            // WithSettingsWindow to return.
            QTest::keyClick(settings.edSales, Qt::Key_Escape);
        });
        EXPECT_TRUE(visible);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(refused.Says))) << shown.toStdString();
        // The tool tip holds the plain text, without the zero-width spaces of the label, so it is
        // compared with the cleaned copy.
        EXPECT_EQ(hint, shown);
    }
}

// ---- Dates as typed ----------------------------------------------------------------------------

TEST_F(OperatorTest, ATypedDateIsKeptAndThePeriodRulesApplyWhenTheFieldIsLeft)
{
    WriteGoodSettings();
    StartProgram();
    // The digits as typed over the whole date: each complete section hands on to the next.
    const auto typeDate = [](TZelObjectDateTimePicker* picker, const QString& text, Qt::Key leaveWith) {
        // Typing starts in the day section whatever was selected before. For "31.03.2024" the keys
        // are 31032024: 31 fills the day, 03 the month and 2024 the year, and then `leaveWith`
        // leaves the field.
        picker->setFocus();
        picker->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(picker, QString(text).remove(QLatin1Char('.')));
        QTest::keyClick(picker, leaveWith);
    };
    // The 31st over a month whose 31st lies after today, left with Enter and with Tab.
    for (const Qt::Key leave : {Qt::Key_Return, Qt::Key_Tab}) {
        // Each pass starts from today, so the second one cannot pass on the dates the first one
        // left behind.
        Form().dtpStartDate->SetDateTime(Today());
        Form().dtpEndDate->SetDateTime(Today());
        // The start goes first. With the start still at today, an end in March 2024 would lie
        // before it and the period rules would step in.
        typeDate(Form().dtpStartDate, QStringLiteral("01.03.2024"), leave);
        typeDate(Form().dtpEndDate, QStringLiteral("31.03.2024"), leave);
        RunUntilIdle();
        EXPECT_FALSE(Form().dtpEndDate->hasFocus()) << "the field was left";
        EXPECT_EQ(DayNumber(Form().dtpStartDate->DateTime()), DayNumber(EncodeDate(2024, 3, 1)));
        // While 31 is typed, the month is still today's, so the date may pass through a day after
        // today. If the rules ran at each key, the day could be pulled back to today and the
        // result would no longer be the 31st.
        EXPECT_EQ(DayNumber(Form().dtpEndDate->DateTime()), DayNumber(EncodeDate(2024, 3, 31)));
    }

    // A date after today is changed when the field is left, and the picker shows the change.
    const DateParts today = DecodeDate(Today());
    // The first of January of the next year lies after today on any day of the year: with today in
    // 2026 it is 01.01.2027.
    const QString nextYear = QStringLiteral("01.01.%1").arg(today.Year + 1);
    typeDate(Form().dtpEndDate, nextYear, Qt::Key_Return);
    EXPECT_EQ(DayNumber(Form().dtpEndDate->DateTime()), DayNumber(Today()));
    // Checks the widget's own date beside DateTime(), so that the value the program uses and the
    // one on the screen cannot differ.
    EXPECT_EQ(Form().dtpEndDate->date(), TZelObjectDateTimePicker::DateFromDayNumber(Today()));
}

TEST_F(OperatorTest, TabBetweenThePartsOfADateKeepsTheHalfTypedDate)
{
    WriteGoodSettings();
    StartProgram();
    const int year = DecodeDate(Today()).Year;
    // The 31st of December of this year lies after today (but on its last day).
    const TDateTime lastDay = EncodeDate(year, 12, 31);
    Form().dtpStartDate->SetDateTime(EncodeDate(2024, 3, 1));
    // The month is already December, so typing only 31 into the day gives the last day of the year
    // without touching the other parts.
    Form().dtpEndDate->SetDateTime(EncodeDate(year, 12, 1));
    TZelObjectDateTimePicker* picker = Form().dtpEndDate;
    picker->setFocus();
    picker->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(picker, QStringLiteral("31"));
    // The two digits completed the day and moved on to the month, so this Tab goes from the month
    // to the year and the focus stays in the picker.
    QTest::keyClick(picker, Qt::Key_Tab);
    ASSERT_TRUE(picker->hasFocus()) << "Tab stepped to the year, inside the field";
    EXPECT_EQ(DayNumber(picker->DateTime()), DayNumber(lastDay)) << "the half-typed date was changed";
    // Steps back from the year to the month. Moving either way between the parts must not count as
    // leaving the field, which would pull the future date back to today.
    QTest::keyClick(picker, Qt::Key_Backtab);
    ASSERT_TRUE(picker->hasFocus());
    EXPECT_EQ(DayNumber(picker->DateTime()), DayNumber(lastDay));
    QTest::keyClick(picker, Qt::Key_Tab);
    // The year turns 31 December of this year into 31.12.2024, which lies after the start of
    // 01.03.2024, so the rules have nothing to change when the next Tab leaves the field.
    QTest::keyClicks(picker, QStringLiteral("2024"));
    QTest::keyClick(picker, Qt::Key_Tab);
    RunUntilIdle();
    EXPECT_FALSE(picker->hasFocus()) << "Tab in the last part leaves the field";
    EXPECT_EQ(DayNumber(picker->DateTime()), DayNumber(EncodeDate(2024, 12, 31)));
}

TEST_F(OperatorTest, AnExportStartedWhileADateIsBeingTypedKeepsThePeriodRules)
{
    WriteGoodSettings();
    StartProgram();
    // A valid period from the 20th to the 25th. Typing 28 over the day of the start then puts it
    // three days after the end.
    Form().dtpStartDate->SetDateTime(EncodeDate(2026, 10, 20));
    Form().dtpEndDate->SetDateTime(EncodeDate(2026, 10, 25));
    // Typed into the start, not left: an inverted period.
    Form().dtpStartDate->setFocus();
    Form().dtpStartDate->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(Form().dtpStartDate, QStringLiteral("28"));
    ASSERT_EQ(DayNumber(Form().dtpStartDate->DateTime()), DayNumber(EncodeDate(2026, 10, 28)));
    WhenMessageBoxActive([](QWidget* box) { PressMessageButton(box, "OK"); });
    // Called directly and not through a click on the button, so the focus stays in the start field
    // and the export has to apply the rules itself.
    Form().ExportData();
    EXPECT_EQ(DayNumber(Form().dtpStartDate->DateTime()), DayNumber(EncodeDate(2026, 10, 28)));
    // The end follows the field being typed into: it moves from the 25th to the 28th, while the
    // start keeps the typed value.
    EXPECT_EQ(DayNumber(Form().dtpEndDate->DateTime()), DayNumber(EncodeDate(2026, 10, 28)));
}

// ---- Messages that say where and why ---------------------------------------------------------

TEST(ConnectErrorTextTest, FirstLineThenTheLocationThenTheReason)
{
    // A case that leaves the fault out gets the member's default, and its reason is then the
    // message as given.
    struct TCase {
        TDM::TConnectFailure Failure;
        std::string Expected;
    };
    // Lines are joined with \r. In the first case the \n inside the reason becomes \r and the one
    // at its end is dropped. An empty location with no reason says that no location is set; an
    // empty location with a reason gives the reason alone. Where a fault is named, its own
    // sentence replaces the message.
    const std::vector<TCase> cases = {
        {{"127.0.0.1:/srv/a/Medikon2.gdb", "I/O error during \"open\"\nNo such file or directory\n", 335544344},
         "Грешка при свързване с базата данни!\rБаза данни: 127.0.0.1:/srv/a/Medikon2.gdb\r"
         "Причина: I/O error during \"open\"\rNo such file or directory"},
        {{"", "", 0},
         "Грешка при свързване с базата данни!\rНе е зададено местоположение на базата данни (бутон \"Настройки\")."},
        {{"server:/x/Medikon2.gdb", "", 0}, "Грешка при свързване с базата данни!\rБаза данни: server:/x/Medikon2.gdb"},
        {{"", "Invalid data type for 'DatabaseFolder'", 0},
         "Грешка при свързване с базата данни!\rПричина: Invalid data type for 'DatabaseFolder'"},
        // Failures the server's or the system's words would hide are told in the program's own.
        {{"server:/x/Medikon2.gdb", "The connection's password is too long", 0, TDM::TConnectFault::PasswordTooLong},
         "Грешка при свързване с базата данни!\rБаза данни: server:/x/Medikon2.gdb\r"
         "Причина: Паролата е твърде дълга (най-много 255 байта)."},
        {{"server:/x/Medikon2.gdb", "The user name is longer than the server takes", 0, TDM::TConnectFault::UserNameTooLong},
         "Грешка при свързване с базата данни!\rБаза данни: server:/x/Medikon2.gdb\r"
         "Причина: Сървърът не приема потребителско име, по-дълго от 31 байта (31 латински или 15 кирилски букви)."},
        {{"server/3051:/x/Medikon2.gdb", "connection rejected by remote interface", isc_connect_reject,
          TDM::TConnectFault::NoAnswer},
         "Грешка при свързване с базата данни!\rБаза данни: server/3051:/x/Medikon2.gdb\r"
         "Причина: Сървърът прие връзката, но не отговори за 10 секунди (зает, спрян или не е сървър на база "
         "данни)."},
        // A refusal at once keeps the server's words.
        {{"server:/x/Medikon2.gdb", "connection rejected by remote interface", isc_connect_reject},
         "Грешка при свързване с базата данни!\rБаза данни: server:/x/Medikon2.gdb\r"
         "Причина: connection rejected by remote interface"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ConnectErrorText(c.Failure), c.Expected);
}

// What reaches the connection from outside the login box (the environment, the store) and is
// too long for it, and a server that takes the connection and never answers: each is told in
// the program's words, and the too-long text itself never appears. A too-long text is never
// sent: the host is a listener of the test's own, which sees no connection.
TEST_F(OperatorTest, ATooLongLoginOrASilentServerIsToldInBulgarian)
{
    // Far beyond the limit of 255 bytes that the message names.
    const std::string tooLong(200000, 'p');
    const char* const nameReason =
        "Причина: Сървърът не приема потребителско име, по-дълго от 31 байта (31 латински или 15 кирилски букви).";
    // The letter takes two bytes in UTF-8, so 16 of them make 32 bytes, one more than the 31 the
    // server takes, although there are only 16 letters.
    std::string cyrillic16;
    for (int i = 0; i < 16; ++i)
        cyrillic16 += "Ж";
    // A case sets Variable or StoredName, not both. With both null the login is a usual one and
    // the silent server is what fails.
    const struct {
        const char* Name;
        const char* Variable;  // set to Value; none: the silent server is waited for
        const char* StoredName;  // the stored user name instead of a variable
        const char* Reason;
        std::string Value;
    } cases[] = {
        {"password", "ISC_PASSWORD", nullptr, "Причина: Паролата е твърде дълга (най-много 255 байта).", tooLong},
        {"user name of 200000 bytes", "ISC_USER", nullptr, nameReason, tooLong},
        {"user name of 32 Latin letters", "ISC_USER", nullptr, nameReason, std::string(32, 'u')},
        {"user name of 16 Cyrillic letters", "ISC_USER", nullptr, nameReason, cyrillic16},
        {"silent server", nullptr, nullptr,
         "Причина: Сървърът прие връзката, но не отговори за 10 секунди (зает, спрян или не е сървър на база "
         "данни).", std::string()},
        // last: the stored name stays for the cases after it
        {"stored user name of 63 letters", nullptr, "DatabaseUserName", nameReason, std::string(63, 'u')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new listener for each case, so a waiting client can only come from this pass. It is
        // declared first and therefore outlives the variable and the program run.
        const TSilentServer silent;
        WriteGoodSettings();
        // Replaces the host in the good settings, so the connect goes to the listener and not to
        // the test database.
        WriteToolValue("DatabaseHostName", silent.Host());
        // An optional, so that a case without a variable sets none. Its destructor unsets the
        // variable at the end of the pass, before the next case starts.
        std::optional<TEnvironmentValue> variable;
        if (c.Variable)
            variable.emplace(c.Variable, c.Value);
        if (c.StoredName)
            WriteToolValue(c.StoredName, c.Value);
        const QStringList lines = StartProgramAnsweringTheBox().split(QLatin1Char('\n'));
        EXPECT_FALSE(m_dataModule->Connected());
        // The headline, the location and one line of reason. A fourth line would mean that words
        // of the server or the system had been added. The ASSERT also guards the indexes below.
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines[0], QString::fromUtf8("Грешка при свързване с базата данни!"));
        EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8("База данни: "))) << lines[1].toStdString();
        EXPECT_EQ(lines[2], QString::fromUtf8(c.Reason));
        // A client is expected only in the silent case. In the others the text has to be refused
        // before anything is sent, so the listener must have seen no connection.
        EXPECT_EQ(silent.HasWaitingClient(), c.Variable == nullptr && c.StoredName == nullptr);
        CloseProgram();
    }
}

TEST_F(OperatorTest, AFailedConnectSaysWhereAndWhy)
{
    struct TCase {
        const char* Name;
        std::string Folder;
        std::string Location;
    };
    // The full path of the database file given where its folder belongs. The program adds the file
    // name once more, and the message has to show that doubled path, which is what tells the
    // operator about the mistake.
    const std::string gdbGiven = s_database->Path();
    const std::vector<TCase> cases = {
        {"missing folder", m_folders->Root() + "/missing", "127.0.0.1:" + m_folders->Root() + "/missing/Medikon2.gdb"},
        {"the file instead of its folder", gdbGiven, "127.0.0.1:" + gdbGiven + "/Medikon2.gdb"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteToolSettings(c.Folder, DeliveriesFile(), SalesFile());
        QString text;
        WhenMessageBoxActive([&text](QWidget* box) {
            text = MessageBoxText(box);
            Snapshot(box, "connect-error");
            PressMessageButton(box, "OK");
        });
        StartProgram();
        const QStringList lines = text.split(QLatin1Char('\n'));
        // At least three lines and not exactly three, because the reason in the server's words may
        // take several.
        ASSERT_GE(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines[0], QString::fromUtf8("Грешка при свързване с базата данни!"));
        EXPECT_EQ(lines[1], QString::fromUtf8("База данни: ") + QString::fromStdString(c.Location));
        // The label "Причина: " takes 9 characters, so a size over 12 asks for at least 4
        // characters of actual reason after it.
        EXPECT_TRUE(lines[2].startsWith(QString::fromUtf8("Причина: ")) && lines[2].size() > 12)
            << lines[2].toStdString();
        CloseProgram();
    }
}

TEST_F(OperatorTest, AFailedStartNamesThePharmacySystemsLocationAndReasonAtEveryStart)
{
    const std::string pharmacyFolder = m_folders->Root() + "/pharmacy-missing";
    const std::string pharmacyLocation = "127.0.0.1:" + pharmacyFolder + "/Medikon2.gdb";
    const struct {
        const char* Name;
        std::optional<std::string> ToolFolder;  // the tool's own location, tried second
    } cases[] = {{"no location of the tool's own", std::nullopt},
                 {"the tool's own location fails too", m_folders->Root() + "/tool-old"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty store, or the tool's location from one case would be
        // found by another.
        RemoveRegistryFiles();
        WritePharmacyLocation("127.0.0.1", pharmacyFolder);
        if (c.ToolFolder)
            WriteToolSettings(*c.ToolFolder, DeliveriesFile(), SalesFile());
        // The second start finds what the first one left (loading the settings creates the
        // tool's key, empty).
        for (const int start : {1, 2}) {
            SCOPED_TRACE(start);
            const QStringList lines = StartProgramAnsweringTheBox().split(QLatin1Char('\n'));
            ASSERT_GE(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
            // The pharmacy system's location is reported in both cases, also when the tool's own
            // location was tried after it and failed last.
            EXPECT_EQ(lines[1], QString::fromUtf8("База данни: ") + QString::fromStdString(pharmacyLocation));
            // Joins everything from the third line on, since the server's reason may be split over
            // several lines.
            const QString reason = lines.mid(2).join(QLatin1Char(' '));
            // The server's own reason, about the pharmacy system's file.
            EXPECT_TRUE(reason.contains(QString::fromStdString(pharmacyFolder + "/Medikon2.gdb"))) << reason.toStdString();
            // Matters in the second case: a reason kept from the last attempt would name the
            // tool's folder beside the pharmacy system's location.
            EXPECT_FALSE(reason.contains(QStringLiteral("tool-old"))) << reason.toStdString();
            CloseProgram();
        }
    }
}

TEST_F(OperatorTest, AnExportErrorOnAFileNamesThePath)
{
    // The folder "gone" is never created. The database settings are good, so the start connects
    // and the failure comes only when the export opens its file.
    const std::string missing = m_folders->Root() + "/gone/Import_Deliveries.txt";
    WriteToolSettings(s_database->Folder(), missing, SalesFile());
    StartProgram();
    Form().dtpStartDate->SetDateTime(EncodeDate(2026, 10, 1));
    Form().dtpEndDate->SetDateTime(EncodeDate(2026, 10, 2));
    QString text;
    WhenMessageBoxActive([&text](QWidget* box) {
        text = MessageBoxText(box);
        box->close();
    });
    QTest::mouseClick(Form().btnExport, Qt::LeftButton);
    // Compares the whole text: the headline, the reason, and the path on a line of its own.
    EXPECT_EQ(text.toStdString(), "Възникна грешка по време на процеса!\nInvalid filename\nФайл: " + missing + ".");
}

// ---- The login box ----------------------------------------------------------------------------

TEST_F(OperatorTest, ARefusedLoginAsksForUserAndPasswordAndRemembersThemOnlyWhenAsked)
{
    // Lives through both passes, so a remembered password goes to the store's file, where the test
    // can read it back.
    const TNoSessionBus noSecretStore;
    for (const bool remember : {false, true}) {
        SCOPED_TRACE(remember ? "remember" : "this run only");
        WriteGoodSettings();
        // With a stored password that the server refuses, the start has to bring up the login box.
        WriteToolValue("DatabasePassword", kWrongPassword);
        QString note;
        QString userShown;
        bool masked = false;
        WhenModalActive([&](QWidget* box) {
            auto* login = qobject_cast<TLoginDlg*>(box);
            // An ASSERT inside a handler leaves only the handler, not the test. Here it guards the
            // uses of `login` below.
            ASSERT_NE(login, nullptr) << "not the login box";
            note = login->lblNote->text();
            Snapshot(login, "login-box");
            userShown = login->edUserName->text();
            // The field has to hide what is typed and also start empty: the refused password from
            // the store must not be filled in.
            masked = login->edPassword->echoMode() == QLineEdit::Password && login->edPassword->text().isEmpty();
            // Only the password is typed. The user name stays as the box offers it, so the connect
            // below also shows that the offered name is used.
            QTest::keyClicks(login->edPassword, QString::fromStdString(TestDatabase::SysdbaPassword()));
            if (remember)
                QTest::mouseClick(login->cbRemember, Qt::LeftButton);
            QTest::mouseClick(login->btnOK, Qt::LeftButton);
        });
        StartProgram();
        EXPECT_TRUE(m_dataModule->Connected());
        EXPECT_TRUE(Form().btnExport->isEnabled());
        EXPECT_EQ(userShown, QStringLiteral("SYSDBA"));
        EXPECT_TRUE(masked);
        EXPECT_TRUE(note.startsWith(QString::fromUtf8("Грешка при свързване с базата данни!\nБаза данни: 127.0.0.1:")))
            << note.toStdString();
        EXPECT_FALSE(note.contains(QString::fromLatin1(kWrongPassword)));
        CloseProgram();
        const std::string machineFile = RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE);
        // Without the tick, the refused password stays in the store unchanged; with it, the
        // accepted one takes its place.
        EXPECT_EQ(ReadToolSetting("DatabasePassword"), remember ? TestDatabase::SysdbaPassword() : kWrongPassword);
        struct stat info {};
        ASSERT_EQ(::stat(machineFile.c_str(), &info), 0);
        // Readable and writable by its owner alone. This is checked in both passes, since the file
        // holds a password either way.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file that holds the password";
        // Removes what a pass stored before the next one writes its own settings.
        RemoveRegistryFiles();
    }
}

TEST_F(OperatorTest, CancellingTheLoginBoxTellsTheRefusal)
{
    WriteGoodSettings();
    WriteToolValue("DatabasePassword", kWrongPassword);
    WhenModalActive([](QWidget* box) {
        ASSERT_NE(qobject_cast<TLoginDlg*>(box), nullptr);
        // Typed and then abandoned, so the test can check that the message contains neither this
        // text nor the stored password.
        QTest::keyClicks(qobject_cast<TLoginDlg*>(box)->edPassword, QStringLiteral("typed-secret"));
        QTest::mouseClick(qobject_cast<TLoginDlg*>(box)->btnCancel, Qt::LeftButton);
    });
    // Two boxes come in turn: the login box, handled above, and after its cancellation the
    // message, which this call answers and returns.
    const QString message = StartProgramAnsweringTheBox();
    EXPECT_FALSE(m_dataModule->Connected());
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("Грешка при свързване с базата данни!\n"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("typed-secret")));
    EXPECT_FALSE(message.contains(QString::fromLatin1(kWrongPassword)));
}

// Types text key by key, letters outside Latin-1 included (QTest's key clicks take ASCII only).
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar letter : text) {
        // The letter travels as the text of the event, which is what a line edit inserts, so no
        // key code is needed. The events are sent synchronously and may therefore live on the
        // stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// A name the server cannot take is refused under its own field before Вход does anything; the
// longest one it takes (31 bytes as sent, UTF-8) is taken.
TEST_F(OperatorTest, TheLoginBoxRefusesAUserNameLongerThanTheServerTakes)
{
    WriteGoodSettings();
    WriteToolValue("DatabasePassword", kWrongPassword);
    // Fifteen two-byte letters make 30 bytes and fit into 31; a sixteenth makes 32 and does not.
    std::string cyrillic15;
    for (int i = 0; i < 15; ++i)
        cyrillic15 += "Ж";
    // The names sit on both sides of the limit, counted in bytes: 31 Latin letters are taken and
    // 32 refused. The last one is typed as 34 characters, but the spaces around it do not count,
    // which leaves 31.
    const struct {
        QString Name;
        bool Taken;
    } names[] = {
        {QString(32, QLatin1Char('u')), false},
        {QString(63, QLatin1Char('u')), false},
        {QString(255, QLatin1Char('u')), false},
        {QString::fromUtf8(cyrillic15 + "Ж"), false},
        {QString::fromUtf8(cyrillic15 + "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"), false},
        {QString(31, QLatin1Char('u')), true},
        {QString::fromUtf8(cyrillic15), true},
        {QStringLiteral("  ") + QString(31, QLatin1Char('u')) + QStringLiteral(" "), true},
    };
    std::vector<std::string> failures;
    WhenModalActive([&](QWidget* box) {
        auto* login = qobject_cast<TLoginDlg*>(box);
        ASSERT_NE(login, nullptr);
        for (const auto& n : names) {
            login->edUserName->setFocus();
            // Empties the field by keyboard, as a user would, so that each name is typed into a
            // clean field.
            QTest::keyClick(login->edUserName, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(login->edUserName, Qt::Key_Delete);
            TypeText(login->edUserName, n.Name);
            // The button and the label have to agree: a name counts as taken only if Вход is
            // enabled and no refusal is shown.
            const bool taken = login->btnOK->isEnabled() && !login->lblUserNameTooLong->isVisible();
            // Mismatches are collected and checked after the box has closed, so one wrong name
            // does not stop the loop before the click on btnCancel.
            if (taken != n.Taken)
                failures.push_back(n.Name.toStdString());
            if (!n.Taken && n.Name.size() == 32) {
                Snapshot(login, "login-box-user-name-too-long");
                // the whole refusal shows, its second line not cut off by the box
                QLabel* refusal = login->lblUserNameTooLong;
                // heightForWidth() is the height the wrapped text needs at the label's present
                // width; a smaller label would cut off its last line.
                EXPECT_GE(refusal->height(), refusal->heightForWidth(refusal->width()));
            }
            // Enter does nothing while the name is refused.
            if (!n.Taken)
                QTest::keyClick(login->edUserName, Qt::Key_Return);
        }
        QTest::mouseClick(login->btnCancel, Qt::LeftButton);
    });
    const QString message = StartProgramAnsweringTheBox();
    // The message after << is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_FALSE(m_dataModule->Connected());
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("Грешка при свързване с базата данни!\n"))) << message.toStdString();
}

TEST_F(OperatorTest, TheLoginBoxRefusesANameOrPasswordTooLongForTheDatabase)
{
    WriteGoodSettings();
    WriteToolValue("DatabasePassword", kWrongPassword);
    bool refusedLong = false;
    bool tookShort = false;
    WhenModalActive([&](QWidget* box) {
        auto* login = qobject_cast<TLoginDlg*>(box);
        ASSERT_NE(login, nullptr);
        login->edPassword->setFocus();
        // Pasted, because sending 200000 single key events would take far longer.
        QApplication::clipboard()->setText(QString(200000, QLatin1Char('p')));
        QTest::keyClick(login->edPassword, Qt::Key_V, Qt::ControlModifier);
        refusedLong = !login->btnOK->isEnabled() && login->lblTooLong->isVisible();
        Snapshot(login, "login-box-too-long");
        // Enter on the refused password must not accept the box. If it did, the right password
        // typed next would not be the one that goes to the server, and the check for a connection
        // at the end would fail.
        QTest::keyClick(login->edPassword, Qt::Key_Return);
        login->edPassword->clear();
        QTest::keyClicks(login->edPassword, QString::fromStdString(TestDatabase::SysdbaPassword()));
        tookShort = login->btnOK->isEnabled() && !login->lblTooLong->isVisible();
        QTest::keyClick(login->edPassword, Qt::Key_Return);
    });
    StartProgram();
    EXPECT_TRUE(refusedLong);
    EXPECT_TRUE(tookShort);
    EXPECT_TRUE(m_dataModule->Connected());
}

TEST_F(OperatorTest, ConfirmingSettingsThatCannotBeWrittenSaysSoAndKeepsTheWindow)
{
    WriteGoodSettings();
    StartProgram();
    // The store's folder turns out to be a file.
    const std::string file = m_folders->Root() + "/a-file";
    {
        // The temporary stream is closed at the end of the statement, so the file exists before
        // the store is pointed at it.
        std::ofstream(file) << "x";
    }
    // Done after the start, so the settings were still read from the good store. Nothing can be
    // created below a path that is a file, so the write at the confirmation has to fail.
    SetRegistryFolder(file);
    const std::string otherSales = m_folders->Out() + "/other.txt";
    QString told;
    bool stayedOpen = false;
    std::string keptInTheWindow;
    WithSettingsWindow([&](TSettingsFrm& settings) {
        TypeInto(settings.edSales, QString::fromStdString(otherSales));
        // Queued inside the window's actions and before the click on btnOK, which opens the
        // message and waits for it.
        WhenMessageBoxActive([&](QWidget* box) {
            told = MessageBoxText(box);
            Snapshot(box, "settings-not-saved");
            PressMessageButton(box, "OK");
            // Deferred, so that it looks at the settings window after this handler has ended and
            // not in the middle of answering the message. Its click on btnCancel then closes the
            // window and lets the test go on.
            QTimer::singleShot(0, [&] {
                stayedOpen = Settings().isVisible();
                keptInTheWindow = Settings().edSales->text().toStdString();
                QTest::mouseClick(Settings().btnCancel, Qt::LeftButton);
            });
        });
        QTest::mouseClick(settings.btnOK, Qt::LeftButton);
    });
    // Points the store back at its real folder before TearDown closes the program, which writes to
    // the store.
    SetRegistryFolder(m_folders->Registry());
    EXPECT_TRUE(told.startsWith(QString::fromUtf8("Настройките не са записани!\n"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(file))) << told.toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(keptInTheWindow, otherSales);
}

TEST_F(OperatorTest, IscUserAndIscPasswordGiveTheLogin)
{
    WriteGoodSettings();
    WriteToolValue("DatabasePassword", kWrongPassword);
    // Both objects have to live through the start. The stored password is wrong, so a connection
    // shows that the environment goes before the store.
    const TEnvironmentValue user("ISC_USER", "SYSDBA");
    const TEnvironmentValue password("ISC_PASSWORD", TestDatabase::SysdbaPassword());
    // No answer to a login box is queued, because none may appear.
    StartProgram();
    EXPECT_TRUE(m_dataModule->Connected()) << "no login box was needed";
}

TEST_F(OperatorTest, TheSettingsWindowGivesALoginForTheNextConnect)
{
    const TNoSessionBus noSecretStore;
    WriteGoodSettings();
    WriteToolValue("DatabasePassword", kWrongPassword);
    // The start-up login is cancelled: unconnected.
    WhenModalActive([](QWidget* box) { box->close(); });
    StartProgramAnsweringTheBox();
    ASSERT_FALSE(m_dataModule->Connected());
    // Answers the question that confirming the settings raises before the program connects again.
    QTimer::singleShot(0, [] { WhenMessageBoxActive([](QWidget* box) { PressMessageButton(box, "Yes"); }); });
    WithSettingsWindow([](TSettingsFrm& settings) {
        // Queued before the click on sbLogin, which returns only when the login box has closed.
        // The click on btnOK after it then connects with the login just given.
        WhenModalActive([](QWidget* box) {
            auto* login = qobject_cast<TLoginDlg*>(box);
            ASSERT_NE(login, nullptr);
            QTest::keyClicks(login->edPassword, QString::fromStdString(TestDatabase::SysdbaPassword()));
            QTest::mouseClick(login->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(settings.sbLogin, Qt::LeftButton);
        QTest::mouseClick(settings.btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(m_dataModule->Connected());
    EXPECT_EQ(ReadToolSetting("DatabasePassword"), kWrongPassword) << "not asked to remember";
}

TEST_F(OperatorTest, ALoginFromTheSettingsWindowIsRememberedOnlyOnceTheServerTakesIt)
{
    const TNoSessionBus noSecretStore;
    WriteGoodSettings();
    StartProgram();
    ASSERT_TRUE(m_dataModule->Connected());
    // Opens the settings, gives a login with the remember box ticked and confirms. The password is
    // captured by value at each level, because the handlers run later from the event loop.
    const auto giveLogin = [this](const std::string& password) {
        WithSettingsWindow([password](TSettingsFrm& settings) {
            WhenModalActive([password](QWidget* box) {
                auto* login = qobject_cast<TLoginDlg*>(box);
                ASSERT_NE(login, nullptr);
                QTest::keyClicks(login->edPassword, QString::fromStdString(password));
                QTest::mouseClick(login->cbRemember, Qt::LeftButton);
                QTest::mouseClick(login->btnOK, Qt::LeftButton);
            });
            QTest::mouseClick(settings.sbLogin, Qt::LeftButton);
            QTest::mouseClick(settings.btnOK, Qt::LeftButton);
        });
    };
    // Refused: the login box asks again and is cancelled, the refusal is told.
    bool askedAgain = false;
    // Starts as true, so the check below fails if the handler that reads the real state never
    // runs.
    bool waitWindowShown = true;
    QString told;
    QTimer::singleShot(0, [&] {
        WhenMessageBoxActive([&](QWidget* question) {
            PressMessageButton(question, "Yes");
            // Names the kind of window to wait for. After the question is answered, the settings
            // window or the wait window may be the active modal one, and an unfiltered handler
            // could close that instead of the login box.
            const auto isLoginBox = [](QWidget* modal) { return qobject_cast<TLoginDlg*>(modal) != nullptr; };
            WhenModalActive(isLoginBox, [&](QWidget* box) {
                askedAgain = true;
                waitWindowShown = Form().WaitForm().isVisible();
                box->close();
                // Queued only after the login box is closed, because the message about the refusal
                // follows from that cancellation.
                WhenMessageBoxActive([&](QWidget* failure) {
                    told = MessageBoxText(failure);
                    PressMessageButton(failure, "OK");
                });
            });
        });
    });
    giveLogin(kWrongPassword);
    EXPECT_FALSE(m_dataModule->Connected());
    EXPECT_TRUE(askedAgain);
    EXPECT_FALSE(waitWindowShown) << "the wait window stayed behind the login box";
    EXPECT_FALSE(Form().WaitForm().isVisible());
    EXPECT_TRUE(told.startsWith(QString::fromUtf8("Грешка при свързване с базата данни!"))) << told.toStdString();
    // The good settings contain no password, so finding one here would mean that it was stored
    // before the server had accepted it.
    EXPECT_EQ(ReadToolSetting("DatabasePassword"), "<missing>") << "a refused login was remembered";

    // Taken: remembered.
    QTimer::singleShot(0, [] { WhenMessageBoxActive([](QWidget* box) { PressMessageButton(box, "Yes"); }); });
    giveLogin(TestDatabase::SysdbaPassword());
    EXPECT_TRUE(m_dataModule->Connected());
    EXPECT_EQ(ReadToolSetting("DatabasePassword"), TestDatabase::SysdbaPassword());
}

TEST_F(OperatorTest, AfterARefusedStartTheSettingsLoginUsesTheLocationTried)
{
    const TNoSessionBus noSecretStore;
    // The tool itself has no location in this test, only a password, so the location in the
    // settings window can come only from the one the start tried.
    WritePharmacyLocation("127.0.0.1", s_database->Folder());
    WriteToolValue("DatabasePassword", kWrongPassword);
    WhenModalActive([](QWidget* box) { box->close(); });
    StartProgramAnsweringTheBox();
    ASSERT_FALSE(m_dataModule->Connected());
    QString question;
    QTimer::singleShot(0, [&question] {
        WhenMessageBoxActive([&question](QWidget* box) {
            question = MessageBoxText(box);
            PressMessageButton(box, "Yes");
        });
    });
    QString hostShown;
    QString folderShown;
    WithSettingsWindow([&](TSettingsFrm& settings) {
        // Read as soon as the window opens, before the login box, so the values are the ones the
        // window filled in by itself.
        hostShown = settings.edDBHost->text();
        folderShown = settings.edDBFolder->text();
        Snapshot(&settings, "settings-after-refused-login");
        WhenModalActive([](QWidget* box) {
            auto* login = qobject_cast<TLoginDlg*>(box);
            ASSERT_NE(login, nullptr);
            QTest::keyClicks(login->edPassword, QString::fromStdString(TestDatabase::SysdbaPassword()));
            QTest::mouseClick(login->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(settings.sbLogin, Qt::LeftButton);
        QTest::mouseClick(settings.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(hostShown, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(folderShown, QString::fromStdString(s_database->Folder()));
    // The question has to name the same host and folder, which shows that the confirmation uses
    // the offered location without anything being typed.
    EXPECT_TRUE(question.contains(QString::fromStdString("127.0.0.1:" + s_database->Folder()))) << question.toStdString();
    EXPECT_TRUE(m_dataModule->Connected());
}

// ---- Smaller ----------------------------------------------------------------------------------

TEST_F(OperatorTest, TheWaitWindowIsGoneBeforeTheOutcomeBox)
{
    WriteGoodSettings();
    StartProgram();
    Form().dtpStartDate->SetDateTime(EncodeDate(2026, 10, 1));
    Form().dtpEndDate->SetDateTime(EncodeDate(2026, 10, 2));
    // Starts as true, so a box that never appears makes the test fail and not pass by accident.
    bool waitVisible = true;
    WhenMessageBoxActive([&](QWidget* box) {
        waitVisible = Form().WaitForm().isVisible();
        PressMessageButton(box, "OK");
    });
    QTest::mouseClick(Form().btnExport, Qt::LeftButton);
    EXPECT_FALSE(waitVisible);
}

TEST_F(OperatorTest, TheInformationWindowClosesWithItsButton)
{
    WriteGoodSettings();
    StartProgram();
    bool closedByButton = false;
    WhenModalActive([&](QWidget* box) {
        auto* information = qobject_cast<TfrmInformation*>(box);
        ASSERT_NE(information, nullptr);
        EXPECT_EQ(information->btnClose->text(), QString::fromUtf8("Затвори"));
        EXPECT_EQ(information->btnClose->focusPolicy(), Qt::NoFocus);
        Snapshot(information, "information-window");
        QTest::mouseClick(information->btnClose, Qt::LeftButton);
        // Read right after the click, inside the handler, so the closing is the work of the button
        // and not of something later.
        closedByButton = !information->isVisible();
    });
    QTest::mouseClick(Form().btnInfo, Qt::LeftButton);
    EXPECT_TRUE(closedByButton);
}

TEST_F(OperatorTest, TheStatusCountsStayWholeAtTheDesignWidth)
{
    WriteGoodSettings();
    StartProgram();
    // The design width, one more narrow width, and one wide enough for the gauge to keep its full
    // 220.
    for (const int width : {TMainFrm::FormWidth, 470, 900}) {
        SCOPED_TRACE(width);
        Form().resize(width, TMainFrm::FormHeight);
        RunUntilIdle();
        // The left edge of the size grip, which sits at the right end of the bar. The panels have
        // to end before it or they would lie under the grip.
        const int gripLeft = Form().sbMain->width() - TZelStatusBarGrip::Width;
        // Starts at 1 because panel 0 is the gauge, the panel that gives way when the bar gets
        // narrow.
        for (const int panel : {1, 2, 3, 4}) {
            const QRect rect = Form().sbMain->GetPanelRect(panel);
            EXPECT_LE(rect.right(), gripLeft) << "panel " << panel << " runs under the size grip; bar "
                                              << Form().sbMain->width() << ", gauge "
                                              << Form().sbMain->Panels()[0].Width() << ", panel width "
                                              << Form().sbMain->Panels()[panel].Width();
            // Up to 4 pixels less than the panel's set width are allowed; anything more would mean
            // that the counts are cut.
            EXPECT_GE(rect.width(), Form().sbMain->Panels()[panel].Width() - 4) << "panel " << panel;
        }
    }
    // Still at 900, the last width of the loop. The design size is set again afterwards, so that
    // the picture shows the window at that size.
    EXPECT_EQ(Form().sbMain->Panels()[0].Width(), 220) << "a wide window keeps the gauge's own width";
    Form().resize(TMainFrm::FormWidth, TMainFrm::FormHeight);
    RunUntilIdle();
    Snapshot(&Form(), "main-window");
}

TEST_F(OperatorTest, TheMainWindowNeverCutsItsChoices)
{
    WriteGoodSettings();
    StartProgram();
    // Asks for less than the window can take. Qt holds a resize at the minimum size, so the checks
    // run on the smallest window a user can reach.
    Form().resize(300, 200);
    RunUntilIdle();
    // The panel's own rectangle, starting at 0,0, which is the coordinate system in which its
    // children give their geometry.
    const QRect main = Form().panMain->rect();
    for (QWidget* control : {static_cast<QWidget*>(Form().dtpEndDate), static_cast<QWidget*>(Form().cbSaleType),
                             static_cast<QWidget*>(Form().clbOperations)})
        EXPECT_TRUE(main.contains(control->geometry())) << control->objectName().toStdString() << " is cut";
    const int gripLeft = Form().sbMain->width() - TZelStatusBarGrip::Width;
    EXPECT_LE(Form().sbMain->GetPanelRect(4).right(), gripLeft);
    EXPECT_GE(Form().sbMain->geometry().bottom(), Form().panRight->geometry().bottom());
    Snapshot(&Form(), "main-window-smallest");
}

TEST(QtTranslationsTest, QtsOwnTextsAreBulgarianInABulgarianLocale)
{
    // Copies the current default locale so that the end of the test can set it back for the tests
    // after it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    InstallQtTranslations();
    // Created after the translations are installed, since the standard buttons take their texts
    // when they are made.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    // The & that marks the shortcut letter is removed before comparing, because it is not part of
    // the word.
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8("Отказ"));
    EXPECT_NE(buttons.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Yes"));
    // The settings window's save dialog, as the user sees it.
    QFileDialog dialog;
    // A native dialog would come from the desktop and have no Qt child widgets, so findChild()
    // below would find no button box.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    const auto* save = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8("Отказ"));
    Snapshot(&dialog, "save-dialog-bg");
    QLocale::setDefault(previous);
}

// A secret store on a session bus of its own (the ctest entry starts dbus-run-session and an
// unlocked gnome-keyring-daemon in a scratch home): the remembered login goes there, not
// into the registry store's file, and the next start finds it.
TEST(SecretStoreTest, ARememberedLoginGoesToTheSecretStoreWhereOneRuns)
{
    if (!SessionBusNamed()) {
        // Where the variable is set, a missing session bus is a failure. Without it the test is
        // skipped, so a machine with no secret store does not fail the run.
        if (std::getenv("KREDORA_REQUIRE_SECRET_STORE"))
            FAIL() << "KREDORA_REQUIRE_SECRET_STORE is set, but there is no session bus";
        GTEST_SKIP() << "needs a session bus with a secret store";
    }
    TTestFolders folders;
    TDatabaseCredentials credentials;
    credentials.UserName = "PHARMACIST";
    credentials.Password = "secret-in-the-keyring-5";
    const TRememberOutcome outcome = RememberCredentials(credentials);
    // An empty Place means that the login was not stored anywhere; Error is then printed as the
    // reason. The check also makes the dereference below valid.
    ASSERT_TRUE(outcome.Place.has_value()) << outcome.Error;
    EXPECT_EQ(*outcome.Place, TCredentialPlace::SecretStore);
    // The folders are new, so the store's file can exist only if remembering the login created it.
    EXPECT_FALSE(FileExists(RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE))) << "the password went into a file";
    const std::optional<TDatabaseCredentials> read = ReadCredentialsFromSecretStore();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->UserName, credentials.UserName);
    EXPECT_EQ(read->Password, credentials.Password);
}

} // namespace
