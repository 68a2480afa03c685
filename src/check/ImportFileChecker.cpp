#include "ImportFileChecker.h"

#include "ImportFieldRules.h"
#include "platform/FileContent.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstring>

namespace {

const char* FileKindName(TImportFileKind kind)
{
    return kind == TImportFileKind::Deliveries ? "deliveries" : "sales";
}

// Whether the 8 bytes are all from 0x20 to 0x7F and none is "|". A byte of 0x80 or more sets its
// top bit; one below 0x20 sets it in the subtraction, and so does a "|" once the word is XORed with
// separators (a borrow only follows such a byte, so it adds no error).
bool IsPlainAsciiWithoutSeparator(const unsigned char* bytes)
{
    constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kSeparators = 0x7C7C7C7C7C7C7C7Cull;
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    const std::uint64_t separators = word ^ kSeparators;
    return ((word | (word - kBlanks) | (separators - kOnes)) & kTopBits) == 0;
}

bool IsUtf8CyrillicPair(const unsigned char* bytes, std::size_t remaining)
{
    return remaining >= 2 && (bytes[0] == 0xD0 || bytes[0] == 0xD1) && bytes[1] >= 0x80 && bytes[1] <= 0xBF;
}

// The offset of the first UTF-8 Cyrillic letter of a field whose bytes above 0x7F are all UTF-8
// Cyrillic letters (0xD0 or 0xD1 and a byte from 0x80 to 0xBF), at least two of them; else npos.
std::size_t FindUtf8CyrillicField(std::string_view line)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t first = std::string_view::npos;
    std::size_t letters = 0;
    bool otherHighBytes = false;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || bytes[i] == '|') {
            if (letters >= 2 && !otherHighBytes)
                return first;
            first = std::string_view::npos;
            letters = 0;
            otherHighBytes = false;
        } else if (IsUtf8CyrillicPair(bytes + i, line.size() - i)) {
            first = letters == 0 ? i : first;
            ++letters;
            ++i;
        } else if (bytes[i] >= 0x80) {
            otherHighBytes = true;
        }
    }
    return std::string_view::npos;
}

// The field (from 1) that holds the byte at `offset`.
std::size_t FieldAt(std::string_view line, std::size_t offset)
{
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

// Whether the text at the start of `rest` begins like a line of an import file: a document type
// of one or two digits and the separator.
bool StartsLikeALine(std::string_view rest)
{
    const auto digit = [&](std::size_t i) { return i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; };
    return digit(0) && ((rest.size() > 1 && rest[1] == '|') || (digit(1) && rest.size() > 2 && rest[2] == '|'));
}

// Whether the text reads as a date of an import line (digits, ".", digits, ".", digits), however
// wrong its day or month.
bool IsDateShaped(std::string_view text)
{
    int groups = 0;
    bool digits = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && digits && groups < 2) {
            ++groups;
            digits = false;
        } else {
            return false;
        }
    }
    return groups == 2 && digits;
}

// Whether a field from the third on reads as a date: every line has its document date in field
// 3, or further on when its document number holds "|".
bool HasDateField(const TImportLineFields& fields)
{
    const std::size_t count = std::min(fields.Count, TImportLineFields::Capacity);
    for (std::size_t i = 2; i < count; ++i)
        if (IsDateShaped(fields.Fields[i]))
            return true;
    return false;
}

std::string CountList(std::span<const std::size_t> counts)
{
    std::string list;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (i > 0)
            list += i + 1 == counts.size() ? " or " : ", ";
        list += std::to_string(counts[i]);
    }
    return list;
}

} // namespace

