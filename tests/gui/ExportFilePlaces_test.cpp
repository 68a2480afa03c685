// Where the window program's export may not write (real main window over the real server): an
// export file that names the database file, a file of the settings store, a folder, or the
// other export file is refused in an error box before anything is written.
#include "AppTestSupport.h"
#include "gui/AppConst.h"
#include "gui/ApplicationErrorBox.h"
#include "gui/GuiDataModule.h"
#include "gui/MainForm.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelObjCtrls.h"
#include "components/ZelObjectDateTimePicker.h"
#include "export/ExportMessages.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "platform/RegistryFolder.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Seeds real.txt in the last case, so that both names there lead to a file that already exists and
// must keep these bytes.
const char* const kOldDeliveries = "old deliveries\r\n";

// The default comparison takes the bytes and the modification time together, so a file rewritten
// with the very same bytes still counts as changed.
struct TFileState {
    std::string Bytes;
    long long ModifiedNs = 0;
    bool operator==(const TFileState&) const = default;
};

// A path that cannot be examined gets a marker state instead of an error, so a file created
// between two calls compares unequal. The time is kept in nanoseconds, since whole seconds would
// hide a quick rewrite: 2 s and 5 ns become 2000000005.
TFileState StateOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {"<missing>", 0};
    return {ReadFileBytes(path), info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

// Links are followed and a missing path answers false, so a file that does not exist yet still
// gets a state to compare.
bool IsFolderPath(const std::string& path)
{
    return std::filesystem::is_directory(path);
}

// The names in a folder with their states.
std::map<std::string, TFileState> FolderListing(const std::string& folder)
{
    // The listing does not go into subfolders; they get a fixed marker. A link to a folder counts
    // as a folder too, so the "db" link of one case does not pull the database into the listing.
    std::map<std::string, TFileState> listing;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        listing[entry.path().filename().string()] =
            entry.is_directory() ? TFileState{"<folder>", 0} : StateOf(entry.path().string());
    return listing;
}

// One database serves the whole suite because these tests must leave it untouched, while the
// folders are made anew in SetUp.
class ExportFilePlaces : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_database = TestDatabase::Create(true); }
    static void TearDownTestSuite() { s_database.reset(); }

    void SetUp() override
    {
        QApplication::setApplicationName(QString::fromUtf8(AppConst::ApplicationTitle));
        InstallApplicationErrorBox();
        m_folders = std::make_unique<TTestFolders>();
    }
    void TearDown() override
    {
        // The window goes first, then the data module that was created before it, and the folders
        // last, once neither of them can still use a file there.
        m_mainForm.reset();
        m_dataModule.reset();
        m_folders.reset();
    }

    void StartProgram(const std::string& deliveries, const std::string& sales)
    {
        // Both export names must be in the settings store before the window is built, as the test
        // hands them to the program nowhere else.
        WriteToolSettings(s_database->Folder(), deliveries, sales);
        // The user's remembered choices exist too, as after any earlier session.
        WriteMainFormValue("Operations", "0,");
        m_dataModule = std::make_unique<TGuiDataModule>();
        m_mainForm = std::make_unique<TMainFrm>();
        m_mainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_mainForm.get()));
        RunUntilIdle();
        m_mainForm->dtpStartDate->SetDateTime(EncodeDate(2026, 10, 1));
        m_mainForm->dtpEndDate->SetDateTime(EncodeDate(2026, 10, 31));
    }

    // Presses the export button; answers the text of the box it opened ("" for none).
    QString ClickExport(bool* waitFormShown = nullptr)
    {
        QString text;
        // The handler has to be in place before the click: the box is modal and keeps the click
        // from returning until it is closed. Without a box the text stays empty and the flag keeps
        // the caller's value.
        WhenModalActive([&text, waitFormShown, this](QWidget* box) {
            text = MessageBoxText(box);
            if (waitFormShown)
                *waitFormShown = m_mainForm->WaitForm().isVisible();
            box->close();
        });
        QTest::mouseClick(m_mainForm->btnExport, Qt::LeftButton);
        return text;
    }

    // An empty name gives the folder itself with a trailing "/", which one of the cases uses as a
    // file name.
    std::string Out(const std::string& name) const { return m_folders->Out() + "/" + name; }

    static std::unique_ptr<TestDatabase> s_database;
    std::unique_ptr<TTestFolders> m_folders;
    std::unique_ptr<TGuiDataModule> m_dataModule;
    std::unique_ptr<TMainFrm> m_mainForm;
};

std::unique_ptr<TestDatabase> ExportFilePlaces::s_database;

// The path stands in quotes exactly as it was given, even when it reached the file through a link;
// "\r" separates the closing sentence.
std::string Refusal(const std::string& subject, const std::string& path, const std::string& reason)
{
    return subject + " \"" + path + "\" " + reason + "\r" + AppConst::NothingWrittenChooseAnother;
}

} // namespace

