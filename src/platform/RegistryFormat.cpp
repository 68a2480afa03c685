/*
 * Converts between the text of a registry file and TRegistryData. Reading settles the encoding
 * first, turning UTF-16LE into UTF-8, then splits the text into lines and gives them to a parser
 * that handles one statement at a time: a key line selects the current key, and the value lines
 * after it are stored there. The first fault ends the parse by an exception that does not leave
 * ParseRegistryText, so no partial data comes back. Writing goes through the keys in order and
 * picks a form for each value that the parser reads back.
 */
#include "RegistryFormat.h"

#include "TextEncoding.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace {

// Thrown inside the parser only; ParseRegistryText turns it into "no result" and, when asked,
// the line and the reason.
struct SyntaxError {
    // The default serves the bare SyntaxError{} thrown for a line that starts like no known
    // statement.
    TRegistrySyntaxFault Fault = TRegistrySyntaxFault::NotAStatement;
};

constexpr size_t HexLineWidth = 80;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // compare stops at the end of a shorter text, which then simply counts as different.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Accepts "\n" and "\r\n" endings. Blank lines are kept so that index + 1 is the line number in
// the file; a final line break adds no extra line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint32_t ParseHexNumber(const std::string& text, size_t maxDigits)
{
    // The digit limit also prevents overflow: the callers allow at most 8 digits, which just fill
    // 32 bits.
    if (text.empty() || text.size() > maxDigits)
        throw SyntaxError{TRegistrySyntaxFault::HexNumberOfWrongLength};
    uint32_t number = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            throw SyntaxError{TRegistrySyntaxFault::NotAHexNumber};
        // "1f" gives 1, then 1 * 16 + 15 = 31.
        number = number * 16 + static_cast<uint32_t>(digit);
    }
    return number;
}

// Reads the lines of one file, one logical statement at a time.
class RegistryParser {
public:
    RegistryParser(std::vector<std::string> lines, std::string rootName)
        : m_lines(std::move(lines)), m_rootName(std::move(rootName))
    {
    }

    // Can be run once per parser, because the result is moved out at the end.
    TRegistryData Parse()
    {
        std::string first = m_lines.empty() ? std::string() : m_lines[0];
        // A UTF-8 byte order mark may precede the header. Apart from that the line must match
        // exactly, as it is not trimmed.
        if (StartsWith(first, "\xEF\xBB\xBF"))
            first.erase(0, 3);
        if (first != RegistryFileHeader)
            throw SyntaxError{TRegistrySyntaxFault::WrongFirstLine};
        for (m_next = 1; m_next < m_lines.size();) {
            // Noted before the statement is read, so a fault in a continued byte list is reported
            // at the line where the value began.
            m_statementLine = m_next + 1;
            // m_next moves on before the line is parsed, because ReadHexList takes its
            // continuation lines from there.
            const std::string line = Trimmed(m_lines[m_next++]);
            if (line.empty() || line[0] == ';')
                continue;
            if (line[0] == '[')
                ParseKeyLine(line);
            else if (line[0] == '"' || line[0] == '@')
                ParseValueLine(line);
            else
                throw SyntaxError{};
        }
        return std::move(m_data);
    }

private:
    void ParseKeyLine(const std::string& line)
    {
        if (line.back() != ']' || line.size() < 2)
            throw SyntaxError{TRegistrySyntaxFault::KeyWithoutClosingBracket};
        const std::string inner = line.substr(1, line.size() - 2);
        const size_t slash = inner.find('\\');
        // Without a backslash slash is npos and the whole text is the root name; the path then
        // stays empty and names the root key. "[HKEY_CURRENT_USER\Software\App]" gives the path
        // "Software\App".
        const std::string root = inner.substr(0, slash);
        if (!SameRegistryName(root, m_rootName))
            throw SyntaxError{TRegistrySyntaxFault::KeyOfAnotherRoot};
        std::string path;
        if (slash != std::string::npos && !NormalizeKeyPath(inner.substr(slash + 1), path))
            throw SyntaxError{TRegistrySyntaxFault::InvalidKeyPath};
        // The pointer stays valid while more keys are added, since they live in a deque. A key
        // line that occurs twice continues the same key.
        m_current = &m_data.CreateKey(path);
    }

