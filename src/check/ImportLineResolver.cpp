#include "ImportLineResolver.h"

#include "ImportFieldRules.h"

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

bool ResolveSeparatorsInText(const TImportLineFields& fields, int documentType,
    std::optional<bool> reimbursementColumns, TResolvedImportLine& resolved)
{
    if (fields.Count > TImportLineFields::Capacity)
        return false;
    for (const TImportLineLayout* layout : ImportLineLayouts(documentType)) {
        if (layout->Fields.size() >= fields.Count)
            continue;
        if (reimbursementColumns && layout->File == TImportFileKind::Sales &&
            layout->ReimbursementColumns != *reimbursementColumns)
            continue;
        const std::size_t extra = fields.Count - layout->Fields.size();
        resolved.TextFields.clear();
        TImportLineFields joined;
        for (std::size_t at = 0; at < layout->Fields.size(); ++at) {
            if (layout->Fields[at].Format != TFieldFormat::Text)
                continue;
            JoinFields(fields, at, extra, joined);
            if (!FitsImportLineLayout(joined, *layout))
                continue;
            if (resolved.TextFields.empty())
                resolved.Fields = joined;
            resolved.TextFields.push_back(at + 1);
        }
        if (!resolved.TextFields.empty()) {
            resolved.Layout = layout;
            resolved.TextField = resolved.TextFields.front();
            return true;
        }
    }
    return false;
}
