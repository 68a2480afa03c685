#pragma once

#include <optional>
#include <string>

// The window program's own command-line options, and Qt's (-platform, -display, -style, ...),
// which pass through to Qt; any other argument is an error.
struct TStartOptions {
    bool Help = false;
    bool Version = false;
    std::optional<std::string> RegistryFolder;
    // Qt's -platform and -display, which name a display as the environment does.
    std::optional<std::string> QtPlatform;
    std::optional<std::string> QtDisplay;
    // Set when the options are wrong: the message for standard error.
    std::string Error;
};

TStartOptions ParseStartOptions(int argc, char** argv);

// Whether a display to open the window on is named: by Qt's -platform or -display, else by
// QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY. Qt ends a program whose platform cannot start
// with an abort; this is asked before it tries.
bool NamesADisplay(const TStartOptions& options);

// The text of --help.
std::string StartOptionsHelp();
