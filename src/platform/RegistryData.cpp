/*
 * Holds the keys and values of one registry root in memory, together with the rules for names,
 * paths and UTF-16 text. Keys form a flat list of full paths, not a tree: parents, children and
 * whole branches are worked out by comparing paths component by component. Lookups compare names
 * without regard to case but expect paths that NormalizeKeyPath has already cleaned, as they do
 * not normalize them. Searches are linear and the file's order is kept.
 */
#include "RegistryData.h"

#include <QString>

#include <algorithm>

namespace {

QString Folded(const std::string& text)
{
    return QString::fromUtf8(text).toCaseFolded();
}

std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    // The root has no components rather than one empty one; this is what makes every other key
    // count as lying below it.
    if (path.empty())
        return parts;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The first component of `path` below `parent` (both normalized), or "" when `path` does not
// lie below it.
std::string ChildBelow(const std::string& parent, const std::string& path)
{
    const std::vector<std::string> parentParts = Components(parent);
    const std::vector<std::string> pathParts = Components(path);
    // A path of equal or smaller depth cannot lie below the parent. For parent "Software" and path
    // "software\App\X" the answer is "App"; whole components are compared, so "Soft" is not a
    // parent of "Software\App".
    if (pathParts.size() <= parentParts.size())
        return {};
    for (size_t i = 0; i < parentParts.size(); ++i)
        if (!SameRegistryName(parentParts[i], pathParts[i]))
            return {};
    return pathParts[parentParts.size()];
}

}  // namespace

std::string RootKeyName(TRootKey root)
{
    return root == TRootKey::HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::vector<uint8_t> EncodeUtf16Le(const std::string& text)
{
    std::vector<uint8_t> bytes;
    // Works on UTF-16 units, low byte first, so a character outside the basic plane gives two
    // units. "A" becomes 41 00 00 00 with the terminator.
    for (char16_t unit : QString::fromUtf8(text).toStdU16String()) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::string DecodeUtf16Le(const std::vector<uint8_t>& bytes)
{
    std::u16string units;
    // Takes whole pairs only; an odd last byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == u'\0')
            break;
        units.push_back(unit);
    }
    return QString::fromStdU16String(units).toStdString();
}

bool SameRegistryName(const std::string& a, const std::string& b)
{
    // Identical names, the common case, skip the costlier conversion and case folding.
    return a == b || Folded(a) == Folded(b);
}

bool NormalizeKeyPath(const std::string& path, std::string& normalized)
{
    normalized.clear();
    size_t start = 0;
    // When no backslash is left, end is the text's size and start moves one past it, which ends
    // the loop. An empty path makes one pass and stays empty, naming the root.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.find_first_of("\r\n") != std::string::npos)
            return false;
        if (!part.empty()) {
            if (!normalized.empty())
                normalized += '\\';
            normalized += part;
        }
        start = end + 1;
    }
    return true;
}

const TRegistryValue* TRegistryKey::FindValue(const std::string& name) const
{
    for (const TRegistryValue& value : Values)
        if (SameRegistryName(value.Name, name))
            return &value;
    return nullptr;
}

void TRegistryKey::SetValue(TRegistryValue value)
{
    // Matching without case keeps names unique within a key: writing "PATH" over "Path" changes
    // the type and data, and the name stays "Path".
    for (TRegistryValue& existing : Values) {
        if (SameRegistryName(existing.Name, value.Name)) {
            value.Name = existing.Name;
            existing = std::move(value);
            return;
        }
    }
    Values.push_back(std::move(value));
}

bool TRegistryKey::DeleteValue(const std::string& name)
{
    const auto it = std::find_if(Values.begin(), Values.end(),
                                 [&](const TRegistryValue& value) { return SameRegistryName(value.Name, name); });
    if (it == Values.end())
        return false;
    Values.erase(it);
    return true;
}

const TRegistryKey* TRegistryData::FindKey(const std::string& path) const
{
    for (const TRegistryKey& key : m_keys)
        if (SameRegistryName(key.Path, path))
            return &key;
    return nullptr;
}

TRegistryKey* TRegistryData::FindKey(const std::string& path)
{
    // Casting const away is allowed here because this overload runs only on a non-const object.
    return const_cast<TRegistryKey*>(std::as_const(*this).FindKey(path));
}

bool TRegistryData::KeyExists(const std::string& path) const
{
    // The root exists even when nothing is listed. Otherwise "A" exists as soon as "A\B" is
    // listed, though FindKey("A") still gives null.
    if (path.empty() || FindKey(path))
        return true;
    return std::any_of(m_keys.begin(), m_keys.end(),
                       [&](const TRegistryKey& key) { return !ChildBelow(path, key.Path).empty(); });
}

TRegistryKey& TRegistryData::CreateKey(const std::string& path)
{
    if (TRegistryKey* key = FindKey(path))
        return *key;
    // Only the key itself is listed, not its parents; KeyExists and SubKeyNames derive those from
    // the path.
    m_keys.push_back(TRegistryKey{path, {}});
    return m_keys.back();
}

bool TRegistryData::DeleteKey(const std::string& path)
{
    if (path.empty() || !KeyExists(path))
        return false;
    // Erasing from the deque invalidates references and pointers to keys, unlike adding.
    std::erase_if(m_keys, [&](const TRegistryKey& key) {
        return SameRegistryName(key.Path, path) || !ChildBelow(path, key.Path).empty();
    });
    return true;
}

std::vector<std::string> TRegistryData::SubKeyNames(const std::string& path) const
{
    std::vector<std::string> names;
    for (const TRegistryKey& key : m_keys) {
        const std::string child = ChildBelow(path, key.Path);
        if (child.empty())
            continue;
        // Several listed keys can share a child, and the first spelling wins: "A\B", "A\b\C" and
        // "A\D" give "B" and "D" for "A".
        const bool known = std::any_of(names.begin(), names.end(),
                                       [&](const std::string& name) { return SameRegistryName(name, child); });
        if (!known)
            names.push_back(child);
    }
    return names;
}