void TImportFileChecker::CheckLine(std::string_view line, TLineEnd end, const TImportLineLayout** lineLayout)
{
    ++m_lineNumber;
    ScanLine(line);
    const int documentType = ParseDocumentType(m_fields.Fields[0]);
    if (documentType != 0)
        ++m_result.LinesPerDocumentType[static_cast<std::size_t>(documentType)];
    const TImportLineLayout* layout = FindImportLineLayout(documentType, m_fields.Count);

    TLineProblem problem;
    problem.Line = m_lineNumber;
    if (end == TLineEnd::LfOnly)
        problem.Reason = "the line ends with LF without CR";
    else if (end == TLineEnd::Missing)
        problem.Reason = "the last line has no CR LF";
    // A wrong line end leaves the fields readable: the document type still tells the file kind.
    if (!problem.Reason.empty() && m_kindLine == 0 && documentType != 0) {
        m_kindLine = m_lineNumber;
        m_result.Kind = FileKindOfDocumentType(documentType);
    }
    bool valid = problem.Reason.empty() &&
        (CheckBytes(line, problem) || BytesOnlyInTexts(line, documentType, layout, problem)) &&
        CheckDocumentType(m_fields, documentType, problem);
    if (!valid && problem.Field != 0 && problem.FieldName.empty() && layout && problem.Field <= layout->Fields.size())
        problem.FieldName = layout->Fields[problem.Field - 1].Name;
    const TImportLineFields* fields = &m_fields;
    if (valid) {
        valid = CheckLayout(m_fields, documentType, layout, problem) && CheckFields(m_fields, *layout, problem);
        if (!valid && ResolveSeparators(documentType)) {
            valid = true;
            layout = m_resolved.Layout;
            fields = &m_resolved.Fields;
            NoteSeparators(m_fields.Count);
        }
        if (valid)
            KeepFileLayout(*layout);
    }
    m_totals.AddSplitLine(*fields, layout);
    if (lineLayout)
        *lineLayout = layout;
    if (!valid)
        Report(std::move(problem));
}

// The exporter writes the texts of the database as they are: a NUL, a 0x98 or bytes that read as
// UTF-8 in one of them come from the database, not from a wrong encoding of the file. The line is
// read with its layout (or with the separators of its texts resolved); the bytes pass when the line
// passes without the texts that the exporter writes untouched (document numbers, codes, company
// names, VAT numbers, remarks). Names (of articles, suppliers, customers, measures) still count:
// a file saved as UTF-8 has its Cyrillic there.
bool TImportFileChecker::BytesOnlyInTexts(std::string_view line, int documentType, const TImportLineLayout* layout,
    TLineProblem& problem)
{
    if (documentType == 0)
        return false;
    TLineProblem ignored;
    const TImportLineLayout* reading = nullptr;
    const TImportLineFields* fields = nullptr;
    if (layout && CheckLayout(m_fields, documentType, layout, ignored) && CheckFields(m_fields, *layout, ignored)) {
        reading = layout;
        fields = &m_fields;
    } else if (ResolveSeparators(documentType)) {
        reading = m_resolved.Layout;
        fields = &m_resolved.Fields;
    }
    if (!reading)
        return false;
    std::string masked(line);
    for (std::size_t i = 0; i < reading->Fields.size(); ++i) {
        if (reading->Fields[i].Format != TFieldFormat::Text)
            continue;
        const std::size_t from = static_cast<std::size_t>(fields->Fields[i].data() - line.data());
        masked.replace(from, fields->Fields[i].size(), fields->Fields[i].size(), 'x');
    }
    const TImportLineFields kept = m_fields;
    const TByteFindings keptBytes = m_bytes;
    ScanLine(masked);
    const bool passes = CheckBytes(masked, ignored);
    m_fields = kept;
    m_bytes = keptBytes;
    if (passes) {
        problem.Field = 0;
        problem.FieldName.clear();
        problem.Reason.clear();
    }
    return passes;
}

bool TImportFileChecker::ResolveSeparators(int documentType)
{
    const std::optional<bool> reimbursement =
        m_reimbursementLine != 0 ? std::optional<bool>(m_reimbursementColumns) : std::nullopt;
    if (!ResolveSeparatorsInText(m_fields, documentType, reimbursement, m_resolved))
        return false;
    TLineProblem ignored;
    return CheckLayout(m_resolved.Fields, documentType, m_resolved.Layout, ignored) &&
        CheckFields(m_resolved.Fields, *m_resolved.Layout, ignored);
}

// The first valid line fixes the sales layout and the prices' decimals for the whole file.
void TImportFileChecker::KeepFileLayout(const TImportLineLayout& layout)
{
    if (m_reimbursementLine == 0 && layout.File == TImportFileKind::Sales) {
        m_reimbursementLine = m_lineNumber;
        m_reimbursementColumns = layout.ReimbursementColumns;
    }
    if (m_priceDecimalsLine == 0 && m_linePriceDecimals != 0) {
        m_priceDecimalsLine = m_lineNumber;
        m_priceDecimals = m_linePriceDecimals;
    }
}

