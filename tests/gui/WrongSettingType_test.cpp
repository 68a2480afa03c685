// A location value stored with another registry type than a string, in the tool's key or in
// the pharmacy system's key: the window program shows the error in the application's error box
// and goes on as it does when the connection fails.
#include "AppTestSupport.h"
#include "database/ConnectionWire.h"
#include "gui/ApplicationErrorBox.h"
#include "gui/GuiDataModule.h"
#include "gui/MainForm.h"
#include "gui/SettingsDlg.h"
#include "components/ZelEdit.h"
#include "components/ZelObjCtrlsBitBtn.h"
#include "components/ZelObjectComboBox.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace {

const char* const kToolOptions = "Software\\Orvanta\\ExportKredora\\Options";
const char* const kMedikonOptions = "Software\\Orvanta\\Medikon2\\Options";

void WriteDword(const std::string& key, const std::string& name)
{
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteInteger(name, 1);
}

// Records every modal box that opens while it lives, and answers it with OK.
class TBoxRecorder {
public:
    TBoxRecorder()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            Boxes.push_back({modal->objectName(), MessageBoxText(modal)});
            if (qobject_cast<QMessageBox*>(modal))
                modal->close();
            else
                PressMessageButton(modal, "OK");
        });
        m_timer.start();
    }
    std::vector<std::pair<QString, QString>> Boxes;  // object name, text

private:
    QTimer m_timer;
};

struct TCase {
    const char* Key;
    const char* Value;
    bool MainWindowOpens;  // else the start ends with the error
};

} // namespace

TEST(WrongSettingType, ErrorBoxThenTheUnconnectedStart)
{
    QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
    InstallApplicationErrorBox();
    const auto database = TestDatabase::Create();
    for (const TCase& c : {TCase{kToolOptions, "DatabaseHostName", true}, TCase{kToolOptions, "DatabaseFolder", true},
                           TCase{kMedikonOptions, "DatabaseHostName", true},
                           TCase{kMedikonOptions, "DatabaseFolder", true}}) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Value);
        TTestFolders folders;
        if (std::string(c.Key) == kToolOptions) {
            WriteToolSettings(database->Folder(), folders.Out() + "/d.txt", folders.Out() + "/s.txt");
        } else {
            TRegistry medikon(TRootKey::HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(medikon.OpenKey(kMedikonOptions, true));
            medikon.WriteString("DatabaseHostName", "localhost");
            medikon.WriteString("DatabaseFolder", database->Folder());
        }
        WriteDword(c.Key, c.Value);

        TBoxRecorder recorder;
        TGuiDataModule dataModule;
        EXPECT_FALSE(dataModule.Connected());
        ASSERT_EQ(recorder.Boxes.size(), 2u);
        EXPECT_EQ(recorder.Boxes[0].first, "ApplicationErrorBox");
        EXPECT_EQ(recorder.Boxes[0].second.toStdString(), "Invalid data type for '" + std::string(c.Value) + "'");
        EXPECT_EQ(recorder.Boxes[1].second,
                  QString::fromUtf8("Грешка при свързване с базата данни!\nПричина: ") + recorder.Boxes[0].second);
        if (c.MainWindowOpens) {
            TMainFrm mainForm;
            mainForm.show();
            RunUntilIdle();
            EXPECT_TRUE(mainForm.isVisible());
        } else {
            // main shows this error in the application's error box and ends with status 1
            EXPECT_THROW(TMainFrm(), std::exception);
        }
    }
}

TEST(WrongSettingType, APharmacyKeyValueOfTheWrongTypeStopsTheStartUpConnection)
{
    const auto database = TestDatabase::Create();
    TTestFolders folders;
    WriteToolSettings(database->Folder(), folders.Out() + "/d.txt", folders.Out() + "/s.txt");
    WriteDword(kMedikonOptions, "DatabaseHostName");
    TBoxRecorder recorder;
    TGuiDataModule dataModule;
    EXPECT_FALSE(dataModule.Connected());
    ASSERT_EQ(recorder.Boxes.size(), 2u);
    EXPECT_EQ(recorder.Boxes[0].second.toStdString(), "Invalid data type for 'DatabaseHostName'");
    EXPECT_EQ(recorder.Boxes[1].second,
              QString::fromUtf8("Грешка при свързване с базата данни!\nПричина: ") + recorder.Boxes[0].second);
}

