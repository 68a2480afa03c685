#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

// Column names to column indices; names compare without (ASCII) letter case, the first
// column of a name wins. Lookups take a string_view and allocate nothing.
class FbFieldNames {
public:
    void Clear() { m_indices.clear(); }
    void Add(const std::string& name, int index) { m_indices.emplace(name, index); }
    // -1 when no column has that name.
    int Find(std::string_view name) const
    {
        const auto found = m_indices.find(name);
        return found == m_indices.end() ? -1 : found->second;
    }

private:
    static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const
        {
            size_t hash = 1469598103934665603ull;
            for (char c : text)
                hash = (hash ^ static_cast<unsigned char>(Upper(c))) * 1099511628211ull;
            return hash;
        }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const
        {
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (Upper(a[i]) != Upper(b[i]))
                    return false;
            return true;
        }
    };

    std::unordered_map<std::string, int, Hash, Equal> m_indices;
};
