// The program file on an X display (a virtual one under xvfb-run), its windows found, typed
// into and clicked through xdotool: the login box, --registry, a signal with the settings
// window open.
#include "AppTestSupport.h"
#include "TestProcess.h"
#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"
#include "settings/SettingsKeys.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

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

std::vector<std::string> VisibleWindowsOf(pid_t pid)
{
    std::istringstream lines(CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    std::vector<std::string> windows;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            windows.push_back(line);
    return windows;
}

// The window's title as UTF-8 (_NET_WM_NAME).
std::string WindowName(const std::string& window)
{
    const std::string line = CommandOutput("xprop -id " + window + " _NET_WM_NAME 2>/dev/null");
    const size_t first = line.find('"');
    const size_t last = line.rfind('"');
    if (first == std::string::npos || last <= first)
        return std::string();
    return line.substr(first + 1, last - first - 1);
}

// The visible window of the program whose title satisfies `matches`, else "".
std::string WindowNamed(pid_t pid, const std::function<bool(const std::string&)>& matches)
{
    for (const std::string& window : VisibleWindowsOf(pid))
        if (matches(WindowName(window)))
            return window;
    return std::string();
}

int WindowWidth(const std::string& window)
{
    std::istringstream lines(CommandOutput("xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("WIDTH=", 0) == 0)
            return std::stoi(line.substr(6));
    return 0;
}

// The exit status, or minus the killing signal; a program still running after a generous
// deadline is killed and gives 1000.
int WaitForEnd(TTestProcess& program)
{
    bool inTime = true;
    const TTestProcessEnd end = program.Wait(std::chrono::seconds(60), &inTime);
    return inTime ? end.Status : 1000;
}

// Keys through the X server's test extension (a program ignores keys sent to it as events):
// the window takes the input focus first. The text is plain ASCII.
void TypeInto(const std::string& window, const std::string& text, const char* finalKey)
{
    CommandOutput("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool type --delay 30 '" + text +
                  "'; xdotool key " + finalKey);
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class ProgramOnTheDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        const bool display = QGuiApplication::platformName() == QLatin1String("xcb") &&
                             !CommandOutput("command -v xdotool").empty();
        if (!display) {
            if (std::getenv("KREDORA_REQUIRE_X11"))
                FAIL() << "KREDORA_REQUIRE_X11 is set, but there is no X display with xdotool";
            GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb) and xdotool";
        }
        m_database = TestDatabase::Create(true);
    }

    // The program with its registry named by --registry (its usual folder lies elsewhere and
    // stays empty), without a session bus, with the default signal mask.
    std::unique_ptr<TTestProcess> StartProgram(const std::vector<std::string>& moreEnvironment = {})
    {
        TTestProcessOptions options;
        options.In = options.Out = options.Err = {TTestStream::Inherit, "", -1};
        options.InheritSignals = true;
        options.OwnEnvironment = true;
        for (char** variable = environ; *variable; ++variable) {
            const std::string text(*variable);
            if (text.rfind("XDG_CONFIG_HOME=", 0) != 0 && text.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
                text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 && text.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                text.rfind("ISC_", 0) != 0)
                options.Environment.push_back(text);
        }
        options.Environment.push_back("XDG_CONFIG_HOME=" + UnusedConfigFolder());
        options.Environment.push_back("QT_QPA_PLATFORM=xcb");
        options.Environment.insert(options.Environment.end(), moreEnvironment.begin(), moreEnvironment.end());
        auto program = std::make_unique<TTestProcess>(KREDORA_GUI_PATH,
                                                      std::vector<std::string>{"--registry", m_folders.Registry()}, options);
        EXPECT_TRUE(program->Started()) << "errno " << program->StartError();
        return program;
    }

    std::string UnusedConfigFolder() const { return m_folders.Root() + "/config"; }
    std::string MachineFile() const { return m_folders.Registry() + "/HKEY_LOCAL_MACHINE.reg"; }

    // Waits for the connected main window ("Експорт към Кредора [.../Medikon2.gdb]").
    std::string ConnectedMainWindow(pid_t pid)
    {
        std::string window;
        WaitUntil([&] {
            window = WindowNamed(pid, [](const std::string& name) { return EndsWith(name, "/Medikon2.gdb]"); });
            return !window.empty();
        });
        return window;
    }

    TTestFolders m_folders;
    std::unique_ptr<TestDatabase> m_database;
};

TEST_F(ProgramOnTheDisplay, TheLoginBoxTakesTheUserAndPasswordTheServerWants)
{
    WriteToolSettings(m_database->Folder(), m_folders.Out() + "/d.txt", m_folders.Out() + "/s.txt");
    TRegIniFile(TRootKey::HKEY_LOCAL_MACHINE, ExportKredoraOptionsKey).WriteString("", "DatabasePassword", "wrong-one");
    const std::string before = ReadFileBytes(MachineFile());

    const auto program = StartProgram();
    const pid_t pid = program->Pid();
    std::string login;
    ASSERT_TRUE(WaitUntil([&] {
        login = WindowNamed(pid, [](const std::string& name) { return name == "Вход в базата данни"; });
        return !login.empty();
    })) << "no login box";
    // The box has the focus in its password field (the user name is filled in).
    TypeInto(login, TestDatabase::SysdbaPassword(), "Return");
    const std::string mainWindow = ConnectedMainWindow(pid);
    EXPECT_FALSE(mainWindow.empty()) << "not connected after the login";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(*program), 128 + SIGTERM);
    EXPECT_EQ(ReadFileBytes(MachineFile()), before) << "a login not to be remembered is not written";
    EXPECT_FALSE(std::filesystem::exists(UnusedConfigFolder() + "/Orvanta")) << "--registry was not used";
}

