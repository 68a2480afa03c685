/*
 * Maps INI sections and names to string values below one registry key. Integer and Boolean access
 * is layered on string access: ReadBool calls ReadInteger, which calls ReadString, and the writers
 * likewise end in WriteString.
 */
#include "RegIniFile.h"

#include <charconv>

namespace {

bool ParseDecimal(const std::string& text, int32_t& number)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no leading "+", so it is skipped here; "+5" gives 5. "+-5" keeps its "+"
    // and is therefore refused.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    const auto [stop, error] = std::from_chars(begin, end, number);
    // The whole text must be used up: "12x" stops at "x" and fails, as does a number outside 32
    // bits.
    return begin != end && error == std::errc() && stop == end;
}

}  // namespace

TRegIniFile::TRegIniFile(const std::string& key) : TRegIniFile(TRootKey::HKEY_CURRENT_USER, key)
{
}

TRegIniFile::TRegIniFile(TRootKey root, const std::string& key, bool canCreate, TRegAccess access)
    : TRegistry(root, access)
{
    if (access == TRegAccess::ReadOnly)
        OpenKeyReadOnly(key);
    else
        OpenKey(key, canCreate);
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& name,
                                    const std::string& defaultValue) const
{
    const TRegistryKey* key = FindKeyBelow(section);
    const TRegistryValue* value = key ? key->FindValue(name) : nullptr;
    return value ? StringValue(*value, name) : defaultValue;
}

void TRegIniFile::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    WriteValueBelow(section, TRegistryValue{name, REG_SZ, value, {}});
}

int32_t TRegIniFile::ReadInteger(const std::string& section, const std::string& name, int32_t defaultValue) const
{
    int32_t number = 0;
    // A missing value reads as "", which does not parse, so it ends in the default like malformed
    // text does.
    return ParseDecimal(ReadString(section, name, std::string()), number) ? number : defaultValue;
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& name, int32_t value)
{
    WriteString(section, name, std::to_string(value));
}

bool TRegIniFile::ReadBool(const std::string& section, const std::string& name, bool defaultValue) const
{
    return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const std::string& section, const std::string& name, bool value)
{
    WriteString(section, name, value ? "1" : "0");
}