TEST_F(ExportFilePlaces, RefusedBeforeAnythingIsWritten)
{
    const std::string deliveriesSubject = AppConst::DeliveriesFileSubject;
    const std::string salesSubject = AppConst::SalesFileSubject;
    // The names are functions because the folders are replaced for each case: a path computed
    // while the table is built would point into the old ones. Some of them also create the files
    // and links their case needs.
    struct TCase {
        const char* Name;
        std::function<std::string()> Deliveries;
        std::function<std::string()> Sales;
        // The refusal, from the two names as given.
        std::function<std::string(const std::string&, const std::string&)> Text;
    };
    const std::string database = s_database->Path();
    const std::vector<TCase> cases = {
        {"the deliveries file is the database file", [&] { return database; }, [&] { return Out("s.txt"); },
         [&](const std::string& d, const std::string&) {
             return Refusal(deliveriesSubject, d, AppConst::DatabaseFileRefusal);
         }},
        {"the sales file is the database file through a link",
         [&] { return Out("d.txt"); },
         [&] {
             // The name under "db" differs as text from the database path but leads to the same
             // file, and the refusal must still quote the name as given.
             std::filesystem::create_symlink(s_database->Folder(), Out("db"));
             return Out("db/Medikon2.gdb");
         },
         [&](const std::string&, const std::string& s) {
             return Refusal(salesSubject, s, AppConst::DatabaseFileRefusal);
         }},
        {"the sales file is the machine's settings file", [&] { return Out("d.txt"); },
         [] { return RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE); },
         [&](const std::string&, const std::string& s) {
             return Refusal(salesSubject, s, AppConst::SettingsFileRefusal + ("\"" + s + "\"!"));
         }},
        {"the deliveries file is the user's settings file", [] { return RegistryRootFileName(TRootKey::HKEY_CURRENT_USER); },
         [&] { return Out("s.txt"); },
         [&](const std::string& d, const std::string&) {
             return Refusal(deliveriesSubject, d, AppConst::SettingsFileRefusal + ("\"" + d + "\"!"));
         }},
        {"the deliveries file is a folder", [&] { return m_folders->Out(); }, [&] { return Out("s.txt"); },
         [&](const std::string& d, const std::string&) {
             return Refusal(deliveriesSubject, d, AppConst::FolderRefusal);
         }},
        {"the sales file is a folder", [&] { return Out("d.txt"); }, [&] { return Out(""); },
         [&](const std::string&, const std::string& s) { return Refusal(salesSubject, s, AppConst::FolderRefusal); }},
        {"both files are one", [&] { return Out("both.txt"); }, [&] { return Out("both.txt"); },
         [&](const std::string& d, const std::string& s) {
             return Refusal(salesSubject, s, AppConst::DeliveriesFileAsOther + ("\"" + d + "\"!"));
         }},
        {"both files are one through a link and \"..\"",
         [&] {
             std::ofstream(Out("real.txt"), std::ios::binary) << kOldDeliveries;
             return Out("real.txt");
         },
         [&] {
             // The system follows the link to the out folder, then ".." back up to the root, and
             // so reaches out/real.txt, the file the deliveries name already gave.
             std::filesystem::create_symlink(m_folders->Out(), m_folders->Root() + "/link");
             return m_folders->Root() + "/link/../out/real.txt";
         },
         [&](const std::string& d, const std::string& s) {
             return Refusal(salesSubject, s, AppConst::DeliveriesFileAsOther + ("\"" + d + "\"!"));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The former case's program must end before its folders are replaced; in the first pass
        // both pointers are empty and nothing happens.
        m_mainForm.reset();
        m_dataModule.reset();
        m_folders = std::make_unique<TTestFolders>();
        const std::string deliveries = c.Deliveries();
        const std::string sales = c.Sales();
        StartProgram(deliveries, sales);
        // States are taken after the start, so whatever the program writes while starting is not
        // blamed on the export. Both settings files are watched in every case, not just where they
        // are the target.
        std::map<std::string, TFileState> before;
        for (const std::string& path : {deliveries, sales, database, RegistryRootFileName(TRootKey::HKEY_LOCAL_MACHINE),
                                        RegistryRootFileName(TRootKey::HKEY_CURRENT_USER)})
            if (!IsFolderPath(path))
                before[path] = StateOf(path);
        const auto outBefore = FolderListing(m_folders->Out());

        // Starts as true so that the check below fails if no box opens at all.
        bool waitFormShown = true;
        const QString text = ClickExport(&waitFormShown);
        EXPECT_EQ(text, AsShown(c.Text(deliveries, sales)));
        EXPECT_FALSE(waitFormShown) << "refused before the export began";
        EXPECT_TRUE(m_mainForm->InputEnabled());
        for (const auto& [path, state] : before)
            EXPECT_TRUE(StateOf(path) == state) << path << " was changed";
        EXPECT_EQ(FolderListing(m_folders->Out()), outBefore) << "nothing created";
    }
}

// Devices are written in place, so both files may be one null device (one of the test's own,
// so that a fault never replaces the system's): nothing to refuse, the export runs to its end,
// and the device stays a device.
TEST_F(ExportFilePlaces, BothFilesMayBeOneNullDevice)
{
    const std::string device = m_folders->Root() + "/null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "creating a device node needs root";
    StartProgram(device, device);
    const QString text = ClickExport();
    // A device's lines are not counted: reading it could take for ever.
    EXPECT_EQ(text, AsShown(BuildExportSummaryMessage({true, true}, m_mainForm->dtpStartDate->DateTime(),
                                                      m_mainForm->dtpEndDate->DateTime(), {device, std::nullopt},
                                                      {device, std::nullopt})));
    struct stat info {};
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    // An export that wrote a new file and renamed it over the target would leave a regular file
    // here.
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the null device is still a device";
}
