#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The two roots of the registry store.
enum class TRootKey { HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER };

// "HKEY_LOCAL_MACHINE" / "HKEY_CURRENT_USER": the name in key lines and of the root's file.
std::string RootKeyName(TRootKey root);

// Value types as Windows numbers them.
enum : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
};

// One value of a key. REG_SZ keeps its text (UTF-8); every other type keeps its bytes as
// Windows stores them (REG_DWORD four bytes little-endian, REG_EXPAND_SZ UTF-16LE with the
// terminating zero).
struct TRegistryValue {
    std::string Name;  // as written; "" is the key's default value
    uint32_t Type = REG_SZ;
    std::string Text;
    std::vector<uint8_t> Bytes;
};

struct TRegistryKey {
    std::string Path;  // below the root, components joined with "\", as written
    std::vector<TRegistryValue> Values;

    const TRegistryValue* FindValue(const std::string& name) const;
    // Replaces a value of the same name (keeping its place and written name) or appends it.
    void SetValue(TRegistryValue value);
    bool DeleteValue(const std::string& name);
};

// UTF-8 text to UTF-16LE bytes with a terminating zero, as REG_EXPAND_SZ holds it, and back
// (the text ends at the first zero).
std::vector<uint8_t> EncodeUtf16Le(const std::string& text);
std::string DecodeUtf16Le(const std::vector<uint8_t>& bytes);

// Key and value names compare without regard to letter case.
bool SameRegistryName(const std::string& a, const std::string& b);

// "a\\b\" -> "a\b": empty components dropped. Answers false when a component cannot be
// kept in the text form (a line break in it).
bool NormalizeKeyPath(const std::string& path, std::string& normalized);

// The keys of one root in the order of its file. A key exists when it is listed or when a
// listed key lies below it.
class TRegistryData {
public:
    const TRegistryKey* FindKey(const std::string& path) const;
    TRegistryKey* FindKey(const std::string& path);
    bool KeyExists(const std::string& path) const;
    TRegistryKey& CreateKey(const std::string& path);
    // Removes the key and everything below it; false when it does not exist.
    bool DeleteKey(const std::string& path);
    std::vector<std::string> SubKeyNames(const std::string& path) const;
    const std::deque<TRegistryKey>& Keys() const { return m_keys; }

private:
    std::deque<TRegistryKey> m_keys;  // references stay valid when keys are added
};
