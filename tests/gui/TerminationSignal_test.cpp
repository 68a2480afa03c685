#include "AppTestSupport.h"
#include "gui/ApplicationErrorBox.h"
#include "gui/GuiDataModule.h"
#include "gui/MainForm.h"
#include "gui/TerminationSignal.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelObjCtrls.h"
#include "components/ZelObjectDateTimePicker.h"
#include "database/DatabaseChecks.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "platform/RegistryFolder.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// As main does it, before the database client library starts its threads. The test program's
// QApplication runs no thread of its own on the offscreen platform, which the first test checks.
void BlockTerminationSignals()
{
    TTerminationSignals::BlockInProcess();
}

int ThreadCount()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
}

// Runs the event loop until something ends it; a loop that nothing ends gives 99.
int RunEventLoop()
{
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QApplication::exit(99); });
    fallback.start(10000);
    return QApplication::exec();
}

// Records and closes every modal box that opens while it lives.
class TBoxRecorder {
public:
    TBoxRecorder()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                Texts << MessageBoxText(modal);
                modal->close();
            }
        });
        m_timer.start();
    }
    QStringList Texts;

private:
    QTimer m_timer;
};

} // namespace

TEST(TerminationSignal, ClosesTheWindowsAndEndsTheEventLoop)
{
    ASSERT_EQ(ThreadCount(), 1);
    BlockTerminationSignals();
    QWidget window;
    window.show();
    int exitCode = -1;
    {
        TTerminationSignal terminationSignal;
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        exitCode = RunEventLoop();
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(window.isVisible());
}

// A signal while the window program exports: the export stops without a message (no success,
// no error box), its files are closed, and the program ends through its event loop.
class TerminationDuringExport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_database = TestDatabase::Create();
        std::ifstream script(std::string(KREDORA_DB_DIR) + "/generate.sql", std::ios::binary);
        std::ostringstream text;
        text << script.rdbuf();
        s_database->Execute(text.str());
        s_database->Execute("EXECUTE PROCEDURE SP_GENERATE_DATA(8000, 2000, 2025);");
    }
    static void TearDownTestSuite() { s_database.reset(); }

    void SetUp() override
    {
        BlockTerminationSignals();
        QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
        InstallApplicationErrorBox();
        m_folders = std::make_unique<TTestFolders>();
        WriteToolSettings(s_database->Folder(), DeliveriesFile(), SalesFile());
        m_dataModule = std::make_unique<TGuiDataModule>();
        m_mainForm = std::make_unique<TMainFrm>();
        m_mainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_mainForm.get()));
        RunUntilIdle();
        m_mainForm->dtpStartDate->SetDateTime(EncodeDate(2025, 1, 1));
        m_mainForm->dtpEndDate->SetDateTime(EncodeDate(2025, 12, 31));
    }
    void TearDown() override
    {
        m_mainForm.reset();
        m_dataModule.reset();
        m_folders.reset();
    }

    std::string DeliveriesFile() const { return m_folders->Out() + "/Import_Deliveries.txt"; }
    std::string SalesFile() const { return m_folders->Out() + "/Import_Sales.txt"; }

    // Exports with a signal sent by `sendSignal`, then runs the event loop the signal ends.
    void ExportAndEnd(const std::function<void()>& sendSignal)
    {
        TBoxRecorder boxes;
        int exitCode = -1;
        {
            TTerminationSignal terminationSignal;
            sendSignal();
            QTest::mouseClick(m_mainForm->btnExport, Qt::LeftButton);
            EXPECT_FALSE(m_mainForm->WaitForm().isVisible());
            exitCode = RunEventLoop();
        }
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(" | ").toStdString();
        EXPECT_FALSE(m_mainForm->isVisible());
        // closed: no descriptor of the process points at the files any more
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const auto target = std::filesystem::read_symlink(entry.path(), error).string();
            EXPECT_NE(target, DeliveriesFile());
            EXPECT_NE(target, SalesFile());
        }
    }

    static std::unique_ptr<TestDatabase> s_database;
    std::unique_ptr<TTestFolders> m_folders;
    std::unique_ptr<TGuiDataModule> m_dataModule;
    std::unique_ptr<TMainFrm> m_mainForm;
};

std::unique_ptr<TestDatabase> TerminationDuringExport::s_database;

TEST_F(TerminationDuringExport, WhileWritingLines)
{
    // The first message pump of the export runs the timer: the deliveries lines are being written.
    ExportAndEnd([] { QTimer::singleShot(0, [] { ::kill(::getpid(), SIGINT); }); });
    EXPECT_FALSE(FileExists(SalesFile()));
}

TEST_F(TerminationDuringExport, WhileFetching)
{
    // The sales file is opened just before the sales query runs, which takes a while.
    std::thread sender;
    std::atomic<bool> exportEnded = false;
    const std::string salesFile = SalesFile();
    ExportAndEnd([&sender, &exportEnded, salesFile] {
        sender = std::thread([&exportEnded, salesFile] {
            while (!std::filesystem::exists(salesFile))
                if (exportEnded)
                    return;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::kill(::getpid(), SIGHUP);
        });
    });
    exportEnded = true;
    sender.join();
    EXPECT_TRUE(FileExists(SalesFile()));
}

