/*
 * Presents the results of the file check as text for people and as JSON for programs. Each checked
 * file becomes one text summary or one JSON object; the verdict and the JSON root then combine the
 * files. Both forms give the full counts next to lists of examples that may be shorter, and say
 * how many lines the lists leave out. Nothing is checked again here: the functions read the
 * finished results and change nothing.
 */
#include "ImportCheckReport.h"

#include "platform/RecoverableName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

const char* KindName(TImportFileKind kind)
{
    switch (kind) {
    case TImportFileKind::Deliveries: return "deliveries";
    case TImportFileKind::Sales: return "sales";
    case TImportFileKind::Unknown: break;
    }
    return "unknown";
}

std::string PadLeft(const std::string& text, std::size_t width)
{
    // Text that is already wide enough is returned whole, never cut; the test also keeps the
    // unsigned subtraction from wrapping.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string PadRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Plural(std::int64_t count, const char* singular, const char* plural)
{
    // Zero takes the plural: "0 bad lines", "1 bad line".
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string ProblemText(const TLineProblem& problem)
{
    std::string text = "line " + std::to_string(problem.Line);
    if (problem.Field != 0) {
        text += ", field " + std::to_string(problem.Field);
        if (!problem.FieldName.empty())
            text += " (" + problem.FieldName + ")";
    }
    return text + ": " + problem.Reason;
}

std::int64_t UnlistedBadLines(const TImportFileCheck& check)
{
    // BadLines counts them all, while Problems may hold fewer: 120 bad lines with 100 listed leave
    // 20.
    return check.BadLines - static_cast<std::int64_t>(check.Problems.size());
}

// A heading with the count of the lines it names, the first of them, and how many more there are.
std::string NotesText(const char* heading, std::int64_t lines, const std::vector<TLineProblem>& notes)
{
    std::string text = "  " + std::string(heading) + ": " + std::to_string(lines) + "\n";
    for (const TLineProblem& note : notes)
        text += "    " + ProblemText(note) + "\n";
    // The heading shows the full count, so the rest is told apart here: 7 lines with 5 notes end
    // in "... and 2 more lines".
    const std::int64_t unlisted = lines - static_cast<std::int64_t>(notes.size());
    if (unlisted > 0)
        text += "    ... and " + Plural(unlisted, "more line", "more lines") + "\n";
    return text;
}

QJsonArray ProblemsJson(const std::vector<TLineProblem>& problems)
{
    QJsonArray items;
    for (const TLineProblem& problem : problems) {
        // "field" and "fieldName" are left out when they do not apply, so a reader of the JSON
        // must treat both as optional.
        QJsonObject item{{"line", static_cast<qint64>(problem.Line)}};
        if (problem.Field != 0) {
            item["field"] = static_cast<qint64>(problem.Field);
            if (!problem.FieldName.empty())
                item["fieldName"] = QString::fromStdString(problem.FieldName);
        }
        item["reason"] = QString::fromStdString(problem.Reason);
        items.append(item);
    }
    return items;
}

QJsonObject FileJson(const TImportFileCheck& check)
{
    QJsonObject file;
    InsertRecoverableName(file, QStringLiteral("path"), check.Path);
    file["readable"] = check.Readable();
    file["valid"] = check.Valid();
    // An unreadable file has no counts to report: its object ends after "path", "readable",
    // "valid" and "error".
    if (!check.Readable()) {
        file["error"] = QString::fromStdString(check.ReadError);
        return file;
    }
    file["kind"] = KindName(check.Kind);
    file["lines"] = static_cast<qint64>(check.Lines);
    QJsonArray types;
    // The index into the array is the document type code itself; types without lines are skipped.
    for (std::size_t code = 0; code < check.LinesPerDocumentType.size(); ++code)
        if (check.LinesPerDocumentType[code] > 0)
            types.append(QJsonObject{{"documentType", static_cast<int>(code)},
                {"lines", static_cast<qint64>(check.LinesPerDocumentType[code])}});
    file["documentTypes"] = types;
    QJsonArray totals;
    // The sums stay text: as JSON numbers, long ones would lose digits in readers that use binary
    // floating point.
    for (const TColumnTotal& total : check.Totals)
        totals.append(QJsonObject{{"column", QString::fromStdString(total.Column)},
            {"sum", QString::fromStdString(total.Sum)}});
    file["totals"] = totals;
    file["badLines"] = static_cast<qint64>(check.BadLines);
    file["problems"] = ProblemsJson(check.Problems);
    // Written even when it is 0, as are the separator and ambiguous counts below, whereas the text
    // summary leaves those parts out.
    file["unlistedBadLines"] = static_cast<qint64>(UnlistedBadLines(check));
    file["separatorLines"] = static_cast<qint64>(check.SeparatorLines);
    file["separatorNotes"] = ProblemsJson(check.SeparatorNotes);
    file["ambiguousLines"] = static_cast<qint64>(check.AmbiguousLines);
    file["ambiguousNotes"] = ProblemsJson(check.AmbiguousNotes);
    return file;
}

} // namespace

std::string FormatImportCheckText(const TImportFileCheck& check)
{
    // The count of bad lines stands in the first line just for a file that is not valid; the "bad
    // lines" line further down comes in both cases.
    std::string text = check.Path + ": " +
        (check.Valid() ? std::string("valid") : "INVALID, " + Plural(check.BadLines, "bad line", "bad lines")) + "\n";
    text += "  file kind: " + std::string(KindName(check.Kind)) + "\n";
    text += "  lines: " + std::to_string(check.Lines) + "\n";
    text += "  lines per document type:\n";
    for (std::size_t code = 0; code < check.LinesPerDocumentType.size(); ++code)
        if (check.LinesPerDocumentType[code] > 0)
            text += "    " + PadLeft(std::to_string(code), 2) + "  " +
                PadLeft(std::to_string(check.LinesPerDocumentType[code]), 12) + "\n";
    text += "  control totals:\n";
    // Names are filled up to 20 characters on the right and sums to 24 on the left, which aligns
    // the ends of the sums.
    for (const TColumnTotal& total : check.Totals)
        text += "    " + PadRight(total.Column, 20) + PadLeft(total.Sum, 24) + "\n";
    text += "  bad lines: " + std::to_string(check.BadLines) + "\n";
    for (const TLineProblem& problem : check.Problems)
        text += "    " + ProblemText(problem) + "\n";
    if (UnlistedBadLines(check) > 0)
        text += "    ... and " + Plural(UnlistedBadLines(check), "more bad line", "more bad lines") + "\n";
    // These two groups are counted apart from the bad lines and appear when there is something to
    // tell.
    if (check.SeparatorLines > 0)
        text += NotesText("lines with \"|\" inside a text field", check.SeparatorLines, check.SeparatorNotes);
    if (check.AmbiguousLines > 0)
        text += NotesText("ambiguous lines (a line break inside a text field)", check.AmbiguousLines,
            check.AmbiguousNotes);
    return text;
}

std::string FormatImportCheckVerdict(const std::vector<TImportFileCheck>& checks)
{
    std::size_t invalid = 0;
    std::size_t unreadable = 0;
    for (const TImportFileCheck& check : checks) {
        unreadable += check.Readable() ? 0 : 1;
        // Asking for Readable first keeps an unreadable file out of the invalid count, so no file
        // is subtracted twice below.
        invalid += check.Readable() && !check.Valid() ? 1 : 0;
    }
    // Five files with one invalid and one unreadable give "5 files checked: 3 valid, 1 invalid, 1
    // unreadable".
    std::string text = Plural(static_cast<std::int64_t>(checks.size()), "file", "files") + " checked: " +
        std::to_string(checks.size() - invalid - unreadable) + " valid, " + std::to_string(invalid) + " invalid";
    if (unreadable > 0)
        text += ", " + std::to_string(unreadable) + " unreadable";
    return text + "\n";
}

std::string FormatImportCheckJson(const std::vector<TImportFileCheck>& checks)
{
    QJsonArray files;
    // One file that is not valid makes the whole document not valid; an empty list gives true with
    // an empty "files" array.
    bool valid = true;
    for (const TImportFileCheck& check : checks) {
        files.append(FileJson(check));
        valid = valid && check.Valid();
    }
    const QJsonObject root{{"valid", valid}, {"files", files}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}