void TImportFileChecker::NoteSeparators(std::size_t fieldCount)
{
    ++m_result.SeparatorLines;
    if (m_result.SeparatorNotes.size() >= ListedProblems)
        return;
    TLineProblem note;
    note.Line = m_lineNumber;
    note.Field = m_resolved.TextField;
    for (std::size_t i = 0; i < m_resolved.TextFields.size(); ++i) {
        if (i > 0)
            note.FieldName += i + 1 < m_resolved.TextFields.size() ? ", " : m_resolved.SeveralTexts ? " and " : " or ";
        note.FieldName += m_resolved.Layout->Fields[m_resolved.TextFields[i] - 1].Name;
    }
    const char* holder = m_resolved.SeveralTexts ? "three or more texts hold \"|\" (one reading: the fields named)"
        : m_resolved.TwoTexts                    ? "two of the texts from this field on hold \"|\""
        : m_resolved.TextFields.size() > 1       ? "one of the texts from this field on holds \"|\""
                                                 : "the text holds \"|\"";
    note.Reason = std::string(holder) + ", which gives the line " + std::to_string(fieldCount) + " fields instead of " +
        std::to_string(m_resolved.Layout->Fields.size());
    m_result.SeparatorNotes.push_back(std::move(note));
}

// The files are Windows-1251, where every byte but 0x98 is a character. A line is taken for UTF-8
// when it holds at least one multi-byte UTF-8 sequence and every byte above 0x7F belongs to one.
// Windows-1251 Cyrillic practically never passes: a letter is a byte from 0xC0 to 0xFF, and a
// UTF-8 lead byte must be followed by one to three bytes from 0x80 to 0xBF, which in Windows-1251
// are punctuation and rare letters, so a word of two Cyrillic letters already breaks the pattern.
// A line that mixes Windows-1251 texts with a UTF-8 one is caught by the field: a field is taken
// for UTF-8 when every byte above 0x7F in it is part of a UTF-8 Cyrillic letter (0xD0 or 0xD1,
// which are "Р" and "С" in Windows-1251, followed by a byte from 0x80 to 0xBF), at least two of
// them; in Windows-1251 text that would take "Р" or "С" before punctuation, twice, and no other letter.
// NUL never occurs inside an exported line. The exporter writes the texts of the database as they
// are, control characters and a CR without LF included: a text field takes any byte, and every
// other field's format refuses a control character.
void TImportFileChecker::ScanLine(std::string_view line)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t size = line.size();
    TByteFindings found;
    std::size_t fields = 0;
    std::size_t fieldStart = 0;
    for (std::size_t i = 0; i < size;) {
        if (i + 8 <= size && IsPlainAsciiWithoutSeparator(bytes + i)) {
            i += 8;
            continue;
        }
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            if (byte == '|') {
                if (fields < TImportLineFields::Capacity)
                    m_fields.Fields[fields] = line.substr(fieldStart, i - fieldStart);
                ++fields;
                fieldStart = i + 1;
            } else if (byte == 0 && found.Nul == std::string_view::npos) {
                found.Nul = i;
            }
            ++i;
            continue;
        }
        found.CyrillicPairs = found.CyrillicPairs || IsUtf8CyrillicPair(bytes + i, size - i);
        const std::size_t length = found.AllUtf8 ? Utf8SequenceLength(line, i) : 0;
        if (length == 0) {
            found.AllUtf8 = false;
            if (byte == 0x98 && found.Undefined == std::string_view::npos)
                found.Undefined = i;
            ++i;
            continue;
        }
        if (found.FirstUtf8 == std::string_view::npos)
            found.FirstUtf8 = i;
        if (found.Undefined == std::string_view::npos && std::memchr(bytes + i, 0x98, length))
            found.Undefined = i;
        // The sequence's bytes are above 0x7F: no separator is skipped.
        i += length;
    }
    if (fields < TImportLineFields::Capacity)
        m_fields.Fields[fields] = line.substr(fieldStart);
    m_fields.Count = fields + 1;
    m_bytes = found;
}

