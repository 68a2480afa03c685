#pragma once

#include "RegistryData.h"

#include <optional>
#include <string>

// The text form of Windows registry exports ("Windows Registry Editor Version 5.00"), in which
// the store keeps each root.
inline constexpr const char* RegistryFileHeader = "Windows Registry Editor Version 5.00";

// Parses the text of the root `rootName`. Nothing (no partial result) when the text is not a
// well-formed file of that root.
std::optional<TRegistryData> ParseRegistryText(const std::string& text, const std::string& rootName);

std::string FormatRegistryText(const TRegistryData& data, const std::string& rootName);
