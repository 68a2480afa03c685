#include "AppTestSupport.h"
#include "gui/ApplicationErrorBox.h"
#include "gui/GuiDataModule.h"
#include "gui/MainForm.h"
#include "gui/TerminationSignal.h"
#include "components/ZelExecWaitFrm.h"
#include "components/ZelObjCtrls.h"
#include "components/ZelObjectDateTimePicker.h"
#include "database/DatabaseChecks.h"
#include "export/ExportProcessor.h"
#include "platform/ScopeExit.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "platform/RegistryFolder.h"
#include "SilentServer.h"
#include "TestProcess.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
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

bool IsSocket(int fd)
{
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return target.string().starts_with("socket:");
}

// A thread of this process sleeps until the database server answers: the client library polls
// one socket without a time limit, or reads from it. (The kernel's syscall file of a sleeping
// thread: the call's number, then its arguments in hex; poll's first one points at the polled
// descriptors, in this process's own memory.)
bool ThreadWaitsForTheServer(const std::string& task, long* call = nullptr)
{
    std::string stat;
    std::getline(std::ifstream(task + "/stat"), stat);
    const size_t state = stat.rfind(')');
    if (state == std::string::npos || stat.compare(state, 3, ") S") != 0)
        return false;
    long number = -1;
    std::string first, second, third;
    std::ifstream(task + "/syscall") >> number >> first >> second >> third;
    if (call)
        *call = number;
    if (third.empty())
        return false;
    if (number == SYS_poll) {
        if (std::stoull(second, nullptr, 16) != 1 || (std::stoull(third, nullptr, 16) & 0xFFFFFFFFull) != 0xFFFFFFFFull)
            return false;  // one descriptor, time -1
        const auto* polled = reinterpret_cast<const pollfd*>(std::stoull(first, nullptr, 16));
        return IsSocket(polled->fd);
    }
    if (number != SYS_read && number != SYS_recvfrom && number != SYS_recvmsg)
        return false;
    return IsSocket(static_cast<int>(std::stoul(first, nullptr, 16)));
}

// The program's main thread waits for the server's rows: it reads them itself, or it sleeps
// until a thread that fetches them ahead of it has them.
bool MainThreadWaitsForTheServer()
{
    const std::string tasks = "/proc/self/task/";
    const std::string main = std::to_string(::getpid());
    long call = -1;
    if (ThreadWaitsForTheServer(tasks + main, &call))
        return true;
    if (call != SYS_futex)
        return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error))
        if (entry.path().filename() != main && ThreadWaitsForTheServer(entry.path().string()))
            return true;
    return false;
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
    // The sales query runs, which takes a while, once the deliveries file is in place and the
    // sales file's new content has begun (a temporary file ".Import_Sales.txt.xxxxxxxx" beside it).
    std::thread sender;
    std::atomic<bool> exportEnded = false;
    const std::string salesFile = SalesFile();
    const std::string deliveriesFile = DeliveriesFile();
    const auto salesStepStarted = [salesFile, deliveriesFile] {
        std::error_code error;
        if (std::filesystem::file_size(deliveriesFile, error) == 0 || error)
            return false;
        const std::filesystem::path sales(salesFile);
        const std::string temporary = "." + sales.filename().string() + ".";
        for (const auto& entry : std::filesystem::directory_iterator(sales.parent_path(), error))
            if (entry.path().filename().string().rfind(temporary, 0) == 0)
                return true;
        return false;
    };
    // The signal goes while the window program's thread waits for the server's rows.
    std::atomic<bool> sentWhileFetching = false;
    ExportAndEnd([&sender, &exportEnded, &sentWhileFetching, salesStepStarted] {
        sender = std::thread([&exportEnded, &sentWhileFetching, salesStepStarted] {
            while (!(salesStepStarted() && MainThreadWaitsForTheServer()))
                if (exportEnded)
                    return;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sentWhileFetching = true;
            ::kill(::getpid(), SIGHUP);
        });
    });
    exportEnded = true;
    sender.join();
    EXPECT_TRUE(sentWhileFetching);
    EXPECT_FALSE(FileExists(SalesFile())) << "the unfinished side leaves no file it created";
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

