#pragma once

#include "DecimalSum.h"
#include "ImportLineSchema.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Control totals of import lines: the number of lines and the sum of every amount column,
// summed from the text of the lines in exact decimal arithmetic (no binary floating point).
struct TColumnTotal {
    std::string Column;  // the amount column's name, e.g. "quantity", "price", "value", "reimbursement", "totalReimbursement"
    std::string Sum;     // exact decimal text, e.g. "12345.678"
};

class TControlTotals {
public:
    // One line as written, without its CR LF. The line's layout (which fields are amounts) follows from
    // its document type (field 1) and its field count; a field that is not a number is left out of the sums.
    // A line whose text field holds the separator is summed as the file checker reads it.
    void AddLine(std::string_view line);
    // The same for a line already split, with its layout (nullptr when the line has none).
    void AddSplitLine(const TImportLineFields& fields, const TImportLineLayout* layout);
    std::int64_t Lines() const;
    std::vector<TColumnTotal> Totals() const;  // amount columns in file order, only columns seen

private:
    struct TColumn {
        TDecimalSum Sum;
        bool Seen = false;
    };
    std::array<TColumn, kAmountColumnCount> m_columns;
    std::int64_t m_lines = 0;
};