bool TImportFileChecker::CheckBytes(std::string_view line, TLineProblem& problem) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    if (m_bytes.Nul != std::string_view::npos) {
        problem.Field = FieldAt(line, m_bytes.Nul);
        problem.Reason = "NUL byte inside the line";
        return false;
    }
    std::size_t utf8 = m_bytes.AllUtf8 ? m_bytes.FirstUtf8 : std::string_view::npos;
    if (utf8 == std::string_view::npos && m_bytes.CyrillicPairs)
        utf8 = FindUtf8CyrillicField(line);
    if (utf8 != std::string_view::npos) {
        problem.Field = FieldAt(line, utf8);
        problem.Reason = "UTF-8 text (bytes " + HexByte(bytes[utf8]) + " " + HexByte(bytes[utf8 + 1]) +
            " at column " + std::to_string(utf8 + 1) + ") where Windows-1251 is expected";
        return false;
    }
    if (m_bytes.Undefined != std::string_view::npos) {
        problem.Field = FieldAt(line, m_bytes.Undefined);
        problem.Reason = "byte 0x98 at column " + std::to_string(m_bytes.Undefined + 1) + " is not a Windows-1251 character";
        return false;
    }
    return true;
}

bool TImportFileChecker::CheckDocumentType(const TImportLineFields& fields, int documentType, TLineProblem& problem)
{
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
    return true;
}

bool TImportFileChecker::CheckLayout(const TImportLineFields& fields, int documentType,
    const TImportLineLayout* layout, TLineProblem& problem) const
{
    if (!layout) {
        problem.Reason = std::to_string(fields.Count) + " fields; a line of document type " +
            std::to_string(documentType) + " has " + CountList(AllowedFieldCounts(documentType));
        return false;
    }
    if (layout->File != TImportFileKind::Sales || m_reimbursementLine == 0 ||
        layout->ReimbursementColumns == m_reimbursementColumns)
        return true;
    problem.Reason = std::to_string(fields.Count) + " fields: a " + layout->Kind +
        (layout->ReimbursementColumns ? " with" : " without") + " the reimbursement columns, but line " +
        std::to_string(m_reimbursementLine) + (m_reimbursementColumns ? " has them" : " has none");
    return false;
}

