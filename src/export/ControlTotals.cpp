/*
 * Counts lines and sums their amount columns: a line is split, its layout is found from document
 * type and field count, and each field the layout marks as an amount is added to that column's
 * running sum.
 */
#include "ControlTotals.h"

void TControlTotals::AddLine(std::string_view line)
{
    TImportLineFields fields;
    SplitImportLine(line, fields);
    // A line without fields gets type 0 instead of reading a first field.
    const int documentType = fields.Count > 0 ? ParseDocumentType(fields.Fields[0]) : 0;
    AddSplitLine(fields, FindImportLineLayout(documentType, fields.Count));
}

void TControlTotals::AddSplitLine(const TImportLineFields& fields, const TImportLineLayout* layout)
{
    ++m_lines;
    // A line with no known layout is still counted but adds to no sum.
    if (!layout)
        return;
    for (std::size_t i = 0; i < layout->Fields.size(); ++i) {
        const TAmountColumn column = layout->Fields[i].Column;
        if (column == TAmountColumn::None)
            continue;
        // Slot 0 holds the column of value 1; Totals adds the 1 back.
        TColumn& total = m_columns[static_cast<std::size_t>(column) - 1];
        // A column is seen when a line's layout has it, even if every field of it is empty.
        total.Seen = true;
        total.Sum.Add(fields.Fields[i]);
    }
}

std::int64_t TControlTotals::Lines() const
{
    return m_lines;
}

std::vector<TColumnTotal> TControlTotals::Totals() const
{
    std::vector<TColumnTotal> totals;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Seen)
            totals.push_back({AmountColumnName(static_cast<TAmountColumn>(i + 1)), m_columns[i].Sum.Text()});
    return totals;
}
