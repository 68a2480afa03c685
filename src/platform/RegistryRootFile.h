#pragma once

#include "RegistryData.h"
#include "RegistryFormat.h"

#include <optional>
#include <string>

// Reading and writing the file of one root. A missing file is an empty root; a file that
// cannot be read or parsed is a root that cannot be opened (nothing).
// `problem`, when given, then names the file and why (the line and the fault, or the system's
// reason).
std::optional<TRegistryData> LoadRegistryRoot(TRootKey root, std::string* problem = nullptr);

// Why the file of a root cannot be opened: the system's reason (errno) or, for a file that was
// read, the line and fault that make it no file of its root.
struct TRegistryRootFault {
    std::string File;
    int SystemError = 0;
    std::optional<TRegistrySyntaxError> Syntax;
};

// Nothing when the root's file is missing or well formed; else what is wrong with it.
std::optional<TRegistryRootFault> RegistryRootFaultOf(TRootKey root);
// The fault in the store's own words, naming the file.
std::string RegistryRootFaultText(const TRegistryRootFault& fault);

// Nothing when the root's file is missing or well formed; else the text that names the file
// and what is wrong with it.
std::optional<std::string> RegistryRootProblem(TRootKey root);

// Replaces the root's file atomically, creating the registry folder when needed. Refuses
// (false) while the existing file cannot be read or parsed, so that such a file is never
// overwritten.
bool SaveRegistryRoot(TRootKey root, const TRegistryData& data);
