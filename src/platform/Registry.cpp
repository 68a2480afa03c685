/*
 * Gives access to one root of the store through a snapshot in memory, m_data, and the path of one
 * open key. Opening, testing, creating or deleting a key first loads the root's file into the
 * snapshot; reading values and listing names then work on the snapshot alone. Changes go through
 * ChangeRoot, which loads the file anew, edits that copy, saves it and only then makes it the
 * snapshot. A key must therefore be open before values can be read or written.
 */
#include "Registry.h"

#include "RegistryRootFile.h"

namespace {

[[noreturn]] void RaiseInvalidType(const std::string& name)
{
    throw ERegistryException("Invalid data type for '" + name + "'");
}

[[noreturn]] void RaiseSetFailed(const std::string& name)
{
    throw ERegistryException("Failed to set data for '" + name + "'");
}

std::string JoinPath(const std::string& parent, const std::string& child)
{
    // An empty side adds no backslash, so the root ("") joined with "A" gives "A", and "A" joined
    // with "" stays "A".
    if (parent.empty())
        return child;
    return child.empty() ? parent : parent + "\\" + child;
}

bool ValidValueName(const std::string& name)
{
    // The store's file is read line by line, so a name with a line break in it could not be read
    // back.
    return name.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

TRegistry::TRegistry() : TRegistry(TRootKey::HKEY_CURRENT_USER)
{
}

TRegistry::TRegistry(TRootKey root, TRegAccess access) : m_root(root), m_access(access)
{
}

void TRegistry::SetRootKey(TRootKey root)
{
    // The open path belongs to the old root and would name an unrelated key in the new one.
    CloseKey();
    m_root = root;
}

std::optional<std::string> TRegistry::ResolvePath(const std::string& key) const
{
    std::string path;
    if (!NormalizeKeyPath(key, path))
        return std::nullopt;
    // With "Software\App" open, "Sub" becomes "Software\App\Sub", "\Sub" becomes "Sub" and ""
    // means the open key itself. The test looks at the key as given, because normalizing drops the
    // leading backslash.
    const bool relative = !key.starts_with('\\') && m_currentPath;
    return relative ? JoinPath(*m_currentPath, path) : path;
}

bool TRegistry::LoadRoot()
{
    std::optional<TRegistryData> data = LoadRegistryRoot(m_root);
    if (!data)
        return false;
    // Replacing the snapshot invalidates key and value pointers found in it earlier.
    m_data = std::move(*data);
    return true;
}

bool TRegistry::CanWrite() const
{
    return m_currentPath && !m_currentReadOnly && m_access == TRegAccess::ReadWrite;
}

// The change is applied to a fresh copy, so what others have saved to the file since this object
// loaded it is kept. When loading or saving fails, m_data stays as it was and reads go on as
// before.
template <typename Change>
bool TRegistry::ChangeRoot(Change change)
{
    std::optional<TRegistryData> data = LoadRegistryRoot(m_root);
    if (!data)
        return false;
    change(*data);
    if (!SaveRegistryRoot(m_root, *data))
        return false;
    m_data = std::move(*data);
    return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    const std::optional<std::string> path = ResolvePath(key);
    // The snapshot is refreshed even when the key then turns out to be missing, so a key that
    // stays open may show newer content afterwards.
    if (!path || !LoadRoot())
        return false;
    // A key that exists only because a listed key lies below it counts as present and is not added
    // to the file.
    if (!m_data.KeyExists(*path)) {
        if (!canCreate || m_access != TRegAccess::ReadWrite)
            return false;
        if (!ChangeRoot([&](TRegistryData& data) { data.CreateKey(*path); }))
            return false;
    }
    m_currentPath = *path;
    // Fixed at opening time: a later SetAccess(ReadWrite) does not make a key writable that was
    // opened read-only.
    m_currentReadOnly = m_access == TRegAccess::ReadOnly;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key)
{
    const std::optional<std::string> path = ResolvePath(key);
    if (!path || !LoadRoot() || !m_data.KeyExists(*path))
        return false;
    m_currentPath = *path;
    m_currentReadOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_currentPath.reset();
    m_currentReadOnly = false;
}

bool TRegistry::KeyExists(const std::string& key)
{
    const std::optional<std::string> path = ResolvePath(key);
    return path && LoadRoot() && m_data.KeyExists(*path);
}

bool TRegistry::CreateKey(const std::string& key)
{
    const std::optional<std::string> path = ResolvePath(key);
    if (!path || m_access != TRegAccess::ReadWrite || !LoadRoot())
        return false;
    // An existing key counts as success without writing the file.
    return m_data.KeyExists(*path) || ChangeRoot([&](TRegistryData& data) { data.CreateKey(*path); });
}

bool TRegistry::DeleteKey(const std::string& key)
{
    const std::optional<std::string> path = ResolvePath(key);
    // The empty path is the root, which cannot be deleted. With a key open, "" resolves to that
    // key's path instead, so it can be.
    if (!path || path->empty() || m_access != TRegAccess::ReadWrite || !LoadRoot() || !m_data.KeyExists(*path))
        return false;
    return ChangeRoot([&](TRegistryData& data) { data.DeleteKey(*path); });
}

bool TRegistry::HasSubKeys() const
{
    return !GetKeyNames().empty();
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
    if (!m_currentPath)
        return {};
    return m_data.SubKeyNames(*m_currentPath);
}

std::vector<std::string> TRegistry::GetValueNames() const
{
    std::vector<std::string> names;
    // Null when no key is open, and also when the open key is not listed itself but only implied
    // by a deeper one; both give an empty list.
    if (const TRegistryKey* key = FindKeyBelow(""))
        for (const TRegistryValue& value : key->Values)
            names.push_back(value.Name);
    return names;
}

// The pointer leads into m_data and holds only until the next load or change. Unlike in
// ResolvePath, a leading backslash is dropped, so the result always lies at or below the open key.
const TRegistryKey* TRegistry::FindKeyBelow(const std::string& subKey) const
{
    if (!m_currentPath)
        return nullptr;
    std::string path;
    if (!NormalizeKeyPath(subKey, path))
        return nullptr;
    return m_data.FindKey(JoinPath(*m_currentPath, path));
}

const TRegistryValue* TRegistry::FindValue(const std::string& name) const
{
    const TRegistryKey* key = FindKeyBelow("");
    return key ? key->FindValue(name) : nullptr;
}

bool TRegistry::ValueExists(const std::string& name) const
{
    return FindValue(name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const
{
    const TRegistryValue* value = FindValue(name);
    if (!value)
        return TRegDataType::rdUnknown;
    switch (value->Type) {
    case REG_SZ:
        return TRegDataType::rdString;
    case REG_EXPAND_SZ:
        return TRegDataType::rdExpandString;
    case REG_DWORD:
        return TRegDataType::rdInteger;
    case REG_BINARY:
        return TRegDataType::rdBinary;
    default:
        return TRegDataType::rdUnknown;
    }
}

std::string TRegistry::StringValue(const TRegistryValue& value, const std::string& name)
{
    // Only REG_SZ keeps its content in Text; REG_EXPAND_SZ has it in Bytes as UTF-16LE.
    if (value.Type == REG_SZ)
        return value.Text;
    if (value.Type == REG_EXPAND_SZ)
        return DecodeUtf16Le(value.Bytes);
    RaiseInvalidType(name);
}

std::string TRegistry::ReadString(const std::string& name) const
{
    const TRegistryValue* value = FindValue(name);
    return value ? StringValue(*value, name) : std::string();
}

int32_t TRegistry::ReadInteger(const std::string& name) const
{
    const TRegistryValue* value = FindValue(name);
    if (!value)
        throw ERegistryException("Failed to get data for '" + name + "'");
    // The length is checked as well, since a file can give this type any number of bytes with
    // "hex(4):", and four are indexed below.
    if (value->Type != REG_DWORD || value->Bytes.size() != 4)
        RaiseInvalidType(name);
    const std::vector<uint8_t>& b = value->Bytes;
    // The top byte is made unsigned before the shift, because 0x80 or more shifted by 24 would not
    // fit an int. 2A 00 00 00 gives 42, FF FF FF FF gives -1.
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

std::vector<uint8_t> TRegistry::ReadBinaryData(const std::string& name) const
{
    const TRegistryValue* value = FindValue(name);
    if (!value)
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (value->Type == REG_SZ || value->Type == REG_EXPAND_SZ || value->Type == REG_DWORD)
        RaiseInvalidType(name);
    return value->Bytes;
}

void TRegistry::WriteValueBelow(const std::string& subKey, TRegistryValue value)
{
    std::string subPath;
    // CanWrite comes first and also guarantees an open key, which the dereference of m_currentPath
    // below relies on.
    if (!CanWrite() || !ValidValueName(value.Name) || !NormalizeKeyPath(subKey, subPath))
        RaiseSetFailed(value.Name);
    const std::string path = JoinPath(*m_currentPath, subPath);
    // The value is moved away inside the change, so its name is copied for the error message.
    const std::string name = value.Name;
    if (!ChangeRoot([&](TRegistryData& data) { data.CreateKey(path).SetValue(std::move(value)); }))
        RaiseSetFailed(name);
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    WriteValueBelow("", TRegistryValue{name, REG_SZ, value, {}});
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value)
{
    WriteValueBelow("", TRegistryValue{name, REG_EXPAND_SZ, {}, EncodeUtf16Le(value)});
}

void TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    // Unsigned, so that the shifts split the two's complement bits: -2 is stored as FE FF FF FF.
    const auto bits = static_cast<uint32_t>(value);
    WriteValueBelow("", TRegistryValue{name, REG_DWORD, {},
                                       {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                        static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)}});
}

void TRegistry::WriteBinaryData(const std::string& name, const std::vector<uint8_t>& value)
{
    WriteValueBelow("", TRegistryValue{name, REG_BINARY, {}, value});
}

bool TRegistry::DeleteValue(const std::string& name)
{
    if (!CanWrite() || !ValueExists(name))
        return false;
    const std::string path = *m_currentPath;
    // The key is looked up again by path because the change runs on newly loaded data. If the key
    // has gone from the file meanwhile, nothing is removed and the result is still true.
    return ChangeRoot([&](TRegistryData& data) {
        if (TRegistryKey* key = data.FindKey(path))
            key->DeleteValue(name);
    });
}
