#pragma once

#include "RegistryData.h"

#include <optional>

// Reading and writing the file of one root. A missing file is an empty root; a file that
// cannot be read or parsed is a root that cannot be opened (nothing).
std::optional<TRegistryData> LoadRegistryRoot(TRootKey root);

// Replaces the root's file atomically, creating the registry folder when needed. Refuses
// (false) while the existing file cannot be read or parsed, so that such a file is never
// overwritten.
bool SaveRegistryRoot(TRootKey root, const TRegistryData& data);