// The program file, started with its registry in `configFolder` on the platform of `platform`.
// With `signalsPending` it starts with the three signals blocked, so that one sent at once is
// waiting for it when main begins; otherwise with the default mask, as from a shell. Its
// standard error goes to `errorFile` when one is named.
std::unique_ptr<TTestProcess> StartWindowProgram(const std::string& configFolder, const char* platform = "offscreen",
                                                 bool signalsPending = true, const std::string& errorFile = std::string())
{
    TTestProcessOptions options;
    options.In = options.Out = options.Err = {TTestStream::Inherit, "", -1};
    options.OwnEnvironment = true;
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("XDG_CONFIG_HOME=", 0) != 0 &&
            std::string(*variable).rfind("QT_QPA_PLATFORM=", 0) != 0)
            options.Environment.emplace_back(*variable);
    options.Environment.push_back("XDG_CONFIG_HOME=" + configFolder);
    options.Environment.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    if (signalsPending)
        options.Blocked = {SIGINT, SIGTERM, SIGHUP};
    if (!errorFile.empty())
        options.Err = TTestStream::ToFile(errorFile);
    auto program = std::make_unique<TTestProcess>(KREDORA_GUI_PATH, std::vector<std::string>(), options);
    EXPECT_TRUE(program->Started()) << "errno " << program->StartError();
    return program;
}

// The exit status, or minus the killing signal; a program still running after a generous
// deadline is killed (it waits for a click) and gives 1000.
int WaitForEnd(TTestProcess& program)
{
    bool inTime = true;
    const TTestProcessEnd end = program.Wait(std::chrono::seconds(60), &inTime);
    return inTime ? end.Status : 1000;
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
        const auto program = StartWindowProgram(config);
        const pid_t pid = program->Pid();
        ::kill(pid, signalNumber);
        EXPECT_EQ(WaitForEnd(*program), 128 + signalNumber);
        // ended before its main window: nothing of it was remembered
        EXPECT_FALSE(FileExists(config + "/Orvanta/registry/HKEY_CURRENT_USER.reg"));
    }
}


// The client library waits for a silent server up to its connect timeout whatever signal
// comes; a signal then ends the program at once with 128 + its number: it tries no other key,
// shows no box and remembers nothing.
TEST(TerminationWhileConnecting, TheProgramEndsWithoutTryingTheNextKey)
{
    TTestFolders folders;
    const std::string config = folders.Root() + "/config";
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(config + "/Orvanta/registry");
        const TSilentServer pharmacyServer;
        const TSilentServer toolServer;
        SetRegistryFolder(config + "/Orvanta/registry");
        {
            TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(registry.OpenKey("Software\\Orvanta\\Medikon2\\Options", true));
            registry.WriteString("DatabaseHostName", pharmacyServer.Host());
            registry.WriteString("DatabaseFolder", folders.Root() + "/db");
        }
        {
            TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(registry.OpenKey(kToolOptions, true));
            registry.WriteString("DatabaseHostName", toolServer.Host());
            registry.WriteString("DatabaseFolder", folders.Root() + "/db");
            registry.WriteString("DeliveriesExportFileName", folders.Out() + "/d.txt");
            registry.WriteString("SalesExportFileName", folders.Out() + "/s.txt");
        }
        SetRegistryFolder(folders.Registry());
        const auto program = StartWindowProgram(config, "offscreen", false);
        const pid_t pid = program->Pid();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!pharmacyServer.HasWaitingClient() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(pharmacyServer.HasWaitingClient()) << "the program did not connect";
        ::kill(pid, signalNumber);
        EXPECT_EQ(WaitForEnd(*program), 128 + signalNumber);
        EXPECT_FALSE(toolServer.HasWaitingClient()) << "the program went on to the next key";
        EXPECT_FALSE(FileExists(config + "/Orvanta/registry/HKEY_CURRENT_USER.reg"));
        EXPECT_FALSE(FileExists(folders.Out() + "/d.txt"));
    }
}

// The program file on an X display (a virtual one under xvfb-run), its windows seen and clicked
// through xdotool: a signal while a box of the real program is open.
namespace {

std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (const size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, count);
        ::pclose(pipe);
    }
    return output;
}