    void ParseValueLine(const std::string& line)
    {
        if (!m_current)
            throw SyntaxError{TRegistrySyntaxFault::ValueBeforeAnyKey};
        size_t pos = 0;
        TRegistryValue value;
        // "@" stands for the default value, whose name stays empty. For a quoted name, ReadQuoted
        // leaves pos behind the closing quote.
        if (line[0] == '@')
            pos = 1;
        else
            value.Name = ReadQuoted(line, pos);
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        if (pos >= line.size() || line[pos] != '=')
            throw SyntaxError{TRegistrySyntaxFault::NameWithoutEquals};
        ParseData(Trimmed(line.substr(pos + 1)), value);
        // When a name occurs twice under a key, the later line replaces the earlier data.
        m_current->SetValue(std::move(value));
    }

    void ParseData(const std::string& data, TRegistryValue& value)
    {
        if (StartsWith(data, "\"")) {
            size_t pos = 0;
            value.Type = REG_SZ;
            value.Text = ReadQuoted(data, pos);
            if (pos != data.size())
                throw SyntaxError{TRegistrySyntaxFault::TextAfterClosingQuote};
        } else if (StartsWith(data, "dword:")) {
            // The digits are the number, while the bytes are kept lowest first: "dword:0000002a"
            // is stored as 2A 00 00 00.
            const uint32_t number = ParseHexNumber(data.substr(6), 8);
            value.Type = REG_DWORD;
            value.Bytes = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                           static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
        } else if (StartsWith(data, "hex:")) {
            value.Type = REG_BINARY;
            value.Bytes = ReadHexList(data.substr(4));
        } else if (StartsWith(data, "hex(")) {
            const size_t close = data.find("):");
            if (close == std::string::npos)
                throw SyntaxError{TRegistrySyntaxFault::ValueTypeWithoutClose};
            // The type is hexadecimal, without a prefix: "hex(2):" gives 2, REG_EXPAND_SZ. Type
            // numbers without a name here are kept too.
            value.Type = ParseHexNumber(data.substr(4, close - 4), 8);
            value.Bytes = ReadHexList(data.substr(close + 2));
            // A REG_SZ value holds its content in Text only, so the bytes are decoded at once.
            // FormatValue writes this form for texts with line breaks.
            if (value.Type == REG_SZ) {
                value.Text = DecodeUtf16Le(value.Bytes);
                value.Bytes.clear();
            }
        } else {
            throw SyntaxError{TRegistrySyntaxFault::UnknownValueForm};
        }
    }

    // A quoted text starting at `pos`; `pos` ends behind the closing quote. Inside, "\\" is a
    // backslash and "\"" a quote; any other backslash is taken as written.
    static std::string ReadQuoted(const std::string& line, size_t& pos)
    {
        // pos must lie inside the line; both callers have already seen a character there.
        if (line[pos] != '"')
            throw SyntaxError{TRegistrySyntaxFault::NameNotQuoted};
        std::string text;
        for (++pos; pos < line.size(); ++pos) {
            const char c = line[pos];
            if (c == '"') {
                ++pos;
                return text;
            }
            // Skips the escaping backslash so that the character behind it is added. "a\\b" reads
            // as a\b, while "C:\dir" keeps its single backslash because "d" follows it.
            if (c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '\\' || line[pos + 1] == '"'))
                ++pos;
            text += line[pos];
        }
        throw SyntaxError{TRegistrySyntaxFault::QuoteWithoutClose};
    }

    // Comma-separated bytes; a trailing backslash continues the list on the next line.
    std::vector<uint8_t> ReadHexList(std::string list)
    {
        list = Trimmed(list);
        // Each joined line may end in a backslash again. Advancing m_next also keeps Parse from
        // reading these lines as statements of their own.
        while (!list.empty() && list.back() == '\\') {
            list.pop_back();
            if (m_next >= m_lines.size())
                throw SyntaxError{TRegistrySyntaxFault::BytesPastEndOfFile};
            list = Trimmed(list) + Trimmed(m_lines[m_next++]);
        }
        std::vector<uint8_t> bytes;
        // Nothing after the colon is a valid empty value. An empty place between commas or after
        // the last one is a fault, raised by ParseHexNumber.
        if (list.empty())
            return bytes;
        size_t start = 0;
        for (;;) {
            const size_t comma = list.find(',', start);
            // Without a further comma the length passed to substr is huge and is cut at the end of
            // the list.
            bytes.push_back(static_cast<uint8_t>(ParseHexNumber(Trimmed(list.substr(start, comma - start)), 2)));
            if (comma == std::string::npos)
                return bytes;
            start = comma + 1;
        }
    }