// The main window opens unconnected after the two boxes (no third one for the same value); the
// settings holder took the default, the settings dialog shows it, and saving replaces the value.
TEST(WrongSettingType, TheSettingsDialogShowsTheDefaultAndSavingMendsTheValue)
{
    QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
    InstallApplicationErrorBox();
    const auto database = TestDatabase::Create();
    for (const char* name : {"DatabaseHostName", "DatabaseFolder"}) {
        SCOPED_TRACE(name);
        TTestFolders folders;
        WriteToolSettings(database->Folder(), folders.Out() + "/d.txt", folders.Out() + "/s.txt");
        WriteDword(kToolOptions, name);
        const bool badHost = std::string(name) == "DatabaseHostName";

        auto recorder = std::make_unique<TBoxRecorder>();
        TGuiDataModule dataModule;
        TMainFrm mainForm;
        mainForm.show();
        RunUntilIdle();
        ASSERT_EQ(recorder->Boxes.size(), 2u);
        EXPECT_EQ(recorder->Boxes[0].second.toStdString(), "Invalid data type for '" + std::string(name) + "'");
        EXPECT_EQ(recorder->Boxes[1].second, QString::fromUtf8("Грешка при свързване с базата данни!\nПричина: ") +
                                                 recorder->Boxes[0].second);
        recorder.reset();
        EXPECT_TRUE(mainForm.isVisible());
        EXPECT_FALSE(mainForm.btnExport->isEnabled());

        QString shownHost;
        QString shownFolder;
        WhenModalActive([&](QWidget*) {
            shownHost = mainForm.Settings().edDBHost->text();
            shownFolder = mainForm.Settings().edDBFolder->text();
            QTest::mouseClick(mainForm.Settings().btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(mainForm.btnSettings, Qt::LeftButton);
        EXPECT_EQ(shownHost.toStdString(), badHost ? "" : "127.0.0.1");
        EXPECT_EQ(shownFolder.toStdString(), badHost ? database->Folder() : "");
        EXPECT_EQ(ReadToolSetting("DatabaseHostName"), badHost ? "" : "127.0.0.1");
        EXPECT_EQ(ReadToolSetting("DatabaseFolder"), badHost ? database->Folder() : "");
    }
}

// The main window's own choices (operations, delivery and sale type) in the user's key: one
// stored with another type is told once, takes its default, and the others are still restored.
TEST(WrongSettingType, AChoiceOfTheMainWindowTakesItsDefaultAndTheOthersStay)
{
    QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
    InstallApplicationErrorBox();
    const auto database = TestDatabase::Create();
    struct TChoiceCase {
        const char* Name;
        bool Binary;  // else a DWORD
        bool AllChecked;
        bool SalesChecked;
        int DeliveryType;
        int SaleType;
    };
    for (const TChoiceCase& c : {TChoiceCase{"Operations", false, true, false, 1, 2},
                                 TChoiceCase{"cbDeliveryType", true, false, true, 0, 2},
                                 TChoiceCase{"cbSaleType", true, false, true, 1, 0}}) {
        SCOPED_TRACE(c.Name);
        TTestFolders folders;
        WriteToolSettings(database->Folder(), folders.Out() + "/d.txt", folders.Out() + "/s.txt");
        {
            TRegistry registry(TRootKey::HKEY_CURRENT_USER);
            ASSERT_TRUE(registry.OpenKey("Software\\Orvanta\\ExportKredora\\MainFrm", true));
            registry.WriteString("Operations", "2,");
            registry.WriteString("cbDeliveryType", "1");
            registry.WriteString("cbSaleType", "2");
            if (c.Binary)
                registry.WriteBinaryData(c.Name, {1});
            else
                registry.WriteInteger(c.Name, 1);
        }
        auto recorder = std::make_unique<TBoxRecorder>();
        TGuiDataModule dataModule;
        TMainFrm mainForm;
        mainForm.show();
        RunUntilIdle();
        ASSERT_EQ(recorder->Boxes.size(), 1u);
        EXPECT_EQ(recorder->Boxes[0].second.toStdString(), "Invalid data type for '" + std::string(c.Name) + "'");
        recorder.reset();
        EXPECT_TRUE(mainForm.isVisible());
        EXPECT_EQ(mainForm.IsOperationChecked(0), c.AllChecked);
        EXPECT_EQ(mainForm.IsOperationChecked(2), c.SalesChecked);
        EXPECT_EQ(mainForm.cbDeliveryType->KeyValue(), c.DeliveryType);
        EXPECT_EQ(mainForm.cbSaleType->KeyValue(), c.SaleType);
    }
}

// A store with a line that is not well formed: one box, in the program's words, names the file
// and the line; the window opens unconnected on the defaults, and confirming the settings
// dialog says that nothing was saved, keeps the window open and writes nothing over the store.
TEST(WrongSettingType, AStoreWithASyntaxErrorIsNamedAndNeverWrittenOver)
{
    QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
    InstallApplicationErrorBox();
    const auto database = TestDatabase::Create();
    TTestFolders folders;
    WriteToolSettings(database->Folder(), folders.Out() + "/d.txt", folders.Out() + "/s.txt");
    const std::string storeFile = folders.Registry() + "/HKEY_LOCAL_MACHINE.reg";
    const std::string store = ReadFileBytes(storeFile) + "\"Comment\"=this line is not valid\n";
    const size_t badLine = static_cast<size_t>(std::count(store.begin(), store.end(), '\n'));
    {
        std::ofstream(storeFile, std::ios::binary | std::ios::trunc) << store;
    }

    auto recorder = std::make_unique<TBoxRecorder>();
    TGuiDataModule dataModule;
    TMainFrm mainForm;
    mainForm.show();
    RunUntilIdle();
    ASSERT_EQ(recorder->Boxes.size(), 1u);
    EXPECT_EQ(recorder->Boxes[0].second.toStdString(),
              "Грешка при свързване с базата данни!\nПричина: Файлът с настройките " + storeFile +
                  " не може да бъде прочетен: ред " + std::to_string(badLine) +
                  ": стойност с непознат запис (текст в кавички, dword:, hex: или hex(n):)");
    recorder.reset();
    EXPECT_TRUE(mainForm.isVisible());
    EXPECT_FALSE(dataModule.Connected());

    QString told;
    bool stayedOpen = false;
    WhenModalActive([&](QWidget*) {
        WhenMessageBoxActive([&](QWidget* box) {
            told = MessageBoxText(box);
            PressMessageButton(box, "OK");
            QTimer::singleShot(0, [&] {
                stayedOpen = mainForm.Settings().isVisible();
                QTest::mouseClick(mainForm.Settings().btnCancel, Qt::LeftButton);
            });
        });
        QTest::mouseClick(mainForm.Settings().btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(mainForm.btnSettings, Qt::LeftButton);
    EXPECT_TRUE(told.startsWith(QString::fromUtf8("Настройките не са записани!\nФайлът с настройките ")))
        << told.toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(ReadFileBytes(storeFile), store);
}

// The window program connects with the stored WireCompression: a value that is none of auto, on
// and off is shown in the application's error box and the start goes on unconnected; a good one
// is what the server then says about the connection.
TEST(WrongSettingType, TheStoredWireCompressionIsTakenAndABadOneIsShown)
{
    QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
    InstallApplicationErrorBox();
    const auto database = TestDatabase::Create();
    {
        TTestFolders folders;
        WriteToolSettings(database->Folder(), folders.Out() + "/d.txt", folders.Out() + "/s.txt");
        TRegistry options(TRootKey::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(options.OpenKey(kToolOptions, true));
        options.WriteString("WireCompression", "sometimes");
        TBoxRecorder recorder;
        TGuiDataModule dataModule;
        EXPECT_FALSE(dataModule.Connected());
        ASSERT_EQ(recorder.Boxes.size(), 2u);
        EXPECT_EQ(recorder.Boxes[0].first, "ApplicationErrorBox");
        EXPECT_EQ(recorder.Boxes[0].second.toStdString(),
                  "Invalid value 'sometimes' for 'WireCompression' (auto, on or off)");
        EXPECT_TRUE(recorder.Boxes[1].second.startsWith(QString::fromUtf8("Грешка при свързване с базата данни!")))
            << recorder.Boxes[1].second.toStdString();
    }
    for (const auto& [stored, compressed] : {std::pair{"on", true}, std::pair{"off", false}, std::pair{"auto", false}}) {
        SCOPED_TRACE(stored);
        TTestFolders folders;
        WriteToolSettings(database->Folder(), folders.Out() + "/d.txt", folders.Out() + "/s.txt");
        TRegistry options(TRootKey::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(options.OpenKey(kToolOptions, true));
        options.WriteString("WireCompression", stored);
        TBoxRecorder recorder;
        TGuiDataModule dataModule;
        ASSERT_TRUE(dataModule.Connected());
        EXPECT_TRUE(recorder.Boxes.empty());
        EXPECT_EQ(QueryConnectionWire().Compressed, std::optional<bool>(compressed));
    }
}