std::vector<std::string> VisibleWindowsOf(pid_t pid)
{
    std::istringstream lines(CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    std::vector<std::string> windows;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            windows.push_back(line);
    return windows;
}

// The visible windows of the program whose title is `title` exactly.
std::vector<std::string> VisibleWindowsTitled(pid_t pid, const std::string& title)
{
    std::vector<std::string> titled;
    for (const std::string& window : VisibleWindowsOf(pid))
        if (CommandOutput("xdotool getwindowname " + window + " 2>/dev/null") == title + "\n")
            titled.push_back(window);
    return titled;
}

// Polls until `ready` holds; false after a generous deadline.
bool WaitUntil(const std::function<bool()>& ready)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

int WindowWidth(const std::string& window)
{
    std::istringstream lines(CommandOutput("xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("WIDTH=", 0) == 0)
            return std::stoi(line.substr(6));
    return 0;
}

// The last line of a text, with its line end (what a program wrote last on standard error).
std::string LastLine(const std::string& text)
{
    const size_t end = text.empty() ? 0 : text.size() - 1;
    const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return start == std::string::npos || end == 0 ? text : text.substr(start + 1);
}

// The program's one visible window, once there is one; "" after a generous deadline.
std::string MainWindowOf(pid_t pid)
{
    std::vector<std::string> windows;
    if (!WaitUntil([&] { return (windows = VisibleWindowsOf(pid)).size() == 1; }))
        return std::string();
    return windows[0];
}

// Clicks the main window's export button until a second window of the program shows (the wait
// window or a box): a click before the window takes input is lost.
bool ClickExport(pid_t pid, const std::string& mainWindow)
{
    // the export button: 8 pixels into the right-hand column of 134, 10 down, 118 x 28
    const std::string click = "xdotool mousemove --window " + mainWindow + " " +
                              std::to_string(WindowWidth(mainWindow) - 134 + 8 + 59) + " 24 click 1";
    return WaitUntil([&, nextClick = std::chrono::steady_clock::time_point()]() mutable {
        if (VisibleWindowsOf(pid).size() == 2)
            return true;
        if (std::chrono::steady_clock::now() >= nextClick) {
            CommandOutput(click);
            nextClick = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        }
        return false;
    });
}

// Sets the start of the period to 01.01.YEAR, key by key as people type: a click into the day
// of the end date (left at 272, 12 in the window, 112 x 22), Shift+Tab back to the start
// date's year, the year, Shift+Tab to its month, "01".
void TypeStartOfYear(const std::string& mainWindow, const std::string& year)
{
    CommandOutput("xdotool windowfocus --sync " + mainWindow + " 2>/dev/null; xdotool mousemove --window " +
                  mainWindow + " 277 23 click 1; xdotool key shift+Tab; xdotool type --delay 30 " + year +
                  "; xdotool key shift+Tab; xdotool type --delay 30 01");
}

// Holds the program stopped (SIGSTOP) while `reached` looks at it, so that what it sees is
// where the program is when the signal comes; lets it go on until it gets there. False when
// the program ended first or never got there.
// Stops the program, sends the signal if it is where `reached` says, and lets it go on. Nothing
// when the program has ended.
enum class TStopped { Ended, NotThere, Signalled };
TStopped SignalIfThere(pid_t pid, int signalNumber, const std::function<bool()>& reached)
{
    ::kill(pid, SIGSTOP);
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status))
        return TStopped::Ended;
    const bool there = reached();
    if (there)
        ::kill(pid, signalNumber);
    ::kill(pid, SIGCONT);
    return there ? TStopped::Signalled : TStopped::NotThere;
}

bool SignalAtMoment(pid_t pid, int signalNumber, const std::function<bool()>& reached)
{
    TStopped stopped = TStopped::NotThere;
    WaitUntil([&] { return (stopped = SignalIfThere(pid, signalNumber, reached)) != TStopped::NotThere; });
    return stopped == TStopped::Signalled;
}

// Stops the program the moment a file whose name begins with `prefix` appears in `folder`
// (created or renamed there), then sends the signal if the program is where `reached` says.
// The moment of a file that begins a short stretch of the run is caught however short it is.
class TSignalAtNewFile {
public:
    explicit TSignalAtNewFile(const std::string& folder)
        : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~TSignalAtNewFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TSignalAtNewFile(const TSignalAtNewFile&) = delete;
    TSignalAtNewFile& operator=(const TSignalAtNewFile&) = delete;

    bool Signal(pid_t pid, int signalNumber, const std::string& prefix, const std::function<bool()>& reached)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_fd >= 0 && std::chrono::steady_clock::now() < giveUp) {
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            if (NewFileBegins(prefix))
                return SignalIfThere(pid, signalNumber, reached) == TStopped::Signalled;
        }
        return false;
    }

private:
    bool NewFileBegins(const std::string& prefix)
    {
        alignas(inotify_event) char buffer[16384];
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string(event->name).rfind(prefix, 0) == 0)
                return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        return false;
    }

    int m_fd;
};

class TerminationOnTheDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        const bool display = QGuiApplication::platformName() == QLatin1String("xcb") &&
                             !CommandOutput("command -v xdotool").empty();
        if (display)
            return;
        if (std::getenv("KREDORA_REQUIRE_X11"))
            FAIL() << "KREDORA_REQUIRE_X11 is set, but there is no X display with xdotool";
        GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb) and xdotool";
    }

    static void TearDownTestSuite() { s_generated.reset(); }

    // A database with enough rows that each side of an export of 2025 takes a while (a second
    // or so here), so that the test, looking every few hundredths of a second, finds the
    // program in it; one for the suite.
    static const TestDatabase& GeneratedDatabase()
    {
        if (!s_generated) {
            s_generated = TestDatabase::Create();
            std::ifstream script(std::string(KREDORA_DB_DIR) + "/generate.sql", std::ios::binary);
            std::ostringstream text;
            text << script.rdbuf();
            s_generated->Execute(text.str());
            s_generated->Execute("EXECUTE PROCEDURE SP_GENERATE_DATA(8000, 30000, 2025);");
        }
        return *s_generated;
    }

    std::string DeliveriesFile() const { return m_folders.Out() + "/Import_Deliveries.txt"; }
    std::string SalesFile() const { return m_folders.Out() + "/Import_Sales.txt"; }
    std::string ErrorFile() const { return m_folders.Root() + "/stderr.txt"; }

    // The program on the generated database, its main window up with the period from 2025 on.
    std::unique_ptr<TTestProcess> StartOnGeneratedDatabase(std::string& mainWindow)
    {
        UseProgramRegistry();
        WriteToolSettings(GeneratedDatabase().Folder(), DeliveriesFile(), SalesFile());
        auto program = StartWindowProgram(ConfigFolder(), "xcb", false, ErrorFile());
        mainWindow = MainWindowOf(program->Pid());
        if (!mainWindow.empty())
            TypeStartOfYear(mainWindow, "2025");
        return program;
    }

    // What an export of the same deliveries writes without the window.
    std::string ReferenceDeliveries()
    {
        const std::string file = m_folders.Root() + "/reference-d.txt";
        TGuiDataModule dataModule;
        TSettings settings(&dataModule);
        SetAppSettings(&settings);
        TScopeExit forget([] { SetAppSettings(nullptr); });
        TExportProcessor processor(nullptr, file, std::string());
        processor.StartDate = EncodeDate(2025, 1, 1);
        processor.EndDate = Today();
        TExportResult result;
        processor.Execute(TExportOperations{1}, result);
        return ReadFileBytes(file);
    }

    std::set<std::string> OutputFiles() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folders.Out()))
            names.insert(entry.path().filename().string());
        return names;
    }

    static std::unique_ptr<TestDatabase> s_generated;

    // The registry of the program in a folder of the test's own.
    std::string ConfigFolder() const { return m_folders.Root() + "/config"; }
    void UseProgramRegistry() const
    {
        std::filesystem::create_directories(ConfigFolder() + "/Orvanta/registry");
        SetRegistryFolder(ConfigFolder() + "/Orvanta/registry");
    }

    TTestFolders m_folders;
};

std::unique_ptr<TestDatabase> TerminationOnTheDisplay::s_generated;

} // namespace

TEST_F(TerminationOnTheDisplay, ASignalAtTheVersionQuestionEndsTheProgramWithoutExporting)
{
    const auto database = TestDatabase::Create(true);
    database->Execute("UPDATE COMPANY_DATA SET VER_MINOR = 1, VER_RELEASE = 26;");
    const std::string deliveries = m_folders.Out() + "/Import_Deliveries.txt";
    const std::string sales = m_folders.Out() + "/Import_Sales.txt";
    std::ofstream(deliveries, std::ios::binary) << kOldDeliveries;
    std::ofstream(sales, std::ios::binary) << kOldSales;
    UseProgramRegistry();
    WriteToolSettings(database->Folder(), deliveries, sales);

    const auto program = StartWindowProgram(ConfigFolder(), "xcb", false);
    const pid_t pid = program->Pid();
    const std::string mainWindow = MainWindowOf(pid);
    ASSERT_FALSE(mainWindow.empty()) << "no main window";
    ASSERT_TRUE(ClickExport(pid, mainWindow)) << "no question";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(*program), 128 + SIGTERM);
    EXPECT_EQ(ReadFileBytes(deliveries), kOldDeliveries);
    EXPECT_EQ(ReadFileBytes(sales), kOldSales);
}