public:
    // The first line of the statement being read (1 for the header).
    size_t StatementLine() const { return m_statementLine; }

private:
    std::vector<std::string> m_lines;
    std::string m_rootName;
    // Index of the next unread line, shared by Parse and ReadHexList.
    size_t m_next = 0;
    size_t m_statementLine = 1;
    TRegistryData m_data;
    // The key that value lines go to, inside m_data; null until the first key line.
    TRegistryKey* m_current = nullptr;
};

// The reverse of ReadQuoted: backslashes and quotes get a backslash in front. Line breaks are not
// escaped, so callers must keep them out.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string HexByte(uint8_t byte)
{
    // Two digits and the terminating zero.
    char text[3];
    std::snprintf(text, sizeof text, "%02x", byte);
    return text;
}

// "hex...:" and the bytes, wrapped at regedit's width with a trailing backslash.
std::string HexData(const std::string& lineStart, const std::string& prefix, const std::vector<uint8_t>& bytes)
{
    std::string out;
    std::string line = lineStart + prefix;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const std::string item = HexByte(bytes[i]) + (i + 1 < bytes.size() ? "," : "");
        // The extra 1 leaves room for the trailing backslash, and the last byte never starts a
        // line of its own. A continuation line has 2 blanks and 3 characters a byte: after 25
        // bytes it is 77 long, and 77 + 3 + 1 = 81 exceeds 80, so it breaks there.
        if (line.size() + item.size() + 1 > HexLineWidth && i + 1 < bytes.size()) {
            out += line + "\\\n";
            line = "  ";
        }
        line += item;
    }
    return out + line;
}

std::string FormatValue(const TRegistryValue& value)
{
    const std::string name = value.Name.empty() ? std::string("@") : Quoted(value.Name);
    const std::string lineStart = name + "=";
    switch (value.Type) {
    case REG_SZ:
        // A line break cannot stand inside a quoted text; regedit then writes the UTF-16 bytes.
        if (value.Text.find_first_of("\r\n") != std::string::npos)
            return HexData(lineStart, "hex(1):", EncodeUtf16Le(value.Text));
        return lineStart + Quoted(value.Text);
    case REG_DWORD:
        // A REG_DWORD of another length cannot be written as a number; it leaves the switch and is
        // written as "hex(4):" with its bytes unchanged.
        if (value.Bytes.size() == 4) {
            char text[16];
            const uint32_t number = value.Bytes[0] | (value.Bytes[1] << 8) | (value.Bytes[2] << 16) |
                                    (static_cast<uint32_t>(value.Bytes[3]) << 24);
            std::snprintf(text, sizeof text, "dword:%08x", number);
            return lineStart + text;
        }
        break;
    case REG_BINARY:
        return HexData(lineStart, "hex:", value.Bytes);
    default:
        break;
    }
    // The longest prefix, "hex(ffffffff):", takes 14 characters and the terminating zero.
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.Type));
    return HexData(lineStart, prefix, value.Bytes);
}

}  // namespace

