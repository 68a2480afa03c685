#include "ImportLineResolver.h"

#include "ImportFieldRules.h"

#include <algorithm>
#include <string>
#include <vector>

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

// Whether the line's field fits a field of another format than a text where it lands. A date
// number is left to the check of the whole reading: it needs the document date.
bool FitsAlone(TFieldFormat format, std::string_view value)
{
    if (format == TFieldFormat::DateNumber)
        return true;
    int decimals = 0;
    std::string reason;
    return CheckImportField(format, value, std::string_view(), decimals, reason);
}

// The line read with any number of text fields of the layout sharing the separators: each text
// field takes one line field or more, every other field exactly one, which must be well-formed
// where it lands. A table tells for each layout field and line field whether the rest of the
// layout can take the rest of the line; it costs one check of each line field against each
// layout field, so the time grows with the line's length and never with the number of ways to
// share the separators. The reading taken is the first in the order in which each text takes as
// few fields as the rest allows, left to right; the whole reading is checked at its end.
bool ResolveInSeveralTexts(const TImportLineFields& fields, const TImportLineLayout& layout,
    TResolvedImportLine& resolved)
{
    const std::size_t count = layout.Fields.size();
    const std::size_t n = fields.Count;
    const std::size_t width = n + 2;
    // fits[at][from]: layout fields from `at` on take exactly the line fields from `from` on;
    // fitsFromOn[at][from]: so does some line field at or after `from`.
    std::vector<char> fits((count + 1) * width, 0);
    std::vector<char> fitsFromOn((count + 1) * width, 0);
    const auto cell = [width](std::size_t at, std::size_t from) { return at * width + from; };
    fits[cell(count, n)] = 1;
    for (std::size_t from = 0; from <= n; ++from)
        fitsFromOn[cell(count, from)] = 1;
    for (std::size_t at = count; at-- > 0;) {
        const TFieldFormat format = layout.Fields[at].Format;
        for (std::size_t from = n; from-- > 0;) {
            const bool fit = format == TFieldFormat::Text
                ? fitsFromOn[cell(at + 1, from + 1)] != 0
                : fits[cell(at + 1, from + 1)] != 0 && FitsAlone(format, fields.Fields[from]);
            fits[cell(at, from)] = fit ? 1 : 0;
            fitsFromOn[cell(at, from)] = fit || fitsFromOn[cell(at, from + 1)] ? 1 : 0;
        }
    }
    if (!fits[cell(0, 0)])
        return false;
    TImportLineFields joined;
    joined.Count = count;
    std::vector<std::size_t> holders;
    std::size_t from = 0;
    for (std::size_t at = 0; at < count; ++at) {
        std::size_t extra = 0;
        if (layout.Fields[at].Format == TFieldFormat::Text)
            while (!fits[cell(at + 1, from + 1 + extra)])
                ++extra;
        const std::string_view last = fields.Fields[from + extra];
        joined.Fields[at] = std::string_view(fields.Fields[from].data(),
            static_cast<std::size_t>(last.data() + last.size() - fields.Fields[from].data()));
        if (extra > 0)
            holders.push_back(at + 1);
        from += 1 + extra;
    }
    if (!FitsImportLineLayout(joined, layout))
        return false;
    resolved.Fields = joined;
    resolved.TextFields = holders;
    return true;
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
            const bool found = texts == 1 ? ResolveInOneText(fields, *layout, extra, resolved)
                : texts == 2             ? extra >= 2 && ResolveInTwoTexts(fields, *layout, extra, resolved)
                                         : extra >= 3 && ResolveInSeveralTexts(fields, *layout, resolved);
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
