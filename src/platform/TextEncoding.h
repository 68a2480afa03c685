#pragma once

#include <string>

// The database hands out texts in Windows-1251; messages for the user are UTF-8.
bool IsValidUtf8(const std::string& text);
std::string Cp1251ToUtf8(const std::string& text);
// A message that may carry Windows-1251 bytes (for example a server error quoting a value),
// made readable as UTF-8: kept when it already is valid UTF-8, else converted.
std::string MessageToUtf8(const std::string& text);
