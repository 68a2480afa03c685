/*
 * Checks an import file line by line and collects counts, totals and the first problems. The
 * content is cut at each LF, and every piece goes, with the way it ended, to the line checker,
 * which splits it, hands it to the totals and then tests line end, bytes, layout and fields in
 * that order, stopping at the first failure. One checker serves one file, with lines given in file
 * order, because early lines fix the file kind, the reimbursement columns and the price decimals
 * that later lines must match.
 */
#include "ImportFileChecker.h"

#include "ImportFieldRules.h"
#include "platform/MappedFile.h"

#include <cstring>

namespace {

const char* FileKindName(TImportFileKind kind)
{
    return kind == TImportFileKind::Deliveries ? "deliveries" : "sales";
}

// The length of the well-formed UTF-8 multi-byte sequence at `bytes`, or 0.
std::size_t Utf8SequenceLength(const unsigned char* bytes, std::size_t remaining)
{
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    // The second byte's range narrows after four lead bytes: E0 and F0 shut out overlong forms, ED
    // shuts out surrogates and F4 shuts out code points above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    // The length test comes first, so bytes[1] is read only when the whole sequence fits in what
    // remains.
    if (remaining < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    return length;
}

// The field (from 1) that holds the byte at `offset`.
std::size_t FieldAt(std::string_view line, std::size_t offset)
{
    // One more than the separators before the offset: in "3|17|x" the byte at offset 5 has two
    // before it, so it lies in field 3.
    std::size_t field = 1;
    for (std::size_t i = 0; i < offset; ++i)
        field += line[i] == '|' ? 1 : 0;
    return field;
}

std::string HexByte(unsigned char byte)
{
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("0x") + kHex[byte >> 4] + kHex[byte & 15];
}

std::string CountList(std::span<const std::size_t> counts)
{
    std::string list;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Counts 11, 13 and 15 read "11, 13 or 15".
        if (i > 0)
            list += i + 1 == counts.size() ? " or " : ", ";
        list += std::to_string(counts[i]);
    }
    return list;
}

} // namespace

void TImportFileChecker::CheckLine(std::string_view line, TLineEnd end)
{
    ++m_lineNumber;
    SplitImportLine(line, m_fields);
    const int documentType = ParseDocumentType(m_fields.Fields[0]);
    const TImportLineLayout* layout = FindImportLineLayout(documentType, m_fields.Count);
    // The totals get the line before any check, so lines later reported as bad are handed over
    // too.
    m_totals.AddSplitLine(m_fields, layout);
    // The code indexes an array of 16, so it must stay within 1 to 15 here.
    if (documentType != 0)
        ++m_result.LinesPerDocumentType[static_cast<std::size_t>(documentType)];

    TLineProblem problem;
    problem.Line = m_lineNumber;
    if (end == TLineEnd::LfOnly)
        problem.Reason = "the line ends with LF without CR";
    else if (end == TLineEnd::Missing)
        problem.Reason = "the last line has no CR LF";
    // The short circuit keeps one problem per line and also guards *layout, since CheckLayout
    // returns true only when the layout is not null. A line with a bad end or bad bytes never
    // reaches CheckLayout, so it fixes nothing for later lines.
    const bool valid = problem.Reason.empty() && CheckBytes(line, problem) &&
        CheckLayout(m_fields, documentType, layout, problem) && CheckFields(m_fields, *layout, problem);
    if (!valid)
        Report(std::move(problem));
}

