#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Stand-in with the interface of the control totals of branch h-check; replaced by that
// branch's file when it is merged.
struct TColumnTotal {
    std::string Column;
    std::string Sum;
};

class TControlTotals {
public:
    // One line of an import file, without its CR LF.
    void AddLine(std::string_view line);
    std::int64_t Lines() const { return m_lines; }
    std::vector<TColumnTotal> Totals() const;

private:
    std::int64_t m_lines = 0;
};
