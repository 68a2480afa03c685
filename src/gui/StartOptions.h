#pragma once

#include <optional>
#include <string>

// The window program's own command-line options; Qt's (-platform, -style, ...) pass through.
struct TStartOptions {
    bool Help = false;
    bool Version = false;
    std::optional<std::string> RegistryFolder;
    // Set when the options are wrong: the message for standard error.
    std::string Error;
};

TStartOptions ParseStartOptions(int argc, char** argv);

// The text of --help.
std::string StartOptionsHelp();
