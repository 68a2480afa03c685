#pragma once

#include <cstddef>
#include <optional>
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

// How a file's bytes are UTF-16 text (as Windows tools save "Unicode"): by the byte-order mark
// FF FE or FE FF, or, without one, by a NUL byte beside each of the first two ASCII characters.
enum class TUtf16Form { None, LittleEndianMarked, LittleEndian, BigEndianMarked, BigEndian };
TUtf16Form Utf16FormOf(std::string_view bytes);
// "UTF-16LE with a byte-order mark", ... for messages.
const char* Utf16FormName(TUtf16Form form);
// UTF-16LE bytes (a leading byte-order mark dropped) as UTF-8; nullopt when they are not
// well-formed UTF-16 (an odd number of bytes, a surrogate without its partner).
std::optional<std::string> Utf16LeToUtf8(std::string_view bytes);