TEST_F(TerminationOnTheDisplay, ASignalAtTheFirstStartUpBoxEndsTheProgram)
{
    UseProgramRegistry();
    {
        TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(kToolOptions, true));
        registry.WriteInteger("DatabaseHostName", 1);
    }
    const auto program = StartWindowProgram(ConfigFolder(), "xcb", false);
    const pid_t pid = program->Pid();
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindowsOf(pid).size() == 1; })) << "no box";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(*program), 128 + SIGTERM);
    EXPECT_FALSE(FileExists(ConfigFolder() + "/Orvanta/registry/HKEY_CURRENT_USER.reg"));
}

// Any of the three signals ends the window program with 128 + its number, and one line on
// standard error says so.
TEST_F(TerminationOnTheDisplay, TheProgramEndsWith128PlusTheSignalsNumber)
{
    for (const auto& [signalNumber, name] :
         std::vector<std::pair<int, std::string>>{{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        const auto database = TestDatabase::Create();
        UseProgramRegistry();
        WriteToolSettings(database->Folder(), DeliveriesFile(), SalesFile());
        const auto program = StartWindowProgram(ConfigFolder(), "xcb", false, ErrorFile());
        const pid_t pid = program->Pid();
        ASSERT_FALSE(MainWindowOf(pid).empty()) << "no main window";
        ::kill(pid, signalNumber);
        EXPECT_EQ(WaitForEnd(*program), 128 + signalNumber);
        EXPECT_EQ(LastLine(ReadFileBytes(ErrorFile())),
                  "export-kredora: ended by " + name + " (signal " + std::to_string(signalNumber) + ")\n");
    }
}

// A signal while the box that ends an export is open: the one signal dismisses the box and ends
// the program with 128 + its number and its usual line; the export's files stay in place.
TEST_F(TerminationOnTheDisplay, ASignalAtTheEndOfExportBoxEndsTheProgram)
{
    const auto database = TestDatabase::Create();
    for (const auto& [signalNumber, name] :
         std::vector<std::pair<int, std::string>>{{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        std::ofstream(DeliveriesFile(), std::ios::binary) << kOldDeliveries;
        std::ofstream(SalesFile(), std::ios::binary) << kOldSales;
        UseProgramRegistry();
        WriteToolSettings(database->Folder(), DeliveriesFile(), SalesFile());
        const auto program = StartWindowProgram(ConfigFolder(), "xcb", false, ErrorFile());
        const pid_t pid = program->Pid();
        const std::string mainWindow = MainWindowOf(pid);
        ASSERT_FALSE(mainWindow.empty()) << "no main window";
        ASSERT_TRUE(ClickExport(pid, mainWindow)) << "no wait window";
        ASSERT_TRUE(WaitUntil([&] { return VisibleWindowsTitled(pid, "Информация").size() == 1; }))
            << "no box at the end of the export";
        ::kill(pid, signalNumber);
        EXPECT_EQ(WaitForEnd(*program), 128 + signalNumber);
        EXPECT_EQ(LastLine(ReadFileBytes(ErrorFile())),
                  "export-kredora: ended by " + name + " (signal " + std::to_string(signalNumber) + ")\n");
        EXPECT_NE(ReadFileBytes(DeliveriesFile()), kOldDeliveries);
        EXPECT_NE(ReadFileBytes(SalesFile()), kOldSales);
        EXPECT_EQ(OutputFiles(), (std::set<std::string>{"Import_Deliveries.txt", "Import_Sales.txt"}));
    }
}

// SIGTERM while the window program exports: it ends with 143 and says the export was
// interrupted; the side that was not complete keeps its earlier file, and nothing is left
// beside the files.
TEST_F(TerminationOnTheDisplay, SIGTERMDuringAnExportKeepsTheEarlierFiles)
{
    const std::string interrupted = "export-kredora: the export was interrupted by SIGTERM (signal 15)\n";
    struct TMoment {
        const char* Name;
        bool DeliveriesInPlace;
    };
    for (const TMoment& moment : {TMoment{"as the wait window shows", false}, TMoment{"in the sales side", true}}) {
        SCOPED_TRACE(moment.Name);
        std::ofstream(DeliveriesFile(), std::ios::binary) << kOldDeliveries;
        std::ofstream(SalesFile(), std::ios::binary) << kOldSales;
        std::string mainWindow;
        const auto program = StartOnGeneratedDatabase(mainWindow);
        const pid_t pid = program->Pid();
        ASSERT_FALSE(mainWindow.empty()) << "no main window";
        // The sales side begins with the new content of the sales file beside it.
        TSignalAtNewFile salesSide(m_folders.Out());
        ASSERT_TRUE(ClickExport(pid, mainWindow)) << "no wait window";
        const auto there = [&] {
            if (VisibleWindowsOf(pid).size() != 2 || ReadFileBytes(SalesFile()) != kOldSales)
                return false;
            return (ReadFileBytes(DeliveriesFile()) != kOldDeliveries) == moment.DeliveriesInPlace;
        };
        const bool sent = moment.DeliveriesInPlace ? salesSide.Signal(pid, SIGTERM, ".Import_Sales.txt.", there)
                                                   : SignalAtMoment(pid, SIGTERM, there);
        ASSERT_TRUE(sent) << "the export never got there";
        EXPECT_EQ(WaitForEnd(*program), 128 + SIGTERM);
        EXPECT_EQ(LastLine(ReadFileBytes(ErrorFile())), interrupted);
        EXPECT_EQ(ReadFileBytes(DeliveriesFile()),
                  moment.DeliveriesInPlace ? ReferenceDeliveries() : std::string(kOldDeliveries));
        EXPECT_EQ(ReadFileBytes(SalesFile()), kOldSales);
        EXPECT_EQ(OutputFiles(), (std::set<std::string>{"Import_Deliveries.txt", "Import_Sales.txt"}));
    }
}

// The wait window's cancel button of the program file, pressed with the mouse or with Esc while
// the deliveries are being exported: the export stops, both earlier files stay, nothing is left
// beside them, and the program goes on until it is ended (then with no export running).
TEST_F(TerminationOnTheDisplay, TheCancelButtonStopsTheExportAndKeepsTheFiles)
{
    struct TPress {
        const char* Name;
        std::function<void(const std::string& waitWindow)> Press;
    };
    const std::vector<TPress> presses = {
        {"Esc", [](const std::string&) { CommandOutput("xdotool key Escape"); }},
        {"a click on the button",
         [](const std::string& waitWindow) {
             // the button: 121 x 22 at the right edge of the panel of 29 below the message
             CommandOutput("xdotool mousemove --window " + waitWindow + " " +
                           std::to_string(WindowWidth(waitWindow) - 4 - 60) + " " +
                           std::to_string(70 + 14) + " click 1");
         }},
    };
    for (const TPress& press : presses) {
        SCOPED_TRACE(press.Name);
        std::ofstream(DeliveriesFile(), std::ios::binary) << kOldDeliveries;
        std::ofstream(SalesFile(), std::ios::binary) << kOldSales;
        std::string mainWindow;
        const auto program = StartOnGeneratedDatabase(mainWindow);
        const pid_t pid = program->Pid();
        ASSERT_FALSE(mainWindow.empty()) << "no main window";
        ASSERT_TRUE(ClickExport(pid, mainWindow)) << "no wait window";
        std::string waitWindow;
        // The press waits in the X server's queue while the program is stopped at the moment.
        const bool pressed = SignalAtMoment(pid, SIGCONT, [&] {
            const std::vector<std::string> windows = VisibleWindowsOf(pid);
            if (windows.size() != 2 || ReadFileBytes(DeliveriesFile()) != kOldDeliveries)
                return false;
            waitWindow = windows[0] == mainWindow ? windows[1] : windows[0];
            press.Press(waitWindow);
            return true;
        });
        ASSERT_TRUE(pressed) << "the export never got there";
        EXPECT_TRUE(WaitUntil([&] { return VisibleWindowsOf(pid).size() == 1; })) << "the wait window stayed";
        // Still running, the main window usable: a signal now ends no export.
        ::kill(pid, SIGTERM);
        EXPECT_EQ(WaitForEnd(*program), 128 + SIGTERM);
        EXPECT_EQ(LastLine(ReadFileBytes(ErrorFile())), "export-kredora: ended by SIGTERM (signal 15)\n");
        // The program takes the press at its next message pump, in the deliveries side or, when
        // that was just complete, in the sales side: never a half file.
        const std::string deliveries = ReadFileBytes(DeliveriesFile());
        if (deliveries != kOldDeliveries) {
            EXPECT_EQ(deliveries, ReferenceDeliveries());
        }
        EXPECT_EQ(ReadFileBytes(SalesFile()), kOldSales);
        EXPECT_EQ(OutputFiles(), (std::set<std::string>{"Import_Deliveries.txt", "Import_Sales.txt"}));
    }
}