// The files are Windows-1251, where every byte but 0x98 is a character. A line is taken for UTF-8
// when it holds at least one multi-byte UTF-8 sequence and every byte above 0x7F belongs to one.
// Windows-1251 Cyrillic practically never passes: a letter is a byte from 0xC0 to 0xFF, and a
// UTF-8 lead byte must be followed by one to three bytes from 0x80 to 0xBF, which in Windows-1251
// are punctuation and rare letters, so a word of two Cyrillic letters already breaks the pattern.
// CR and NUL never occur inside an exported line.
bool TImportFileChecker::CheckBytes(std::string_view line, TLineProblem& problem) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t size = line.size();
    std::size_t firstUtf8 = std::string_view::npos;
    std::size_t undefined = std::string_view::npos;
    bool allUtf8 = true;
    // CR and NUL end the pass at once, but the other two verdicts wait for the end of the line,
    // because a single later byte can still rule UTF-8 out.
    for (std::size_t i = 0; i < size;) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            if (byte == '\r' || byte == 0) {
                problem.Field = FieldAt(line, i);
                problem.Reason = byte == '\r' ? "CR without LF inside the line" : "NUL byte inside the line";
                return false;
            }
            ++i;
            continue;
        }
        // After one high byte has broken the pattern the line cannot be UTF-8, so the rest is
        // stepped over byte by byte without decoding.
        const std::size_t length = allUtf8 ? Utf8SequenceLength(bytes + i, size - i) : 0;
        if (length == 0) {
            allUtf8 = false;
            if (byte == 0x98 && undefined == std::string_view::npos)
                undefined = i;
            ++i;
            continue;
        }
        if (firstUtf8 == std::string_view::npos)
            firstUtf8 = i;
        // 0x98 is also a legal continuation byte, so its place is remembered here in case a later
        // byte shows that the line is not UTF-8 after all.
        if (undefined == std::string_view::npos && std::memchr(bytes + i, 0x98, length))
            undefined = i;
        i += length;
    }
    // This verdict must precede the one on 0x98: the UTF-8 form of "И" is D0 98, which would
    // otherwise be reported as an undefined character.
    if (allUtf8 && firstUtf8 != std::string_view::npos) {
        problem.Field = FieldAt(line, firstUtf8);
        problem.Reason = "UTF-8 text (bytes " + HexByte(bytes[firstUtf8]) + " " + HexByte(bytes[firstUtf8 + 1]) +
            " at column " + std::to_string(firstUtf8 + 1) + ") where Windows-1251 is expected";
        return false;
    }
    if (undefined != std::string_view::npos) {
        problem.Field = FieldAt(line, undefined);
        problem.Reason = "byte 0x98 at column " + std::to_string(undefined + 1) + " is not a Windows-1251 character";
        return false;
    }
    return true;
}

bool TImportFileChecker::CheckLayout(const TImportLineFields& fields, int documentType,
    const TImportLineLayout* layout, TLineProblem& problem)
{
    // Tested before the type, so that a blank line gets its own reason and not one about its first
    // field.
    if (fields.Count == 1 && fields.Fields[0].empty()) {
        problem.Reason = "empty line";
        return false;
    }
    if (documentType == 0) {
        problem.Field = 1;
        problem.FieldName = "document type";
        problem.Reason = QuoteFieldValue(fields.Fields[0]) + ": unknown document type";
        return false;
    }
    const TImportFileKind kind = FileKindOfDocumentType(documentType);
    // Lines count from 1, so 0 means not fixed yet. The first line with a known type that gets
    // this far fixes the kind, even if its field count or a field proves bad afterwards.
    if (m_kindLine == 0) {
        m_kindLine = m_lineNumber;
        m_result.Kind = kind;
    } else if (kind != m_result.Kind) {
        problem.Field = 1;
        problem.FieldName = "document type";
        problem.Reason = "document type " + std::to_string(documentType) + " belongs in the " + FileKindName(kind) +
            " file, but line " + std::to_string(m_kindLine) + " makes this a " + FileKindName(m_result.Kind) + " file";
        return false;
    }
    // Tested after the kind, so a line from the other file is reported as misplaced whatever its
    // field count.
    if (!layout) {
        problem.Reason = std::to_string(fields.Count) + " fields; a line of document type " +
            std::to_string(documentType) + " has " + CountList(AllowedFieldCounts(documentType));
        return false;
    }
    if (layout->File != TImportFileKind::Sales)
        return true;
    // Fixed by the first sales line whose field count matches a layout; every later sales line
    // must make the same choice.
    if (m_reimbursementLine == 0) {
        m_reimbursementLine = m_lineNumber;
        m_reimbursementColumns = layout->ReimbursementColumns;
    } else if (layout->ReimbursementColumns != m_reimbursementColumns) {
        problem.Reason = std::to_string(fields.Count) + " fields: a " + layout->Kind +
            (layout->ReimbursementColumns ? " with" : " without") + " the reimbursement columns, but line " +
            std::to_string(m_reimbursementLine) + (m_reimbursementColumns ? " has them" : " has none");
        return false;
    }
    return true;
}

