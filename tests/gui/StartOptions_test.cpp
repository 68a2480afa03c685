// The window program's command line: its own options, Qt's, and anything else refused.
#include "gui/StartOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Takes the arguments without the program's name. The argv pointers lead into this local copy,
// which dies on return, so the returned options must hold text of their own.
TStartOptions Parse(std::vector<std::string> arguments)
{
    // Done before the pointers are gathered, because inserting moves the strings.
    arguments.insert(arguments.begin(), "export-kredora");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // As main gets it: the closing null is not counted, so one argument gives a count of 2 and
    // three pointers.
    argv.push_back(nullptr);
    return ParseStartOptions(static_cast<int>(arguments.size()), argv.data());
}

// Sets or removes environment values for the object's life.
class TEnvironment {
public:
    // Name each variable once: the destructor restores in the order given, so for a repeated name
    // the value set here first would win over the original one.
    explicit TEnvironment(std::vector<std::pair<const char*, std::optional<std::string>>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            // Copied, since setenv may invalidate what getenv returned; nullopt means unset, which
            // differs from an empty value.
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        }
    }
    ~TEnvironment()
    {
        for (const auto& [name, value] : m_saved)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

} // namespace

TEST(StartOptions, UnknownOptionsAndArgumentsAreErrors)
{
    // One case needs a path that exists but is no folder, so a real file is made.
    const std::string file = std::filesystem::temp_directory_path() / "kredora-start-options-file";
    std::ofstream(file) << "not a folder";
    const struct {
        std::vector<std::string> Arguments;
        std::string Error;
    } cases[] = {
        {{"--registy", "/tmp"}, "unknown option '--registy'"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--registry"}, "--registry needs a folder"},
        {{"--registry="}, "--registry needs a folder"},
        {{"--registry", file}, "--registry: '" + file + "' is not a folder"},
        {{"-platform"}, "-platform needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.front());
        EXPECT_EQ(Parse(c.Arguments).Error, c.Error);
    }
    std::filesystem::remove(file);
}

TEST(StartOptions, OwnAndQtOptionsAreTaken)
{
    // The closing -h shows that -reverse and -style=fusion do not swallow what follows them.
    const TStartOptions options =
        Parse({"--registry", "/tmp/r", "-platform", "offscreen", "--display=:26", "-reverse", "-style=fusion", "-h"});
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.RegistryFolder, "/tmp/r");
    EXPECT_EQ(options.QtPlatform, "offscreen");
    EXPECT_EQ(options.QtDisplay, ":26");
    EXPECT_TRUE(options.Help);
    EXPECT_EQ(Parse({"--registry=/tmp/q", "--version"}).RegistryFolder, "/tmp/q");
}

TEST(StartOptions, QtsPlatformAndDisplayOptionsNameADisplay)
{
    // Cleared so that the cases below depend on their arguments alone; xcb without DISPLAY names
    // no display.
    const TEnvironment noDisplay({{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                                  {"QT_QPA_PLATFORM", std::nullopt}});
    const struct {
        std::vector<std::string> Arguments;
        bool Named;
    } cases[] = {
        {{}, false},
        {{"-platform", "xcb"}, false},
        {{"-platform", "offscreen"}, true},
        {{"-display", ":26"}, true},
        {{"--platform=minimal"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.empty() ? "(none)" : c.Arguments.front() + " " + c.Arguments.back());
        EXPECT_EQ(NamesADisplay(Parse(c.Arguments)), c.Named);
    }
    // Destroyed before noDisplay, so it puts back the unset state and noDisplay then the original
    // one.
    const TEnvironment offscreen({{"QT_QPA_PLATFORM", std::optional<std::string>("offscreen")}});
    EXPECT_TRUE(NamesADisplay(Parse({})));
    // The option outranks the variable, which still says offscreen.
    EXPECT_FALSE(NamesADisplay(Parse({"-platform", "wayland"})));
}
