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

} // namespace

bool ResolveSeparatorsInText(const TImportLineFields& fields, int documentType,
    std::optional<bool> reimbursementColumns, TResolvedImportLine& resolved)
{
    if (fields.Count > TImportLineFields::Capacity)
        return false;
    for (const bool twoTexts : {false, true}) {
        for (const TImportLineLayout* layout : ImportLineLayouts(documentType)) {
            if (layout->Fields.size() >= fields.Count)
                continue;
            if (reimbursementColumns && layout->File == TImportFileKind::Sales &&
                layout->ReimbursementColumns != *reimbursementColumns)
                continue;
            const std::size_t extra = fields.Count - layout->Fields.size();
            resolved.TextFields.clear();
            const bool found = twoTexts ? extra >= 2 && ResolveInTwoTexts(fields, *layout, extra, resolved)
                                        : ResolveInOneText(fields, *layout, extra, resolved);
            if (found) {
                resolved.Layout = layout;
                resolved.TextField = resolved.TextFields.front();
                resolved.TwoTexts = twoTexts;
                return true;
            }
        }
    }
    return false;
}
