#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

// Column names to column indices; names compare without (ASCII) letter case, the first
// column of a name wins. Lookups take a string_view and allocate nothing once warm.
//
// Row readers ask for the same few names on every row, usually as string literals. A small
// table of recent lookups, keyed by where the asked name lies and checked against its exact
// bytes, answers those without hashing and comparing the name letter by letter.
class FbFieldNames {
public:
    void Clear()
    {
        m_indices.clear();
        m_recent.fill(Recent{});
    }
    void Add(const std::string& name, int index)
    {
        m_indices.emplace(name, index);
        m_recent.fill(Recent{});
    }
    // -1 when no column has that name.
    int Find(std::string_view name) const
    {
        Recent& recent = m_recent[Slot(name)];
        if (recent.Data == name.data() && recent.Name == name)
            return recent.Index;
        const auto found = m_indices.find(name);
        const int index = found == m_indices.end() ? -1 : found->second;
        recent.Data = name.data();
        recent.Name.assign(name);
        recent.Index = index;
        return index;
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

    // A name asked for lately: where its text lay, the text itself and the answer.
    struct Recent {
        const char* Data = nullptr;
        std::string Name;
        int Index = -1;
    };
    static constexpr size_t kRecentSlots = 128;
    static size_t Slot(std::string_view name)
    {
        const auto address = reinterpret_cast<uintptr_t>(name.data()) ^ name.size();
        return static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> 57) & (kRecentSlots - 1);
    }

    std::unordered_map<std::string, int, Hash, Equal> m_indices;
    mutable std::array<Recent, kRecentSlots> m_recent;
};
