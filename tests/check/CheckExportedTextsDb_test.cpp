// The checker on files the real exporter wrote from a real database whose texts hold line
// breaks and "|": it calls none of its lines broken, and its totals are the run report's.
#include "../cli/CliExporterFixture.h"
#include "check/DecimalSum.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

namespace {

// A missing or unreadable file gives an empty object, not an exception; fields asked of it read as
// zero, false or empty.
QJsonObject ReadJson(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return QJsonDocument::fromJson(QByteArray::fromStdString(content.str())).object();
}

// Firebird text of ASCII pieces joined by CR LF ("\r\n"), LF ("\n") and CR ("\r") given as such.
std::string SqlText(const std::string& text)
{
    // Starting with an empty literal lets every piece be joined the same way: "a\nb" becomes '' ||
    // 'a' || ASCII_CHAR(10) || 'b'. Quotes are not doubled, so the text must contain no
    // apostrophe.
    std::string sql = "''";
    std::string plain;
    const auto flush = [&] {
        if (!plain.empty())
            sql += " || '" + plain + "'";
        plain.clear();
    };
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            flush();
            sql += c == '\n' ? " || ASCII_CHAR(10)" : " || ASCII_CHAR(13)";
        } else {
            plain += c;
        }
    }
    // The text after the last break is still waiting in plain and would be lost without this.
    flush();
    return sql;
}

// The run report and the checker's report are both brought into this form, so that they can be
// compared as a whole.
struct TFileFigures {
    std::int64_t Lines = 0;
    std::map<std::string, std::string> Totals;  // column: exact sum
};

// The lines and totals of the sales file's steps of a run report, summed.
TFileFigures SalesFileFigures(const QJsonObject& report)
{
    TFileFigures figures;
    // Several steps can report the same column. Adding them as decimals avoids the rounding of
    // floating point, which would spoil the exact comparison.
    std::map<std::string, TDecimalSum> sums;
    for (const QJsonValue step : report["steps"].toArray()) {
        // Every step not named here counts towards the sales file, so a new step that writes
        // elsewhere has to be added.
        const std::string name = step["step"].toString().toStdString();
        if (name == "deliveries" || name == "deliveryCorrections")
            continue;
        figures.Lines += step["lines"].toInteger();
        for (const QJsonValue total : step["totals"].toArray())
            sums[total["column"].toString().toStdString()].Add(total["sum"].toString().toStdString());
    }
    for (const auto& [column, sum] : sums)
        figures.Totals[column] = sum.Text();
    return figures;
}

// The checker already gives one total per column for the file, so nothing is added up here.
TFileFigures CheckFigures(const QJsonObject& file)
{
    TFileFigures figures;
    figures.Lines = file["lines"].toInteger();
    for (const QJsonValue total : file["totals"].toArray())
        figures.Totals[total["column"].toString().toStdString()] = total["sum"].toString().toStdString();
    return figures;
}

} // namespace

TEST_F(CliExporter, CheckTakesTextsWithLineBreaksAsTheExporterWroteThem)
{
    // The texts imitate the file's own format: a line break followed by a number and "|", as in
    // "\r\n4|x", looks like the start of a new line. MOD(ID, 4) spreads four kinds of remark over
    // the sales.
    const struct {
        const char* what;
        std::string sql;
    } updates[] = {
        {"remarks", "UPDATE PRESCRIPTION_SALE SET REMARK = CASE MOD(ID, 4)"
                    " WHEN 0 THEN " + SqlText("Remark\nr\nr\nr\nr\nr\nr\nr\nr\nr\nr\nr\nr\nr\nr\nr\nr\nr") +
                    " WHEN 1 THEN " + SqlText("Remark\r\n4|x|y\r\n3|z") +
                    " WHEN 2 THEN " + SqlText("a|b\r\n3|\nc\r\n\r\nd|" + std::string(40, '|')) +
                    " ELSE " + SqlText("r\re\r\nm|a\nrk") + " END;"},
        {"invoice numbers", "UPDATE SALE SET INVOICE_NO = " + SqlText("F|\r\n") + " || ID WHERE INVOICE_NO IS NOT NULL;"},
        {"customer names", "UPDATE CUSTOMER SET NAME = " + SqlText("Customer\r\n5|one\nx") + " || ID;"},
        {"company names", "UPDATE INVOICE SET COMPANY_NAME = " + SqlText("Company\r\n12|x\r\n") + " || ID;"},
        {"article names", "UPDATE ARTICLE SET CYR_NAME = " + SqlText("Art\r\n9|icle") + " || ID WHERE MOD(ID, 2) = 0;"},
    };
    std::string script;
    for (const auto& update : updates)
        script += update.sql + "\n";
    // Committed, because the exporter reads over its own connection and would not see open
    // changes.
    m_database->Execute(script + "COMMIT;\n");

    const auto run = Run({"--period", "2026-09", "--operations", "sales", "--report", File("run.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string sales = Read(File("Import_Sales.txt"));
    // Makes sure the difficult texts really reached the file; without them the check below would
    // prove nothing. The customer's "5|one" arrives as "5one", while the bar in the company's
    // "12|x" stays.
    for (const char* written : {"Remark\nr\nr", "Remark\r\n4|x|y", "F|\r\n", "Customer\r\n5one\nx", "Company\r\n12|x\r\n", "r\re\r\nm|a\nrk"})
        ASSERT_NE(sales.find(written), std::string::npos) << written;

    const auto check = RunCliCommand({"--check", File("Import_Sales.txt"), "--report", File("check.json")});
    EXPECT_EQ(check.ExitCode, 0) << check.Out;
    const QJsonObject file = ReadJson(File("check.json"))["files"].toArray()[0].toObject();
    EXPECT_TRUE(file["valid"].toBool());
    EXPECT_EQ(file["badLines"].toInteger(), 0);
    const TFileFigures expected = SalesFileFigures(ReadJson(File("run.json")));
    const TFileFigures checked = CheckFigures(file);
    // Two empty results would also be equal, so there have to be lines to compare.
    EXPECT_GT(expected.Lines, 0);
    EXPECT_EQ(checked.Lines, expected.Lines);
    // Columns and sums are compared as text: 12.5 and 12.50 would count as different.
    EXPECT_EQ(checked.Totals, expected.Totals);

    // Such lines are reported but are not bad ones: the file stays valid. The number is not fixed
    // here, only that the printed text and the JSON report agree on it.
    const std::int64_t ambiguous = file["ambiguousLines"].toInteger();
    EXPECT_GT(ambiguous, 0);
    EXPECT_FALSE(file["ambiguousNotes"].toArray().isEmpty());
    EXPECT_NE(check.Out.find("  ambiguous lines (a line break inside a text field): " + std::to_string(ambiguous) + "\n"),
              std::string::npos) << check.Out;
    EXPECT_NE(check.Out.find("as if a line began there"), std::string::npos) << check.Out;
}
