/*
 * Converts Windows-1251 and UTF-16LE text to UTF-8, recognises UTF-16 by its first bytes and makes
 * text fit to display. Both converters turn their input into code points and share AppendUtf8 for
 * the output. PrintableText walks its input with Utf8SequenceLength, escaping what that function
 * rejects. The functions keep no state between calls.
 */
#include "TextEncoding.h"

#include <cstdint>

namespace {

// Unicode code points of the bytes 0x80..0xFF of Windows-1251 (0x98 is unassigned).
const uint16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Picks the shortest form for the code point and puts six bits in each byte after the first:
// U+0416 becomes D0 96. It checks nothing, so callers must pass no surrogate and nothing above
// U+10FFFF.
void AppendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length; 0 marks a byte that cannot begin a
        // sequence, such as a continuation byte.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // C0 and C1 could only encode ASCII in two bytes, so they are refused. The length is held
        // against the end of the text before the loop below reads the continuation bytes.
        if (length == 0 || (length > 1 && lead < 0xC2 && length == 2) || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

std::string Cp1251ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // ASCII bytes are their own code points. Byte 0xC6 takes table entry 0x46, U+0416; the
        // unassigned 0x98 comes out as U+FFFD.
        AppendUtf8(out, byte < 0x80 ? byte : kCp1251High[byte - 0x80]);
    }
    return out;
}

std::string MessageToUtf8(const std::string& text)
{
    // Windows-1251 text whose bytes happen to form valid sequences stays as it is, since the bytes
    // alone cannot tell the two apart.
    return IsValidUtf8(text) ? text : Cp1251ToUtf8(text);
}

// Returns the length of the well-formed sequence at `at`, or 0 when there is none. `at` must lie
// inside the text, because the lead byte is read without a check.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The allowed range of the second byte, which some lead bytes narrow.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // encode a surrogate.
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0 a second byte below 90 would be an overlong form; after F4 one above 8F would
        // pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

// Copies well-formed characters and writes control characters and malformed bytes as \x and two
// hex digits, so a line feed becomes \x0A. A backslash in the text is not escaped, so the result
// cannot be decoded back with certainty.
std::string PrintableText(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        const auto lead = static_cast<unsigned char>(text[at]);
        // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F.
        const bool control = length == 1 ? lead < 0x20 || lead == 0x7F
                                         : length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
        if (length > 0 && !control) {
            shown.append(text, at, length);
            at += length;
        } else {
            shown += "\\x";
            shown += kHex[lead >> 4];
            shown += kHex[lead & 15];
            // Only one byte is consumed, so reading resumes at the very next one. For C2 85 this
            // gives \xC2, and then \x85, as a lone continuation byte has length 0.
            ++at;
        }
    }
    return shown;
}

// Without a mark, four bytes are needed and the first two characters must have a zero high byte:
// 41 00 42 00 is little-endian. Other unmarked text counts as None.
TUtf16Form Utf16FormOf(std::string_view bytes)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE)
        return TUtf16Form::LittleEndianMarked;
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF)
        return TUtf16Form::BigEndianMarked;
    // No text of an 8-bit encoding holds NUL bytes; two ASCII characters as UTF-16 begin this way.
    if (bytes.size() >= 4 && byte(0) != 0 && byte(1) == 0 && byte(2) != 0 && byte(3) == 0)
        return TUtf16Form::LittleEndian;
    if (bytes.size() >= 4 && byte(0) == 0 && byte(1) != 0 && byte(2) == 0 && byte(3) != 0)
        return TUtf16Form::BigEndian;
    return TUtf16Form::None;
}

const char* Utf16FormName(TUtf16Form form)
{
    switch (form) {
    case TUtf16Form::LittleEndianMarked: return "UTF-16LE with a byte-order mark";
    case TUtf16Form::LittleEndian: return "UTF-16LE without a byte-order mark";
    case TUtf16Form::BigEndianMarked: return "UTF-16BE with a byte-order mark";
    case TUtf16Form::BigEndian: return "UTF-16BE without a byte-order mark";
    case TUtf16Form::None: break;
    }
    return "not UTF-16";
}

// Gives nothing for an odd number of bytes or an unpaired surrogate, never a partial result. Empty
// input and a lone byte-order mark both give an empty string.
std::optional<std::string> Utf16LeToUtf8(std::string_view bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::size_t at = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                             static_cast<unsigned char>(bytes[1]) == 0xFE
                         ? 2
                         : 0;
    const auto unitAt = [&](std::size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    std::string out;
    out.reserve(bytes.size());
    while (at < bytes.size()) {
        uint32_t unit = unitAt(at);
        at += 2;
        // A low surrogate is valid only after a high one, and the branch below consumes those.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The size is even and `at` moves by twos, so being below the end means that a whole
            // unit is left.
            if (at >= bytes.size())
                return std::nullopt;
            const uint32_t low = unitAt(at);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            at += 2;
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, unit);
    }
    return out;
}