bool TImportFileChecker::CheckFields(const TImportLineFields& fields, const TImportLineLayout& layout,
    TLineProblem& problem)
{
    const std::string_view documentDate = fields.Fields[2];
    m_linePriceDecimals = 0;
    for (std::size_t i = 0; i < layout.Fields.size(); ++i) {
        const TImportField& field = layout.Fields[i];
        int decimals = 0;
        bool valid = CheckImportField(field.Format, fields.Fields[i], documentDate, decimals, m_reason);
        if (valid && field.Format == TFieldFormat::Price) {
            // Every price of a file has the round factor's decimals.
            const int expected = m_priceDecimalsLine != 0 ? m_priceDecimals : m_linePriceDecimals;
            if (expected != 0 && decimals != expected) {
                m_reason = QuoteFieldValue(fields.Fields[i]) + ": " + std::to_string(decimals) +
                    " decimals, but the prices of line " +
                    std::to_string(m_priceDecimalsLine != 0 ? m_priceDecimalsLine : m_lineNumber) + " have " +
                    std::to_string(expected);
                valid = false;
            }
            m_linePriceDecimals = expected != 0 ? expected : decimals;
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
    ++m_result.BadLines;
    if (m_result.Problems.size() < ListedProblems)
        m_result.Problems.push_back(std::move(problem));
}

TImportFileCheck TImportFileChecker::Result() const
{
    TImportFileCheck result = m_result;
    result.Lines = m_lineNumber;
    result.Totals = m_totals.Totals();
    return result;
}

bool TImportFileChecker::ReadsAsOneLine(std::string_view line, TLineBreaks& breaks)
{
    const TImportLineFields kept = m_fields;
    const TByteFindings keptBytes = m_bytes;
    ScanLine(line);
    const int documentType = ParseDocumentType(m_fields.Fields[0]);
    const TImportLineLayout* layout = FindImportLineLayout(documentType, m_fields.Count);
    const TImportLineLayout* reading = nullptr;
    const TImportLineFields* fields = nullptr;
    TLineProblem ignored;
    if (documentType != 0 && m_fields.Count <= TImportLineFields::Capacity) {
        if (layout && CheckLayout(m_fields, documentType, layout, ignored) && CheckFields(m_fields, *layout, ignored)) {
            reading = layout;
            fields = &m_fields;
        } else if (HasDateField(m_fields) && ResolveSeparators(documentType)) {
            reading = m_resolved.Layout;
            fields = &m_resolved.Fields;
        }
    }
    breaks = TLineBreaks();
    bool inTexts = reading != nullptr;
    std::size_t field = 0;
    for (std::size_t at = line.find('\n'); inTexts && at != std::string_view::npos; at = line.find('\n', at + 1)) {
        // A break that ends the line would be a line end: the text before it is a line of its own.
        inTexts = at + 1 < line.size();
        while (inTexts && field < reading->Fields.size() &&
            static_cast<std::size_t>(fields->Fields[field].data() - line.data()) + fields->Fields[field].size() <= at)
            ++field;
        if (!inTexts || field == reading->Fields.size())
            break;
        const TFieldFormat format = reading->Fields[field].Format;
        inTexts = format == TFieldFormat::Text || format == TFieldFormat::Name;
        ++breaks.Count;
        if (breaks.Fields.empty() || breaks.Fields.back() != field + 1)
            breaks.Fields.push_back(field + 1);
        if (breaks.LineLikeText.empty() && StartsLikeALine(line.substr(at + 1)))
            breaks.LineLikeText = line.substr(at + 1, line.find('|', at + 1) + 1 - (at + 1));
    }
    breaks.FirstField = breaks.Fields.empty() ? 0 : breaks.Fields.front();
    m_fields = kept;
    m_bytes = keptBytes;
    return inTexts;
}

void TImportFileChecker::CheckLineWithBreaks(std::string_view line, const TLineBreaks& breaks)
{
    const std::int64_t badLines = m_result.BadLines;
    const TImportLineLayout* layout = nullptr;
    CheckLine(line, TLineEnd::CrLf, &layout);
    if (m_result.BadLines != badLines || !layout)
        return;
    ++m_result.AmbiguousLines;
    if (m_result.AmbiguousNotes.size() >= ListedProblems)
        return;
    TLineProblem note;
    note.Line = m_lineNumber;
    note.Field = breaks.FirstField;
    for (std::size_t i = 0; i < breaks.Fields.size(); ++i) {
        if (i > 0)
            note.FieldName += i + 1 < breaks.Fields.size() ? ", " : " and ";
        if (breaks.Fields[i] <= layout->Fields.size())
            note.FieldName += layout->Fields[breaks.Fields[i] - 1].Name;
    }
    note.Reason = std::to_string(breaks.Count) + (breaks.Count == 1 ? " line break" : " line breaks") +
        (breaks.Fields.size() == 1 ? " inside the text" : " inside the texts");
    if (!breaks.LineLikeText.empty())
        note.Reason += std::string(breaks.Count == 1 ? ", followed by " : ", one followed by ") +
            QuoteFieldValue(breaks.LineLikeText) + " as if a line began there";
    note.Reason += "; read as one line of " + std::to_string(line.size() + 2) + " bytes";
    m_result.AmbiguousNotes.push_back(std::move(note));
}

namespace {

// Whether the piece of the file from `at` (up to its LF) begins with a document type and holds
// a date in field 3 (digits, ".", digits, ".", digits), as every line of both files does: a text
// of the database that holds a line break practically never goes on like that.
bool HasDateInField3(std::string_view content, std::size_t at)
{
    std::size_t bars = 0;
    while (at < content.size() && bars < 2 && content[at] != '\n')
        bars += content[at++] == '|' ? 1 : 0;
    std::size_t end = at;
    while (end < content.size() && content[end] != '|' && content[end] != '\r' && content[end] != '\n')
        ++end;
    return bars == 2 && IsDateShaped(content.substr(at, end - at));
}

// Where the text from `from` ends: its LF, or the end of the content.
std::size_t PieceEnd(std::string_view content, std::size_t from)
{
    const std::size_t end = content.find('\n', from);
    return end == std::string_view::npos ? content.size() : end;
}

// Whether the piece from `from` starts a line of its own: it begins like a line and holds the
// date of field 3, or it is a well-formed line by itself. Any other piece may be the rest of a
// text that holds a line break.
bool StartsALine(TImportFileChecker& checker, std::string_view content, std::size_t from)
{
    if (!StartsLikeALine(content.substr(from)))
        return false;
    if (HasDateInField3(content, from))
        return true;
    const std::size_t end = PieceEnd(content, from);
    TLineBreaks none;
    return end < content.size() && end > from && content[end - 1] == '\r' &&
        checker.ReadsAsOneLine(content.substr(from, end - 1 - from), none);
}

// A text of the database may hold line breaks (CR LF or LF), which the exporter writes as they
// are. A piece of the file that begins like a line is read together with the pieces after it
// that do not start a line of their own (up to 64 KiB). Where the pieces before one that begins
// like a line are one well-formed line, and the pieces from it on another, they are two lines, as
// written; else the longest reading that is one well-formed line with its breaks inside texts is
// the line (at most a few are tried). When none is, `group` receives the end of the pieces
// tried, which are then read one by one.
std::size_t JoinedLineEnd(TImportFileChecker& checker, std::string_view content, std::size_t position,
    std::size_t newline, std::size_t& group, TLineBreaks& breaks)
{
    constexpr std::size_t kLongestLine = 64 * 1024;
    constexpr std::size_t kMostReadings = 8;
    group = 0;
    if (newline + 1 >= content.size() || !StartsLikeALine(content.substr(position)) ||
        StartsALine(checker, content, newline + 1))
        return std::string_view::npos;
    std::vector<std::size_t> ends;  // the pieces' ends after CR LF, from the second piece on
    std::vector<std::size_t> cuts;  // the pieces after CR LF that begin like a line
    std::size_t end = newline;
    while (end + 1 < content.size() && end - position <= kLongestLine) {
        if (content[end - 1] == '\r' && StartsLikeALine(content.substr(end + 1)))
            cuts.push_back(end + 1);
        const std::size_t next = PieceEnd(content, end + 1);
        if (next == content.size() || next - position > kLongestLine)
            break;
        end = next;
        if (content[end - 1] == '\r')
            ends.push_back(end);
        if (end + 1 >= content.size() || StartsALine(checker, content, end + 1))
            break;
    }
    group = end + 1;
    // Lines as written where they can be: the pieces before a piece that begins like a line and
    // the pieces from it on are a line each.
    TLineBreaks none;
    const bool groupEndsALine = !ends.empty() && ends.back() == end;
    for (std::size_t i = 0; groupEndsALine && i < cuts.size() && i < kMostReadings; ++i) {
        const std::size_t cut = cuts[i];
        if (!checker.ReadsAsOneLine(content.substr(cut, end - 1 - cut), none) ||
            !checker.ReadsAsOneLine(content.substr(position, cut - 2 - position), breaks))
            continue;
        if (cut - 1 == newline)
            group = 0;
        return cut - 1 == newline ? std::string_view::npos : cut - 1;
    }
    for (std::size_t tried = 0; tried < kMostReadings && !ends.empty(); ++tried, ends.pop_back()) {
        if (checker.ReadsAsOneLine(content.substr(position, ends.back() - 1 - position), breaks))
            return ends.back();
    }
    return std::string_view::npos;
}

} // namespace

TImportFileCheck CheckImportText(std::string_view content)
{
    // "Unicode" as Windows tools save it: every line would be refused for a reason that misleads
    // (a line end without CR, a NUL in each field).
    if (const TUtf16Form form = Utf16FormOf(content); form != TUtf16Form::None) {
        TImportFileCheck result;
        result.Lines = std::max<std::int64_t>(1, std::count(content.begin(), content.end(), '\n'));
        result.BadLines = 1;
        result.Problems.push_back({1, 0, std::string(),
                                   std::string("the file is UTF-16 text (") + Utf16FormName(form) +
                                       "); an import file is Windows-1251 text with CR LF line ends"});
        return result;
    }
    TImportFileChecker checker;
    const char* const data = content.data();
    std::size_t position = 0;
    std::size_t alone = 0;  // the pieces before this were tried together in vain: each is read alone
    TLineBreaks breaks;
    while (position < content.size()) {
        const void* found = std::memchr(data + position, '\n', content.size() - position);
        if (!found) {
            checker.CheckLine(content.substr(position), TLineEnd::Missing);
            break;
        }
        const auto newline = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (position >= alone) {
            std::size_t group = 0;
            const std::size_t joinedEnd = JoinedLineEnd(checker, content, position, newline, group, breaks);
            if (joinedEnd != std::string_view::npos) {
                checker.CheckLineWithBreaks(content.substr(position, joinedEnd - 1 - position), breaks);
                position = joinedEnd + 1;
                continue;
            }
            alone = group;
        }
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
    TFileContent file;
    TImportFileCheck result;
    if (file.Open(path))
        result = CheckImportText(file.Content());
    else
        result.ReadError = file.Error();
    result.Path = path;
    return result;
}
