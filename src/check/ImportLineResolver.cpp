#include "ImportLineResolver.h"

#include "ImportFieldRules.h"

#include <algorithm>
#include <string>

namespace {

// The fields with `extra` fields after field `at` (from 0) joined to it.
void JoinFields(const TImportLineFields& fields, std::size_t at, std::size_t extra, TImportLineFields& joined)
{
    joined.Count = fields.Count - extra;
    for (std::size_t i = 0; i < at; ++i)
        joined.Fields[i] = fields.Fields[i];
    const std::string_view last = fields.Fields[at + extra];
    joined.Fields[at] = std::string_view(fields.Fields[at].data(),
        static_cast<std::size_t>(last.data() + last.size() - fields.Fields[at].data()));
    for (std::size_t i = at + 1; i < joined.Count; ++i)
        joined.Fields[i] = fields.Fields[i + extra];
}

} // namespace

bool FitsImportLineLayout(const TImportLineFields& fields, const TImportLineLayout& layout)
{
    if (fields.Count != layout.Fields.size())
        return false;
    std::string reason;
    for (std::size_t i = 0; i < layout.Fields.size(); ++i) {
        int decimals = 0;
        if (!CheckImportField(layout.Fields[i].Format, fields.Fields[i], fields.Fields[2], decimals, reason))
            return false;
    }
    return true;
}

namespace {

// The line read with one text field of the layout holding all `extra` separators.
bool ResolveInOneText(const TImportLineFields& fields, const TImportLineLayout& layout, std::size_t extra,
    TResolvedImportLine& resolved)
{
    TImportLineFields joined;
    for (std::size_t at = 0; at < layout.Fields.size(); ++at) {
        if (layout.Fields[at].Format != TFieldFormat::Text)
            continue;
        JoinFields(fields, at, extra, joined);
        if (!FitsImportLineLayout(joined, layout))
            continue;
        if (resolved.TextFields.empty())
            resolved.Fields = joined;
        resolved.TextFields.push_back(at + 1);
    }
    return !resolved.TextFields.empty();
}

void AddTextField(std::vector<std::size_t>& textFields, std::size_t field)
{
    const auto at = std::lower_bound(textFields.begin(), textFields.end(), field);
    if (at == textFields.end() || *at != field)
        textFields.insert(at, field);
}

// The line read with two text fields of the layout sharing the `extra` separators (a sale's
// invoice number and remark, for example).
bool ResolveInTwoTexts(const TImportLineFields& fields, const TImportLineLayout& layout, std::size_t extra,
    TResolvedImportLine& resolved)
{
    TImportLineFields secondJoined;
    TImportLineFields joined;
    bool found = false;
    for (std::size_t second = 1; second < layout.Fields.size(); ++second) {
        if (layout.Fields[second].Format != TFieldFormat::Text)
            continue;
        for (std::size_t first = 0; first < second; ++first) {
            if (layout.Fields[first].Format != TFieldFormat::Text)
                continue;
            for (std::size_t firstExtra = 1; firstExtra < extra; ++firstExtra) {
                // The second text lies `firstExtra` fields further on before the first is joined.
                JoinFields(fields, second + firstExtra, extra - firstExtra, secondJoined);
                JoinFields(secondJoined, first, firstExtra, joined);
                if (!FitsImportLineLayout(joined, layout))
                    continue;
                if (!found)
                    resolved.Fields = joined;
                found = true;
                AddTextField(resolved.TextFields, first + 1);
                AddTextField(resolved.TextFields, second + 1);
            }
        }
    }
    return found;
}

// The line read with any number of text fields of the layout sharing the separators: the layout's
// fields from `at` on are matched to the line's fields from `from` on, each text field taking as
// many line fields as the rest leaves it. A field of another format must be well-formed where it
// lands, which cuts the search short; the whole reading is checked at its end.
bool ResolveInSeveralTexts(const TImportLineFields& fields, const TImportLineLayout& layout, std::size_t at,
    std::size_t from, TImportLineFields& joined, std::vector<std::size_t>& holders, TResolvedImportLine& resolved,
    std::size_t& budget)
{
    // A line that fits no reading is given up after so many steps of the search.
    if (budget == 0)
        return false;
    --budget;
    const std::size_t count = layout.Fields.size();
    if (at == count) {
        joined.Count = count;
        if (from != fields.Count || !FitsImportLineLayout(joined, layout))
            return false;
        resolved.Fields = joined;
        resolved.TextFields = holders;
        return true;
    }
    if (fields.Count - from < count - at)
        return false;
    const std::size_t spare = fields.Count - from - (count - at);
    const TFieldFormat format = layout.Fields[at].Format;
    if (format != TFieldFormat::Text) {
        if (format != TFieldFormat::DateNumber) {
            int decimals = 0;
            std::string reason;
            if (!CheckImportField(format, fields.Fields[from], std::string_view(), decimals, reason))
                return false;
        }
        joined.Fields[at] = fields.Fields[from];
        return ResolveInSeveralTexts(fields, layout, at + 1, from + 1, joined, holders, resolved, budget);
    }
    for (std::size_t extra = 0; extra <= spare; ++extra) {
        const std::string_view last = fields.Fields[from + extra];
        joined.Fields[at] = std::string_view(fields.Fields[from].data(),
            static_cast<std::size_t>(last.data() + last.size() - fields.Fields[from].data()));
        if (extra > 0)
            holders.push_back(at + 1);
        if (ResolveInSeveralTexts(fields, layout, at + 1, from + 1 + extra, joined, holders, resolved, budget))
            return true;
        if (extra > 0)
            holders.pop_back();
    }
    return false;
}

} // namespace

bool ResolveSeparatorsInText(const TImportLineFields& fields, int documentType,
    std::optional<bool> reimbursementColumns, TResolvedImportLine& resolved)
{
    if (fields.Count > TImportLineFields::Capacity)
        return false;
    for (const int texts : {1, 2, 3}) {
        for (const TImportLineLayout* layout : ImportLineLayouts(documentType)) {
            if (layout->Fields.size() >= fields.Count)
                continue;
            if (reimbursementColumns && layout->File == TImportFileKind::Sales &&
                layout->ReimbursementColumns != *reimbursementColumns)
                continue;
            const std::size_t extra = fields.Count - layout->Fields.size();
            resolved.TextFields.clear();
            TImportLineFields joined;
            std::vector<std::size_t> holders;
            std::size_t budget = 100000;
            const bool found = texts == 1 ? ResolveInOneText(fields, *layout, extra, resolved)
                : texts == 2             ? extra >= 2 && ResolveInTwoTexts(fields, *layout, extra, resolved)
                                         : extra >= 3 && ResolveInSeveralTexts(fields, *layout, 0, 0, joined, holders,
                                                                                resolved, budget);
            if (found) {
                resolved.Layout = layout;
                resolved.TextField = resolved.TextFields.front();
                resolved.TwoTexts = texts == 2;
                resolved.SeveralTexts = texts == 3;
                return true;
            }
        }
    }
    return false;
}
