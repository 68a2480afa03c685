#include "AppTestSupport.h"
#include "gui/ApplicationErrorBox.h"
#include "gui/GuiDataModule.h"
#include "gui/MainForm.h"
#include "gui/TerminationSignal.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelObjCtrls.h"
#include "components/ZelObjectDateTimePicker.h"
#include "platform/DateTime.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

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