// A signal while a modal box is open: the box is answered on the way out, no export starts, no
// box waits for a click, and the program ends through its event loop.
namespace {

const char* const kToolOptions = "Software\\Orvanta\\ExportKredora\\Options";
const char* const kOldDeliveries = "old deliveries\r\n";
const char* const kOldSales = "old sales\r\n";

// Closes, after a generous deadline, a modal box that is still waiting for the user, and says so.
class TStuckBoxGuard {
public:
    TStuckBoxGuard()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            while (QWidget* modal = QApplication::activeModalWidget()) {
                Stuck << MessageBoxText(modal);
                modal->close();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->done(QDialog::Rejected);
                QApplication::processEvents();
            }
        });
        m_timer.start(30000);
    }
    QStringList Stuck;

private:
    QTimer m_timer;
};

void SendSignalTo(QWidget* box, QStringList& seen, int signalNumber)
{
    seen << MessageBoxText(box);
    ::kill(::getpid(), signalNumber);
}

} // namespace

TEST(TerminationAtABox, TheVersionQuestionStartsNoExport)
{
    BlockTerminationSignals();
    QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
    InstallApplicationErrorBox();
    const auto database = TestDatabase::Create(true);
    database->Execute("UPDATE COMPANY_DATA SET VER_MINOR = 1, VER_RELEASE = 26;");
    TTestFolders folders;
    const std::string deliveries = folders.Out() + "/Import_Deliveries.txt";
    const std::string sales = folders.Out() + "/Import_Sales.txt";
    WriteToolSettings(database->Folder(), deliveries, sales);
    std::ofstream(deliveries, std::ios::binary) << kOldDeliveries;
    std::ofstream(sales, std::ios::binary) << kOldSales;

    TGuiDataModule dataModule;
    ASSERT_TRUE(dataModule.Connected());
    TMainFrm mainForm;
    mainForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainForm));
    RunUntilIdle();
    QStringList seen;
    int exitCode = -1;
    TStuckBoxGuard guard;
    {
        TTerminationSignal terminationSignal;
        WhenModalActive([&seen](QWidget* box) { SendSignalTo(box, seen, SIGTERM); });
        // as a click in the running program: from its event loop
        QTimer::singleShot(0, [&mainForm] { QTest::mouseClick(mainForm.btnExport, Qt::LeftButton); });
        exitCode = RunEventLoop();
    }
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0], AsShown(kOldDatabaseVersionQuestion));
    EXPECT_TRUE(guard.Stuck.isEmpty()) << guard.Stuck.join(" | ").toStdString();
    EXPECT_FALSE(mainForm.isVisible());
    EXPECT_FALSE(mainForm.WaitForm().isVisible());
    EXPECT_EQ(ReadFileBytes(deliveries), kOldDeliveries);
    EXPECT_EQ(ReadFileBytes(sales), kOldSales);
}

// A location value of the wrong type shows boxes one after another at start-up; one signal
// while the first is open ends them all.
TEST(TerminationAtABox, OneSignalEndsEveryStartUpBox)
{
    BlockTerminationSignals();
    QApplication::setApplicationName(QString::fromUtf8("Експорт към Кредора"));
    InstallApplicationErrorBox();
    TTestFolders folders;
    {
        TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(kToolOptions, true));
        registry.WriteInteger("DatabaseHostName", 1);
    }
    QStringList seen;
    TStuckBoxGuard guard;
    {
        TTerminationSignal terminationSignal;
        WhenModalActive([&seen](QWidget* box) { SendSignalTo(box, seen, SIGTERM); });
        TGuiDataModule dataModule;
        EXPECT_FALSE(dataModule.Connected());
        EXPECT_EQ(TTerminationSignals::Received(), SIGTERM);
    }
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].toStdString(), "Invalid data type for 'DatabaseHostName'");
    EXPECT_TRUE(guard.Stuck.isEmpty()) << guard.Stuck.join(" | ").toStdString();
}

namespace {

// The program file, started under the offscreen platform with its registry in `configFolder`
// and the three signals blocked, so that one sent at once is waiting for it when main begins.
pid_t StartWindowProgram(const std::string& configFolder)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("XDG_CONFIG_HOME=", 0) != 0 &&
            std::string(*variable).rfind("QT_QPA_PLATFORM=", 0) != 0)
            environment.emplace_back(*variable);
    environment.push_back("XDG_CONFIG_HOME=" + configFolder);
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = KREDORA_GUI_PATH;
    char* argv[] = {program.data(), nullptr};

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&mask, signalNumber);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, envp.data()), 0);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// The exit status, or minus the killing signal; a program still running after a generous
// deadline is killed (it waits for a click) and gives 1000.
int WaitForEnd(pid_t pid)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return 1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

} // namespace

TEST(TerminationAtABox, TheProgramEndsOnOneSignalDuringItsStartUpBoxes)
{
    TTestFolders folders;
    const std::string config = folders.Root() + "/config";
    std::filesystem::create_directories(config + "/Orvanta/registry");
    SetRegistryFolder(config + "/Orvanta/registry");
    {
        TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(kToolOptions, true));
        registry.WriteInteger("DatabaseHostName", 1);
        registry.WriteString("DeliveriesExportFileName", folders.Out() + "/d.txt");
        registry.WriteString("SalesExportFileName", folders.Out() + "/s.txt");
    }
    SetRegistryFolder(folders.Registry());
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const pid_t pid = StartWindowProgram(config);
        ::kill(pid, signalNumber);
        EXPECT_EQ(WaitForEnd(pid), 0);
        // ended before its main window: nothing of it was remembered
        EXPECT_FALSE(FileExists(config + "/Orvanta/registry/HKEY_CURRENT_USER.reg"));
    }
}