bool TImportFileChecker::CheckFields(const TImportLineFields& fields, const TImportLineLayout& layout,
    TLineProblem& problem)
{
    // Field 3 goes along to every field check. Walking the line by the layout's indexes relies on
    // the layout having been found by this line's own field count.
    const std::string_view documentDate = fields.Fields[2];
    for (std::size_t i = 0; i < layout.Fields.size(); ++i) {
        const TImportField& field = layout.Fields[i];
        int decimals = 0;
        bool valid = CheckImportField(field.Format, fields.Fields[i], documentDate, decimals, m_reason);
        // The first well-formed price fixes the decimals for the whole file, further prices on its
        // own line included: after a price with 2 decimals, one with 4 is refused.
        if (valid && field.Format == TFieldFormat::Price) {
            if (m_priceDecimalsLine == 0) {
                m_priceDecimalsLine = m_lineNumber;
                m_priceDecimals = decimals;
            } else if (decimals != m_priceDecimals) {
                m_reason = QuoteFieldValue(fields.Fields[i]) + ": " + std::to_string(decimals) +
                    " decimals, but the prices of line " + std::to_string(m_priceDecimalsLine) + " have " +
                    std::to_string(m_priceDecimals);
                valid = false;
            }
        }
        if (!valid) {
            problem.Field = i + 1;
            problem.FieldName = field.Name;
            problem.Reason = std::move(m_reason);
            return false;
        }
    }
    return true;
}

void TImportFileChecker::Report(TLineProblem problem)
{
    // Every bad line is counted but only the first 20 are kept, so BadLines can exceed the size of
    // the list.
    ++m_result.BadLines;
    if (m_result.Problems.size() < ListedProblems)
        m_result.Problems.push_back(std::move(problem));
}

TImportFileCheck TImportFileChecker::Result() const
{
    // Works on a copy, since the line count and the totals are kept outside m_result and joined
    // only here.
    TImportFileCheck result = m_result;
    result.Lines = m_lineNumber;
    result.Totals = m_totals.Totals();
    return result;
}

TImportFileCheck CheckImportText(std::string_view content)
{
    TImportFileChecker checker;
    const char* const data = content.data();
    std::size_t position = 0;
    // Empty content gives zero lines and no problem. A final LF leaves the position at the size,
    // so no extra blank line is checked after it.
    while (position < content.size()) {
        const void* found = std::memchr(data + position, '\n', content.size() - position);
        if (!found) {
            checker.CheckLine(content.substr(position), TLineEnd::Missing);
            break;
        }
        const auto newline = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        // For "3|7\r\n" the LF is at 4 and the line is the 3 bytes before the CR. The first test
        // keeps the look-back inside the line; without it, content starting with LF would read the
        // byte before the buffer.
        if (newline > position && data[newline - 1] == '\r')
            checker.CheckLine(content.substr(position, newline - 1 - position), TLineEnd::CrLf);
        else
            checker.CheckLine(content.substr(position, newline - position), TLineEnd::LfOnly);
        position = newline + 1;
    }
    return checker.Result();
}

TImportFileCheck CheckImportFile(const std::string& path)
{
    TMappedFile file;
    TImportFileCheck result;
    // The content is checked while the file is still open. The path is set after this, because the
    // assignment replaces the whole result.
    if (file.Open(path))
        result = CheckImportText(file.Content());
    else
        result.ReadError = file.Error();
    result.Path = path;
    return result;
}
