/*
 * Counts import lines and sums their amount columns. A raw line is split and matched to a layout,
 * with a second attempt when a text field seems to hold the separator; either way it ends in
 * AddSplitLine, which does the counting and summing.
 */
#include "ControlTotals.h"

#include "ImportLineResolver.h"

void TControlTotals::AddLine(std::string_view line)
{
    TImportLineFields fields;
    SplitImportLine(line, fields);
    const int documentType = ParseDocumentType(fields.Fields[0]);
    const TImportLineLayout* layout = FindImportLineLayout(documentType, fields.Count);
    if (layout && FitsImportLineLayout(fields, *layout)) {
        AddSplitLine(fields, layout);
        return;
    }
    // A text that holds the separator moves the amounts to later fields.
    TResolvedImportLine resolved;
    if (ResolveSeparatorsInText(fields, documentType, std::nullopt, resolved))
        AddSplitLine(resolved.Fields, resolved.Layout);
    else
        AddSplitLine(fields, layout);
}

void TControlTotals::AddSplitLine(const TImportLineFields& fields, const TImportLineLayout* layout)
{
    ++m_lines;
    // A line without a layout still counts as a line, but adds to no sum.
    if (!layout)
        return;
    for (std::size_t i = 0; i < layout->Fields.size(); ++i) {
        const TAmountColumn column = layout->Fields[i].Column;
        if (column == TAmountColumn::None)
            continue;
        // None has no slot in the array, so column value 1 is kept at index 0; Totals adds the 1
        // back.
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