const char* RegistrySyntaxFaultText(TRegistrySyntaxFault fault)
{
    switch (fault) {
    case TRegistrySyntaxFault::NotAStatement:
        return "not a key, a value or a comment";
    case TRegistrySyntaxFault::HexNumberOfWrongLength:
        return "a hexadecimal number of the wrong length";
    case TRegistrySyntaxFault::NotAHexNumber:
        return "not a hexadecimal number";
    case TRegistrySyntaxFault::WrongFirstLine:
        return "the first line is not \"Windows Registry Editor Version 5.00\"";
    case TRegistrySyntaxFault::KeyWithoutClosingBracket:
        return "a key without its closing \"]\"";
    case TRegistrySyntaxFault::KeyOfAnotherRoot:
        return "a key of another root";
    case TRegistrySyntaxFault::InvalidKeyPath:
        return "not a valid key path";
    case TRegistrySyntaxFault::ValueBeforeAnyKey:
        return "a value before any key";
    case TRegistrySyntaxFault::NameWithoutEquals:
        return "a value name without \"=\"";
    case TRegistrySyntaxFault::TextAfterClosingQuote:
        return "text after the closing quote";
    case TRegistrySyntaxFault::ValueTypeWithoutClose:
        return "a value type without \"):\"";
    case TRegistrySyntaxFault::UnknownValueForm:
        return "a value of no known form (a quoted text, dword:, hex: or hex(n):)";
    case TRegistrySyntaxFault::NameNotQuoted:
        return "a name that is not a quoted text";
    case TRegistrySyntaxFault::QuoteWithoutClose:
        return "a quoted text without its closing quote";
    case TRegistrySyntaxFault::BytesPastEndOfFile:
        return "a list of bytes continued past the end of the file";
    case TRegistrySyntaxFault::Utf16BigEndian:
        return "UTF-16 big-endian text; the store is read as UTF-8 or as UTF-16LE (as the registry editor saves it)";
    case TRegistrySyntaxFault::MalformedUtf16:
        return "UTF-16 text that is not well-formed (an odd number of bytes or a lone surrogate)";
    }
    // Reached only for a number that is none of the enumerators; the switch has no default, so a
    // compiler can warn when a new fault lacks its text.
    return "not a key, a value or a comment";
}

std::optional<TRegistryData> ParseRegistryText(const std::string& text, const std::string& rootName,
                                              TRegistrySyntaxError* error)
{
    const auto refused = [error](TRegistrySyntaxFault fault) -> std::optional<TRegistryData> {
        if (error)
            *error = TRegistrySyntaxError{1, fault, RegistrySyntaxFaultText(fault)};
        return std::nullopt;
    };
    std::optional<std::string> converted;
    switch (Utf16FormOf(text)) {
    case TUtf16Form::LittleEndianMarked:
    case TUtf16Form::LittleEndian:
        // The parser works on UTF-8 bytes, so UTF-16LE is converted first, with or without a byte
        // order mark.
        converted = Utf16LeToUtf8(text);
        if (!converted)
            return refused(TRegistrySyntaxFault::MalformedUtf16);
        break;
    case TUtf16Form::BigEndianMarked:
    case TUtf16Form::BigEndian:
        return refused(TRegistrySyntaxFault::Utf16BigEndian);
    case TUtf16Form::None:
        break;
    }
    RegistryParser parser(SplitLines(converted ? *converted : text), rootName);
    try {
        // Only SyntaxError becomes an empty result; other exceptions, such as running out of
        // memory, pass on to the caller. On success error is not touched.
        return parser.Parse();
    } catch (const SyntaxError& syntax) {
        if (error)
            *error = TRegistrySyntaxError{parser.StatementLine(), syntax.Fault, RegistrySyntaxFaultText(syntax.Fault)};
        return std::nullopt;
    }
}

std::string FormatRegistryText(const TRegistryData& data, const std::string& rootName)
{
    std::string text = std::string(RegistryFileHeader) + "\n";
    for (const TRegistryKey& key : data.Keys()) {
        // A blank line precedes each key. The root's own key has an empty path and is written as
        // the root name alone, which ParseKeyLine reads back as "".
        text += "\n[" + rootName + (key.Path.empty() ? "" : "\\" + key.Path) + "]\n";
        for (const TRegistryValue& value : key.Values)
            text += FormatValue(value) + "\n";
    }
    return text;
}
