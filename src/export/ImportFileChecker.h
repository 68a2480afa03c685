#pragma once

#include "ControlTotals.h"
#include "ImportLineSchema.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One bad line: the first problem found on it.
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

    bool Readable() const { return ReadError.empty(); }
    bool Valid() const { return Readable() && BadLines == 0; }
};

enum class TLineEnd : std::uint8_t { CrLf, LfOnly, Missing };

// Checks the lines of one import file (deliveries or sales) one by one against the formats that
// the exporter writes, and keeps the counts and control totals of a summary.
class TImportFileChecker {
public:
    static constexpr std::size_t ListedProblems = 20;

    // One line without its line end; `end` says how it ended.
    void CheckLine(std::string_view line, TLineEnd end);
    TImportFileCheck Result() const;

private:
    bool CheckBytes(std::string_view line, TLineProblem& problem) const;
    bool CheckLayout(const TImportLineFields& fields, int documentType, const TImportLineLayout* layout,
        TLineProblem& problem);
    bool CheckFields(const TImportLineFields& fields, const TImportLineLayout& layout, TLineProblem& problem);
    void Report(TLineProblem problem);

    std::int64_t m_lineNumber = 0;
    TImportLineFields m_fields;
    TControlTotals m_totals;
    TImportFileCheck m_result;
    // What the first lines fix for the whole file, and the line that fixed it.
    std::int64_t m_kindLine = 0;
    std::int64_t m_reimbursementLine = 0;
    bool m_reimbursementColumns = false;
    std::int64_t m_priceDecimalsLine = 0;
    int m_priceDecimals = 0;
    std::string m_reason;
};

// Checks a whole file content: lines end with CR LF, the last one included.
TImportFileCheck CheckImportText(std::string_view content);
// Checks the file at `path`; a file that cannot be read gives a result with ReadError set.
TImportFileCheck CheckImportFile(const std::string& path);
