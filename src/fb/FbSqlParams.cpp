/*
 * Rewrites named parameters as positional markers in one pass over the text. At each position the
 * parser either skips a whole quoted run or comment, which it copies unchanged, or replaces a name
 * with "?" and records which name the marker stands for. The skip helpers return the index where
 * scanning goes on, at most the text's size, so unterminated runs end the loop normally.
 */
#include "FbSqlParams.h"

namespace {

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

// Index just past a quoted run starting at `start` (the opening quote); a doubled quote
// stands for itself. An unterminated run ends with the text.
bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

size_t SkipQuoted(const std::string& sql, size_t start)
{
    const char quote = sql[start];
    size_t i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            // In 'it''s' the quotes at 3 and 4 are stepped over as a pair, and the one at 6 ends
            // the run with index 7.
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

size_t SkipLineComment(const std::string& sql, size_t start)
{
    const size_t end = sql.find('\n', start);
    return end == std::string::npos ? sql.size() : end;
}

size_t SkipBlockComment(const std::string& sql, size_t start)
{
    const size_t end = sql.find("*/", start + 2);
    return end == std::string::npos ? sql.size() : end + 2;
}

int FindOrAddName(FbParsedSql& parsed, const std::string& name)
{
    const std::string upper = UpperName(name);
    for (size_t i = 0; i < parsed.Names.size(); ++i)
        if (UpperName(parsed.Names[i]) == upper)
            return static_cast<int>(i);
    // The first spelling is the one kept; later ones differing in letter case share its index.
    parsed.Names.push_back(name);
    return static_cast<int>(parsed.Names.size() - 1);
}

} // namespace

std::string UpperName(const std::string& name)
{
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

FbParsedSql ParseSqlParams(const std::string& sql)
{
    FbParsedSql parsed;
    parsed.Sql.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        size_t next = i + 1;
        if (c == '\'' || c == '"')
            next = SkipQuoted(sql, i);
        else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-')
            next = SkipLineComment(sql, i);
        else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*')
            next = SkipBlockComment(sql, i);
        else if (c == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
            size_t end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end]))
                ++end;
            // A repeated name adds a marker but no new name: "A = :id OR B = :ID OR C = :x" gives
            // Names id, x and MarkerParams 0, 0, 1. A colon without a name start after it, as in
            // ":5", is copied as plain text.
            parsed.MarkerParams.push_back(FindOrAddName(parsed, sql.substr(i + 1, end - i - 1)));
            parsed.Sql += '?';
            i = end;
            continue;
        }
        parsed.Sql.append(sql, i, next - i);
        i = next;
    }
    return parsed;
}
