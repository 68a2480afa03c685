#pragma once

#include "RegistryData.h"

#include <optional>
#include <string>

// Reading and writing the file of one root. A missing file is an empty root; a file that
// cannot be read or parsed is a root that cannot be opened (nothing).
// `problem`, when given, then names the file and why (the line and the fault, or the system's
// reason).
std::optional<TRegistryData> LoadRegistryRoot(TRootKey root, std::string* problem = nullptr);

// Nothing when the root's file is missing or well formed; else the text that names the file
// and what is wrong with it.
std::optional<std::string> RegistryRootProblem(TRootKey root);

// Replaces the root's file atomically, creating the registry folder when needed. Refuses
// (false) while the existing file cannot be read or parsed, so that such a file is never
// overwritten.
bool SaveRegistryRoot(TRootKey root, const TRegistryData& data);
