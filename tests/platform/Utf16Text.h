#pragma once

#include <string>
#include <string_view>

// A text as Windows tools save "Unicode": the byte-order mark FF FE (unless told otherwise), then
// each UTF-16 code unit low byte first.
inline std::string Utf16LeBytes(std::u16string_view text, bool mark = true)
{
    std::string bytes = mark ? std::string("\xFF\xFE") : std::string();
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}
