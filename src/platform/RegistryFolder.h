#pragma once

#include "RegistryData.h"

#include <string>

// The folder that holds the root files of the registry store. By default "Orvanta/registry"
// under the user's configuration folder; the command-line exporter and the tests name another
// one for the whole process. An empty folder returns to the default.
void SetRegistryFolder(const std::string& folder);
std::string RegistryFolder();

// "<folder>/HKEY_LOCAL_MACHINE.reg" and "<folder>/HKEY_CURRENT_USER.reg".
std::string RegistryRootFileName(TRootKey root);
// The same file in another folder of the store (the one a child run is given).
std::string RegistryRootFileIn(const std::string& folder, TRootKey root);