TEST_F(ProgramOnTheDisplay, ASignalWithTheSettingsWindowOpenWritesNoSetting)
{
    WriteToolSettings(m_database->Folder(), m_folders.Out() + "/d.txt", m_folders.Out() + "/s.txt");
    const std::string before = ReadFileBytes(MachineFile());
    const auto program = StartProgram();
    const pid_t pid = program->Pid();
    const std::string mainWindow = ConnectedMainWindow(pid);
    ASSERT_FALSE(mainWindow.empty()) << "no connected main window";
    // the settings button: 8 pixels into the right-hand column of 134, 44 down, 118 x 28
    const std::string click = "xdotool mousemove --window " + mainWindow + " " +
                              std::to_string(WindowWidth(mainWindow) - 134 + 8 + 59) + " 58 click 1";
    std::string settings;
    ASSERT_TRUE(WaitUntil([&, nextClick = std::chrono::steady_clock::time_point()]() mutable {
        settings = WindowNamed(pid, [](const std::string& name) { return name == "Настройки на програмата"; });
        if (!settings.empty())
            return true;
        if (std::chrono::steady_clock::now() >= nextClick) {
            CommandOutput(click);
            nextClick = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        }
        return false;
    })) << "no settings window";
    // A new host typed into the first field and taken by leaving it.
    TypeInto(settings, "other-host", "Tab");
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(*program), 128 + SIGTERM);
    EXPECT_EQ(ReadFileBytes(MachineFile()), before);
}

// A session bus of the test's own, which activates no service: only the test's own stand-ins
// answer on it, never the user's keyring.
class TPrivateSessionBus {
public:
    explicit TPrivateSessionBus(const std::string& folder)
    {
        const std::string config = folder + "/bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:dir=" << folder << "</listen>"
                                 "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                                 "<allow own=\"*\"/>"
                                 "</policy></busconfig>\n";
        TTestProcessOptions options;
        options.Out = TTestStream::ToFile(folder + "/address");
        m_daemon = std::make_unique<TTestProcess>(
            KREDORA_DBUS_DAEMON, std::vector<std::string>{"--config-file=" + config, "--nofork", "--print-address"},
            options);
        const std::string addressFile = folder + "/address";
        if (m_daemon->WaitFor([&] { return ReadWholeFile(addressFile).find('\n') != std::string::npos; })) {
            m_address = ReadWholeFile(addressFile);
            m_address.resize(m_address.find('\n'));
        }
    }

    // Empty when the bus did not start.
    const std::string& Address() const { return m_address; }

private:
    std::unique_ptr<TTestProcess> m_daemon;
    std::string m_address;
};

// A desktop secret store that is locked keeps the start-up waiting for the user to unlock it;
// a termination signal then ends the program in order, and no setting is written.
TEST_F(ProgramOnTheDisplay, ASignalWhileALockedSecretStoreKeepsTheStartWaiting)
{
    if (std::string(KREDORA_DBUS_DAEMON).empty())
        GTEST_SKIP() << "needs dbus-daemon";
    WriteToolSettings(m_database->Folder(), m_folders.Out() + "/d.txt", m_folders.Out() + "/s.txt");
    const std::string before = ReadFileBytes(MachineFile());
    const std::string busFolder = m_folders.Root() + "/bus";
    std::filesystem::create_directory(busFolder);
    const TPrivateSessionBus bus(busFolder);
    ASSERT_FALSE(bus.Address().empty()) << "the session bus did not start";
    const std::string busVariable = "DBUS_SESSION_BUS_ADDRESS=" + bus.Address();

    TTestProcessOptions storeOptions;
    storeOptions.Err = {TTestStream::Pipe, "", -1};
    storeOptions.OwnEnvironment = true;
    storeOptions.Environment = {busVariable, "QT_QPA_PLATFORM=offscreen"};
    TTestProcess store(KREDORA_LOCKED_SECRET_STORE_PATH, {}, storeOptions);
    ASSERT_TRUE(store.WaitForError([](const std::string& said) { return said.find("ready\n") != std::string::npos; }))
        << store.ErrSoFar();

    const auto program = StartProgram({busVariable});
    // The program asked for the remembered login and now waits on the unlock prompt.
    ASSERT_TRUE(
        store.WaitForError([](const std::string& said) { return said.find("prompted\n") != std::string::npos; }))
        << store.ErrSoFar();
    EXPECT_FALSE(program->HasEnded());
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(WaitForEnd(*program), 128 + SIGTERM);
    EXPECT_EQ(ReadFileBytes(MachineFile()), before);
    EXPECT_FALSE(std::filesystem::exists(m_folders.Registry() + "/HKEY_CURRENT_USER.reg"))
        << "the main window's choices are not written either: it never opened";
}

} // namespace
