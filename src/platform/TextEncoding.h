#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The database hands out texts in Windows-1251; messages for the user are UTF-8.
bool IsValidUtf8(const std::string& text);
std::string Cp1251ToUtf8(const std::string& text);
// A message that may carry Windows-1251 bytes (for example a server error quoting a value),
// made readable as UTF-8: kept when it already is valid UTF-8, else converted.
std::string MessageToUtf8(const std::string& text);

// The length of the well-formed UTF-8 sequence at `at` (1 for ASCII), or 0 where the bytes there
// are not UTF-8 (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// A text from outside (an argument, a line of a list) made safe to show on a terminal: printable
// UTF-8 is kept, every other byte (control characters, bytes that are not UTF-8, the C1 controls)
// is written as \xNN, as the checker quotes field values.
std::string PrintableText(std::string_view text);
