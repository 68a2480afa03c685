#pragma once

#include "RegistryData.h"
#include "RegistryException.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TRegAccess { ReadWrite, ReadOnly };

// What a value holds, as a reader sees it.
enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// Access to one root of the registry store through one open key at a time.
//
// Opening a key reads the root's file; reads see the root as it was then, plus this object's
// own writes. Every write reads the file again, changes it and replaces it atomically, so the
// root on disk is complete after each one. Key paths are relative to the open key, or to the
// root when no key is open or the path starts with "\".
class TRegistry {
public:
    TRegistry();  // HKEY_CURRENT_USER, read and write
    explicit TRegistry(TRootKey root, TRegAccess access = TRegAccess::ReadWrite);
    virtual ~TRegistry() = default;

    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    TRootKey RootKey() const { return m_root; }
    void SetRootKey(TRootKey root);  // closes the open key
    TRegAccess Access() const { return m_access; }
    void SetAccess(TRegAccess access) { m_access = access; }

    // False when the root cannot be opened, the key does not exist (and may not or cannot be
    // created) or the path is not a valid key path; the open key then stays as it was.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    bool HasCurrentKey() const { return m_currentPath.has_value(); }
    // The open key's path below the root ("" for the root itself or when none is open).
    std::string CurrentPath() const { return m_currentPath.value_or(std::string()); }

    bool KeyExists(const std::string& key);
    bool CreateKey(const std::string& key);
    bool DeleteKey(const std::string& key);
    bool HasSubKeys() const;
    std::vector<std::string> GetKeyNames() const;
    std::vector<std::string> GetValueNames() const;

    bool ValueExists(const std::string& name) const;
    TRegDataType GetDataType(const std::string& name) const;  // rdUnknown when missing

    // REG_SZ or REG_EXPAND_SZ; "" when the value is missing; "Invalid data type for '%s'"
    // for any other type.
    std::string ReadString(const std::string& name) const;
    // REG_DWORD; "Failed to get data for '%s'" when missing, "Invalid data type for '%s'" for
    // another type.
    int32_t ReadInteger(const std::string& name) const;
    // REG_BINARY (and the bytes of types without their own reader).
    std::vector<uint8_t> ReadBinaryData(const std::string& name) const;

    // Each write raises "Failed to set data for '%s'" when the store refuses it (no open key,
    // opened read-only, the root cannot be opened, the file cannot be written).
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteBinaryData(const std::string& name, const std::vector<uint8_t>& value);
    bool DeleteValue(const std::string& name);

protected:
    // The text of a REG_SZ or REG_EXPAND_SZ value; "Invalid data type for '%s'" otherwise.
    static std::string StringValue(const TRegistryValue& value, const std::string& name);
    // The key `subKey` below the open key ("" = the open key itself); null when there is none.
    const TRegistryKey* FindKeyBelow(const std::string& subKey) const;
    // Writes `value` into `subKey` below the open key, creating that key when missing.
    void WriteValueBelow(const std::string& subKey, TRegistryValue value);

private:
    std::optional<std::string> ResolvePath(const std::string& key) const;
    bool LoadRoot();
    bool CanWrite() const;
    // Reads the root again, applies `change` and saves; the snapshot follows on success.
    template <typename Change>
    bool ChangeRoot(Change change);
    const TRegistryValue* FindValue(const std::string& name) const;

    TRootKey m_root;
    TRegAccess m_access;
    TRegistryData m_data;
    std::optional<std::string> m_currentPath;
    bool m_currentReadOnly = false;
};
