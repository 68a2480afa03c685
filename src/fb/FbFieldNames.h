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
        ForgetRecent();
    }
    void Add(const std::string& name, int index)
    {
        m_indices.emplace(name, index);
        ForgetRecent();
    }
    // -1 when no column has that name.
    int Find(std::string_view name) const
    {
        const size_t first = Slot(name);
        for (size_t probe = 0; probe < kProbes; ++probe) {
            const Recent& recent = m_recent[(first + probe) & (kRecentSlots - 1)];
            if (recent.Data == name.data() && recent.Name == name)
                return recent.Index;
        }
        const auto found = m_indices.find(name);
        const int index = found == m_indices.end() ? -1 : found->second;
        Recent& recent = m_recent[VictimSlot(first)];
        m_hasRecent = true;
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
    // A name may lie in any of kProbes slots from the one its address gives, so that a few
    // names whose addresses meet do not push each other out on every row.
    static constexpr size_t kRecentSlots = 256;
    static constexpr size_t kProbes = 4;
    static size_t Slot(std::string_view name)
    {
        const auto address = reinterpret_cast<uintptr_t>(name.data()) ^ name.size();
        return static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> 56) & (kRecentSlots - 1);
    }
    void ForgetRecent()
    {
        if (m_hasRecent)
            m_recent.fill(Recent{});
        m_hasRecent = false;
    }
    // An empty slot among the probes, else each of them in turn.
    size_t VictimSlot(size_t first) const
    {
        for (size_t probe = 0; probe < kProbes; ++probe) {
            const size_t slot = (first + probe) & (kRecentSlots - 1);
            if (m_recent[slot].Data == nullptr)
                return slot;
        }
        return (first + m_nextVictim++ % kProbes) & (kRecentSlots - 1);
    }

    std::unordered_map<std::string, int, Hash, Equal> m_indices;
    mutable std::array<Recent, kRecentSlots> m_recent;
    mutable size_t m_nextVictim = 0;
    mutable bool m_hasRecent = false;
};
