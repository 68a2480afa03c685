#pragma once

#include "platform/RegistryFormat.h"
#include "platform/RegistryRootFile.h"

#include <optional>
#include <string>

// The registry store's faults in the window program's words (Bulgarian, UTF-8).

// Nothing while the machine settings' file is missing or well formed; else which file and why
// it cannot be read.
std::optional<std::string> SettingsStoreReadProblem();

// Nothing when the tool's settings can be written now; else why not: the file cannot be read,
// or the store's folder takes no file.
std::optional<std::string> SettingsStoreWriteProblem();

// Why a root's file cannot be read: the file, then the line and its fault or the system's reason.
std::string SettingsStoreFaultText(const TRegistryRootFault& fault);
// A line's fault, and the system's reason for a file that cannot be read.
const char* SettingsSyntaxFaultText(TRegistrySyntaxFault fault);
std::string SettingsSystemErrorText(int systemError);
