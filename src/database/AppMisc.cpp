/*
 * Creates and fills queries on the data module's database and transaction, and offers small text
 * helpers. The Fmt variants first put their arguments into the SQL text with FormatText, which
 * inserts them as they are, without quoting; SetQueryParams binds values as typed parameters
 * instead.
 */
#include "AppMisc.h"

#include "DataModule.h"
#include "platform/Exception.h"
#include "platform/TextTrim.h"

#include <cstdio>

std::unique_ptr<FbQuery> CreateQuery(const std::string& sql)
{
    auto query = std::make_unique<FbQuery>(DM().Database(), DM().Transaction());
    query->SetSQL(sql);  // on failure the unique_ptr frees the query and the error goes on
    return query;
}

std::unique_ptr<FbQuery> CreateQueryFmt(const std::string& sqlTemplate, const std::vector<std::string>& args)
{
    return CreateQuery(FormatText(sqlTemplate, args));
}

std::unique_ptr<FbQuery> OpenQuery(const std::string& sql)
{
    auto query = CreateQuery(sql);
    query->Open();
    return query;
}

std::unique_ptr<FbQuery> OpenQueryFmt(const std::string& sqlTemplate, const std::vector<std::string>& args)
{
    return OpenQuery(FormatText(sqlTemplate, args));
}

// A Double is bound as a date, so a plain fractional number would be too. Null has no type of its
// own and gives Unknown.
FbParamType ParamDataType(const Variant& value)
{
    switch (value.GetKind()) {
    case Variant::Kind::Double: return FbParamType::Date;
    case Variant::Kind::Integer: return FbParamType::Integer;
    case Variant::Kind::String: return FbParamType::String;
    case Variant::Kind::Null: break;
    }
    return FbParamType::Unknown;
}

void SetQueryParams(FbQuery& query, const std::vector<std::string>& names, const std::vector<Variant>& values)
{
    // Names and values pair up by index; the loop reads values[i] for each name.
    KREDORA_ASSERT(names.size() == values.size(), "Assertion failure");
    for (size_t i = 0; i < names.size(); ++i) {
        FbParam& param = query.ParamByName(names[i]);
        param.SetDataType(ParamDataType(values[i]));
        param.SetValue(values[i]);
    }
}

// Counts by going to the last row and then back to the caller's row by bookmark. A closed or empty
// query gives 0 without being moved. On success and on error alike the bookmark is freed and the
// controls are enabled again.
int GetRecordCount(FbQuery& query)
{
    if (!query.Active() || query.IsEmpty())
        return 0;
    query.DisableControls();
    int count = 0;
    try {
        const FbQuery::Bookmark bookmark = query.GetBookmark();
        try {
            query.Last();
            count = query.RecordCount();
            query.GotoBookmark(bookmark);
        } catch (...) {
            query.FreeBookmark(bookmark);
            throw;
        }
        query.FreeBookmark(bookmark);
    } catch (...) {
        query.EnableControls();
        throw;
    }
    query.EnableControls();
    return count;
}

// One pass, so a "%s" inside an argument is not replaced again. "%s=%d%%" with "a" and "5" gives
// "a=5%". Too few arguments throw, surplus ones are ignored, and an unknown directive or a final
// "%" is copied as it is.
std::string FormatText(const std::string& textTemplate, const std::vector<std::string>& args)
{
    std::string result;
    result.reserve(textTemplate.size() + 64);
    size_t next = 0;
    for (size_t i = 0; i < textTemplate.size(); ++i) {
        const char c = textTemplate[i];
        if (c == '%' && i + 1 < textTemplate.size()) {
            const char directive = textTemplate[i + 1];
            if (directive == '%') {
                result += '%';
                ++i;
                continue;
            }
            if (directive == 's' || directive == 'd') {
                if (next >= args.size())
                    throw EConvertError("Format '" + textTemplate + "' invalid or incompatible with argument");
                result += args[next++];
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// Exact match: "t", "T " and the empty string are false.
bool IsTrueFlag(const std::string& text)
{
    return text == "T";
}

// Zero-padded to fixed width, so the texts sort by date: year 987, month 3, day 5 gives
// "09870305".
std::string DateToCompactStr(TDateTime date)
{
    const DateParts p = DecodeDate(date);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", p.Year, p.Month, p.Day);
    return buffer;
}

// Drops each "|", so "a|b||c" gives "abc".
std::string RemoveSeparator(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text)
        if (c != '|')
            result += c;
    return result;
}

// A function, so both a and b are evaluated whatever the condition is.
int IfThenInt(bool condition, int a, int b)
{
    return condition ? a : b;
}

std::string TrimText(const std::string& text)
{
    return TrimBlanksAndControls(text);
}
