#pragma once

#include "ControlTotals.h"
#include "ImportLineResolver.h"
#include "ImportLineSchema.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One bad line: the first problem found on it. Also a line that passes with a remark.
struct TLineProblem {
    std::int64_t Line = 0;    // from 1
    std::size_t Field = 0;    // from 1; 0 when the problem is the whole line
    std::string FieldName;    // empty for the whole line
    std::string Reason;
};

// What the check of one import file found.
struct TImportFileCheck {
    std::string Path;
    std::string ReadError;  // not empty when the file could not be read
    TImportFileKind Kind = TImportFileKind::Unknown;
    std::int64_t Lines = 0;
    std::array<std::int64_t, 16> LinesPerDocumentType{};  // by code; lines of an unknown type are not counted
    std::vector<TColumnTotal> Totals;
    std::int64_t BadLines = 0;
    std::vector<TLineProblem> Problems;  // the first bad lines, at most TImportFileChecker::ListedProblems
    // Lines that are well-formed once a text field is read with the separators it holds; the
    // exporter writes such lines, but a reader that splits at every "|" misreads them.
    std::int64_t SeparatorLines = 0;
    std::vector<TLineProblem> SeparatorNotes;  // the first of them, at most ListedProblems
    // Lines that hold a line break inside a text field: the exporter writes such lines, but a
    // reader that splits at every line end cannot tell them apart from lines of their own.
    std::int64_t AmbiguousLines = 0;
    std::vector<TLineProblem> AmbiguousNotes;  // the first of them, at most ListedProblems

    bool Readable() const { return ReadError.empty(); }
    bool Valid() const { return Readable() && BadLines == 0; }
};

enum class TLineEnd : std::uint8_t { CrLf, LfOnly, Missing };

// The line breaks (LF) inside one line read across them.
struct TLineBreaks {
    std::size_t Count = 0;
    std::size_t FirstField = 0;     // from 1: the first field that holds one
    std::vector<std::size_t> Fields;  // every field (from 1) that holds one, ascending
    // The first break followed by text that begins like a line ("4|"), as it reads; empty when none is.
    std::string LineLikeText;
};

// Checks the lines of one import file (deliveries or sales) one by one against the formats that
// the exporter writes, and keeps the counts and control totals of a summary.
class TImportFileChecker {
public:
    static constexpr std::size_t ListedProblems = 20;

    // One line without its line end; `end` says how it ended. `layout`, when given, receives the
    // layout the line was read with.
    void CheckLine(std::string_view line, TLineEnd end, const TImportLineLayout** layout = nullptr);
    TImportFileCheck Result() const;
    // Whether `line` (several pieces of the file joined, without the last line end) is one line
    // whose line breaks all lie in texts of the database: it fits a layout of its document type,
    // and every LF in it is inside a text or a name, and none is the line's last byte (a line
    // without breaks only has to fit). `breaks` receives where they are.
    bool ReadsAsOneLine(std::string_view line, TLineBreaks& breaks);
    // Checks a line read across the line breaks of its texts, and notes it when it is valid.
    void CheckLineWithBreaks(std::string_view line, const TLineBreaks& breaks);

private:
    // What the one pass over a line's bytes found, besides its fields.
    struct TByteFindings {
        std::size_t Nul = std::string_view::npos;        // the first NUL
        std::size_t Undefined = std::string_view::npos;  // the first 0x98
        std::size_t FirstUtf8 = std::string_view::npos;  // the first UTF-8 multi-byte sequence
        bool AllUtf8 = true;         // every byte above 0x7F is in a UTF-8 sequence
        bool CyrillicPairs = false;  // some bytes read as a UTF-8 Cyrillic letter
    };

    // Splits the line into m_fields and looks at its bytes, in one pass.
    void ScanLine(std::string_view line);
    bool CheckBytes(std::string_view line, TLineProblem& problem) const;
    // After CheckBytes refused the line: whether the refused bytes all lie in texts of the database.
    bool BytesOnlyInTexts(std::string_view line, int documentType, const TImportLineLayout* layout,
        TLineProblem& problem);
    bool CheckDocumentType(const TImportLineFields& fields, int documentType, TLineProblem& problem);
    bool CheckLayout(const TImportLineFields& fields, int documentType, const TImportLineLayout* layout,
        TLineProblem& problem) const;
    bool CheckFields(const TImportLineFields& fields, const TImportLineLayout& layout, TLineProblem& problem);
    // Reads the line with a text field that holds separators; true when it is then well-formed.
    bool ResolveSeparators(int documentType);
    void KeepFileLayout(const TImportLineLayout& layout);
    void Report(TLineProblem problem);
    void NoteSeparators(std::size_t fieldCount);

    std::int64_t m_lineNumber = 0;
    TImportLineFields m_fields;
    TByteFindings m_bytes;
    TControlTotals m_totals;
    TImportFileCheck m_result;
    // What the first lines fix for the whole file, and the line that fixed it.
    std::int64_t m_kindLine = 0;
    std::int64_t m_reimbursementLine = 0;
    bool m_reimbursementColumns = false;
    std::int64_t m_priceDecimalsLine = 0;
    int m_priceDecimals = 0;
    int m_linePriceDecimals = 0;  // of the line being checked, 0 when it has no price
    TResolvedImportLine m_resolved;
    std::string m_reason;
};

// Checks a whole file content: lines end with CR LF, the last one included.
TImportFileCheck CheckImportText(std::string_view content);
// Checks the file at `path`; a file that cannot be read gives a result with ReadError set.
TImportFileCheck CheckImportFile(const std::string& path);
