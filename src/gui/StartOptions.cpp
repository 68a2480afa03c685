/*
 * Reads the command line into TStartOptions, tells whether a display is named and supplies the
 * help text. The parser goes through the arguments once, left to right, and stops at the first
 * error. Qt's options are recognised by two tables, mainly to know which of them use up the next
 * argument; argv itself is left unchanged for Qt to read. NamesADisplay later weighs the stored
 * platform and display against the environment.
 */
#include "StartOptions.h"

#include "AppConst.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// Qt's own options (QGuiApplication, QApplication and the X11 platform) that take a value.
constexpr std::array<std::string_view, 21> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "name", "title", "geometry", "style", "stylesheet",
    "visual", "ncols", "im", "fn", "font", "bg", "fg"};
// Those that take none.
constexpr std::array<std::string_view, 7> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb",
                                                      "sync", "cmap", "testability"};

template <std::size_t N>
bool IsOneOf(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "-name", "--name" and "-name=value" as Qt reads them: the bare name and the value after "=".
std::string_view QtOptionName(std::string_view argument)
{
    // The argument must begin with "-", which the caller has checked. "--platform=xcb" loses two
    // characters and is cut at "=" to "platform"; without "=" find gives npos and substr keeps the
    // rest.
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

bool HasEnvironmentValue(const char* name)
{
    // A variable that is set but empty counts as not set.
    const char* value = std::getenv(name);
    return value && *value;
}

std::string CheckRegistryFolder(const std::string& folder)
{
    std::error_code error;
    // A folder that does not exist yet passes; only something else standing at that path is
    // refused.
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error))
        return "--registry: '" + folder + "' is not a folder";
    return std::string();
}

} // namespace

TStartOptions ParseStartOptions(int argc, char** argv)
{
    TStartOptions options;
    // The returned copy keeps whatever was parsed before the error, so "--help x" has both Help
    // and Error set. Callers must look at Error first.
    const auto fail = [&options](std::string message) {
        options.Error = std::move(message);
        return options;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options.Help = true;
        } else if (argument == "--version") {
            options.Version = true;
        } else if (argument == "--registry" || argument.starts_with("--registry=")) {
            std::string folder;
            if (argument.starts_with("--registry="))
                folder = argument.substr(std::strlen("--registry="));
            else if (i + 1 < argc)
                folder = argv[++i];
            // Catches "--registry=", an empty argument and "--registry" in last place alike.
            if (folder.empty())
                return fail("--registry needs a folder");
            if (std::string problem = CheckRegistryFolder(folder); !problem.empty())
                return fail(problem);
            options.RegistryFolder = folder;
        } else if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
            const std::string_view name = QtOptionName(argument);
            const bool inlineValue = argument.find('=') != std::string_view::npos;
            if (IsOneOf(kQtFlags, name))
                continue;
            if (!IsOneOf(kQtOptionsWithValue, name))
                return fail("unknown option '" + std::string(argument) + "'");
            std::string value;
            if (inlineValue) {
                // Cut at the first "=" only, so "-title=a=b" gives "a=b".
                value = std::string(argument.substr(argument.find('=') + 1));
            } else {
                // The value has to be used up here: in "-style fusion" the word "fusion" would
                // otherwise end as an unexpected argument.
                if (i + 1 >= argc)
                    return fail("-" + std::string(name) + " needs a value");
                value = argv[++i];
            }
            // Only these two matter to NamesADisplay; the other values are dropped here and Qt
            // takes them from argv.
            if (name == "platform")
                options.QtPlatform = value;
            else if (name == "display")
                options.QtDisplay = value;
        } else {
            // Bare words, "-", "--" and an empty argument end here.
            return fail("unexpected argument '" + std::string(argument) + "'");
        }
    }
    return options;
}

bool NamesADisplay(const TStartOptions& options)
{
    const char* environmentPlatform = std::getenv("QT_QPA_PLATFORM");
    // The command line wins over QT_QPA_PLATFORM, even with an empty value.
    const std::string platform = options.QtPlatform.value_or(environmentPlatform ? environmentPlatform : "");
    // An empty platform leaves the choice to Qt and is treated as needing a display. The prefix
    // test also covers names such as "wayland-egl", while "offscreen" needs no display and answers
    // true at once.
    const bool windowSystem = platform.empty() || platform.starts_with("xcb") || platform.starts_with("wayland");
    return !windowSystem || (options.QtDisplay && !options.QtDisplay->empty()) || HasEnvironmentValue("DISPLAY")
        || HasEnvironmentValue("WAYLAND_DISPLAY");
}

std::string StartOptionsHelp()
{
    return std::string("Usage: export-kredora [--registry DIR] [-h | --help | --version]\n"
                       "\n"
                       "Opens the window of ") +
           AppConst::ApplicationTitle +
           ": exports deliveries and sales of the pharmacy\n"
           "database into the import files of the accounting program.\n"
           "Settings: ~/.config/Orvanta/registry. See export-kredora(1).\n"
           "\n"
           "  --registry DIR  the registry store's folder\n"
           "  -h, --help      show this text\n"
           "  --version       show the program's version\n"
           "\n"
           "Qt's own options (-platform, -display, -style, ...) are passed to Qt.\n"
           "ISC_USER and ISC_PASSWORD in the environment give the database user and password.\n";
}
