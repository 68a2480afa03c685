#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A line as the exporter built it: its text (without CR LF) and where each of its fields ends.
// The field ends come from the builder, not from the text, so a "|" inside a text field does not
// move the fields after it.
struct TExportLine {
    std::string Text;
    std::vector<std::uint32_t> FieldEnds;  // the offset after each field, one per field

    std::size_t FieldCount() const { return FieldEnds.size(); }
    std::string_view Field(std::size_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : FieldEnds[index - 1] + 1;
        return std::string_view(Text).substr(begin, FieldEnds[index] - begin);
    }
};
