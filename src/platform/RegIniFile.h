#pragma once

#include "Registry.h"

// INI-style access to one registry key: a section is a subkey of it (an empty section names
// the key itself), integers and Booleans are stored as decimal strings ("1"/"0").
//
// The key is opened at construction; whether that worked can be asked with HasCurrentKey().
// Reads through a key that is not open give the default; writes raise
// "Failed to set data for '%s'".
class TRegIniFile : public TRegistry {
public:
    // HKEY_CURRENT_USER, read and write, the key created when missing.
    explicit TRegIniFile(const std::string& key);
    TRegIniFile(TRootKey root, const std::string& key, bool canCreate = true,
                TRegAccess access = TRegAccess::ReadWrite);

    using TRegistry::ReadInteger;
    using TRegistry::ReadString;
    using TRegistry::WriteInteger;
    using TRegistry::WriteString;

    // The value's text; the default when the value or the section is missing (an existing
    // empty value gives ""). "Invalid data type for '%s'" for a value that is not a string.
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue) const;
    void WriteString(const std::string& section, const std::string& name, const std::string& value);

    // The default also when the text is not a decimal 32-bit integer.
    int32_t ReadInteger(const std::string& section, const std::string& name, int32_t defaultValue) const;
    void WriteInteger(const std::string& section, const std::string& name, int32_t value);

    // True when the stored integer is not 0.
    bool ReadBool(const std::string& section, const std::string& name, bool defaultValue) const;
    void WriteBool(const std::string& section, const std::string& name, bool value);
};
