#pragma once

#include <optional>
#include <string>

// The registry store's faults in the window program's words (Bulgarian, UTF-8).

// Nothing while the machine settings' file is missing or well formed; else which file and why
// it cannot be read.
std::optional<std::string> SettingsStoreReadProblem();

// Nothing when the tool's settings can be written now; else why not: the file cannot be read,
// or the store's folder takes no file.
std::optional<std::string> SettingsStoreWriteProblem();
