#include "check/ImportFileChecker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Well-formed lines of every kind, as the exporter writes them (prices with two decimals).
const std::string kSale = "3|101|05.03.2024|123|Name|BG1|7|Art|pcs|1.500|2.25|3.38|2|0|5|remark";
const std::string kHealthFundSale = "4|100|05.03.2024|123|Name|BG1|7|Art|pcs|2.000|1.50|3.00|1|1|5|";
const std::string kWriteOff = "11|W-1|05.03.2024|0|Name||7|Art|pcs|0.500|3.40|1.70|1";
const std::string kReport = "9|20240305|05.03.2024||||7|Art|pcs|10.000|1.00|10.00|1";
const std::string kValueInvoice = "15|123|31.03.2024|||||||1|1520.50|1520.50|1|Tuk da izleze";
const std::string kDelivery = "1|INV-7|05.03.2024|123456789|Supplier|BG123|7|Art|pcs|2.500|3.33|10.00|2|4";
const std::string kCorrection = "5|88|06.03.2024|42|Supplier||7|Art|pcs|-4|2.67|-12.50|1";

std::string File(const std::vector<std::string>& lines)
{
    std::string content;
    for (const std::string& line : lines)
        content += line + "\r\n";
    return content;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

} // namespace

TEST(ImportFileChecker, PassesEveryLineKindAndCountsIt)
{
    const TImportFileCheck sales = CheckImportText(File({kSale, kHealthFundSale, kWriteOff, kReport, kValueInvoice}));
    EXPECT_TRUE(sales.Valid()) << (sales.Problems.empty() ? "" : sales.Problems[0].Reason);
    EXPECT_EQ(sales.Kind, TImportFileKind::Sales);
    EXPECT_EQ(sales.Lines, 5);
    for (const int type : {3, 4, 11, 9, 15})
        EXPECT_EQ(sales.LinesPerDocumentType[type], 1) << type;

    const TImportFileCheck deliveries =
        CheckImportText(File({kDelivery, kDelivery + "|15.03.2024", kCorrection, "" "13|154|05.03.2024|42|S||7|A|m|1|2.00|2.00|1"}));
    EXPECT_TRUE(deliveries.Valid()) << (deliveries.Problems.empty() ? "" : deliveries.Problems[0].Reason);
    EXPECT_EQ(deliveries.Kind, TImportFileKind::Deliveries);
    EXPECT_TRUE(CheckImportText("").Valid());
}

// Each broken line follows a valid first line, which fixes the file's layout.
TEST(ImportFileChecker, FindsBrokenLines)
{
    struct Case {
        const char* name;
        std::string first;
        std::string broken;  // the line's bytes, with its line end
        size_t field;
        const char* reason;  // a part of the reason
    };
    const std::string crlf = "\r\n";
    const Case cases[] = {
        {"missing field", kSale, Replace(kSale, "|remark", "") + crlf, 0, "15 fields; a line of document type 3 has 16 or 18"},
        {"field too many", kSale, Replace(kSale, "|1.500|", "|1.500|0|") + crlf, 0, "17 fields; a line of document type 3 has 16 or 18"},
        {"reimbursement columns in a file without them", kSale, Replace(kSale, "|3.38|", "|0.00|3.38|0.00|") + crlf, 0, "18 fields: a sale line with the reimbursement columns, but line 1 has none"},
        {"field too many (deliveries)", kDelivery, kDelivery + "|15.03.2024|1" + crlf, 0, "16 fields; a line of document type 1 has 13, 14 or 15"},
        {"bad date", kSale, Replace(kSale, "05.03.2024", "5.3.2024") + crlf, 3, "not a date in the form dd.MM.yyyy"},
        {"no such day", kSale, Replace(kSale, "05.03.2024", "31.02.2026") + crlf, 3, "there is no day 31 in that month"},
        {"no such month", kDelivery, Replace(kDelivery, "05.03.2024", "05.13.2024") + crlf, 3, "there is no month 13"},
        {"29 February of a common year", kSale, Replace(kSale, "05.03.2024", "29.02.2025") + crlf, 3, "no day 29"},
        {"comma decimal", kSale, Replace(kSale, "|2.25|", "|2,25|") + crlf, 11, "comma as decimal separator"},
        {"digit grouping", kSale, Replace(kSale, "|2.25|", "|1,002.25|") + crlf, 11, "digit grouping"},
        {"negative zero", kSale, Replace(kSale, "|3.38|", "|-0.00|") + crlf, 12, "negative zero"},
        {"three decimals for a two-decimal price", kSale, Replace(kSale, "|3.38|", "|3.380|") + crlf, 12, "3 decimals, but the prices of line 1 have 2"},
        {"quantity without three decimals", kSale, Replace(kSale, "|1.500|", "|1.5|") + crlf, 10, "1 decimals, 3 expected"},
        {"write-off price with factor decimals", kWriteOff, Replace(kWriteOff, "|3.40|", "|3.400|") + crlf, 11, "3 decimals, 2 expected"},
        {"leading zero", kSale, Replace(kSale, "|1.500|", "|01.500|") + crlf, 10, "leading zero"},
        {"not a number", kSale, Replace(kSale, "|1.500|", "|NAN|") + crlf, 10, "not a number"},
        {"unknown document type", kSale, Replace(kSale, "3|101", "7|101") + crlf, 1, "unknown document type"},
        {"document type of the other file", kSale, kDelivery + crlf, 1, "belongs in the deliveries file"},
        {"bad payment method", kSale, Replace(kSale, "|2|0|", "|0|0|") + crlf, 13, "not a payment method code, 1 to 255 expected"},
        {"payment method past a byte", kSale, Replace(kSale, "|2|0|", "|256|0|") + crlf, 13, "not a payment method code"},
        {"bad payment time", kDelivery, Replace(kDelivery, "|2|4", "|3|4") + crlf, 13, "unknown payment time"},
        {"bad invoice flag", kSale, Replace(kSale, "|2|0|", "|2|T|") + crlf, 14, "unknown invoice flag"},
        {"write-off not in cash", kWriteOff, Replace(kWriteOff, "|1.70|1", "|1.70|2") + crlf, 13, "\"1\" expected"},
        {"report number not the date", kReport, Replace(kReport, "20240305", "20240306") + crlf, 2, "not the document date 05.03.2024"},
        {"article code beyond 32 bits", kSale, Replace(kSale, "|7|", "|2147483648|") + crlf, 7, "outside the 32-bit integer range"},
        {"value invoice mark", kValueInvoice, Replace(kValueInvoice, "Tuk da izleze", "Tuk") + crlf, 14, "\"Tuk da izleze\" expected"},
        {"LF-only line end", kSale, kSale + "\n", 0, "ends with LF without CR"},
        {"lone CR inside a number", kSale, Replace(kSale, "|1.500|", "|1.5\r00|") + crlf, 10, "\"1.5\\x0D00\": not a number"},
        {"no line end after the last line", kSale, kSale, 0, "the last line has no CR LF"},
        {"UTF-8 text", kSale, Replace(kSale, "Art", "\xD0\x90\xD1\x81\xD0\xBF\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBD") + crlf, 8, "UTF-8 text"},
        {"UTF-8 field among Windows-1251 ones", kSale, Replace(Replace(kSale, "Name", "\xC8\xE2\xE0\xED"), "Art", "\xD0\x90\xD1\x81\xD0\xBF\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBD") + crlf, 8, "UTF-8 text"},
        {"undefined byte 0x98", kSale, Replace(kSale, "Art", "A\x98t") + crlf, 8, "byte 0x98"},
        {"NUL byte", kSale, Replace(kSale, "Art", std::string("A\0t", 3)) + crlf, 8, "NUL byte"},
        {"empty line", kSale, crlf, 0, "empty line"},
    };
    for (const Case& c : cases) {
        const TImportFileCheck check = CheckImportText(c.first + "\r\n" + c.broken);
        EXPECT_FALSE(check.Valid()) << c.name;
        EXPECT_EQ(check.BadLines, 1) << c.name;
        // One problem, the one the case is about: not none, and not a second one it caused.
        EXPECT_EQ(check.Problems.size(), 1u) << c.name;
        if (check.Problems.empty())
            continue;
        const TLineProblem& problem = check.Problems[0];
        EXPECT_EQ(problem.Line, 2) << c.name;
        EXPECT_EQ(problem.Field, c.field) << c.name << ": " << problem.Reason;
        EXPECT_NE(problem.Reason.find(c.reason), std::string::npos) << c.name << ": " << problem.Reason;
    }
}

TEST(ImportFileChecker, TakesWindows1251CyrillicForWindows1251)
{
    // "Аспирин таблетки" and "Ёж №5" in Windows-1251: bytes above 0x7F that are not UTF-8.
    const std::string cyrillic = "\xC0\xF1\xEF\xE8\xF0\xE8\xED \xF2\xE0\xE1\xEB\xE5\xF2\xEA\xE8";
    const std::string yo = "\xA8\xE6 \xB9" "5";
    // "Р«С»" would read as two UTF-8 letters, but not beside another Windows-1251 letter
    const std::string quotes = "\xD0\xAB\xD1\xBB \xE0";
    const TImportFileCheck check = CheckImportText(File({Replace(kSale, "Art", cyrillic), Replace(kSale, "Name", yo),
        Replace(kSale, "Art", quotes)}));
    EXPECT_TRUE(check.Valid()) << (check.Problems.empty() ? "" : check.Problems[0].Reason);
}

TEST(ImportFileChecker, ReadsTextsThatHoldTheSeparatorAndNotesThem)
{
    const std::string content = File({
        Replace(kSale, "|Name|", "|Smile | Ltd|"),        // company name: the amounts move one field on
        Replace(kSale, "remark", "form | 5"),             // remark, the last field
        Replace(kDelivery, "INV-7", "A|2026-118"),        // delivery number: 15 fields like a payment date
    });
    const TImportFileCheck sales = CheckImportText(content.substr(0, content.rfind("1|A|")));
    EXPECT_TRUE(sales.Valid()) << (sales.Problems.empty() ? "" : sales.Problems[0].Reason);
    EXPECT_EQ(sales.SeparatorLines, 2);
    ASSERT_EQ(sales.SeparatorNotes.size(), 2u);
    // "123|Smile | Ltd|BG1" reads as well with the separator in the code, the name or the VAT number
    EXPECT_EQ(sales.SeparatorNotes[0].Field, 4u);
    EXPECT_EQ(sales.SeparatorNotes[0].FieldName, "customer code, customer name or customer VAT number");
    EXPECT_EQ(sales.SeparatorNotes[1].Field, 16u);
    EXPECT_EQ(sales.SeparatorNotes[1].FieldName, "remark");
    EXPECT_EQ(sales.Totals[1].Sum, "4.50");  // both unit prices found in their place

    const TImportFileCheck deliveries = CheckImportText(content.substr(content.rfind("1|A|")));
    EXPECT_TRUE(deliveries.Valid());
    ASSERT_EQ(deliveries.SeparatorNotes.size(), 1u);
    EXPECT_EQ(deliveries.SeparatorNotes[0].FieldName, "document number");
}

TEST(ImportFileChecker, ListsTheFirstTwentyBadLinesAndCountsTheRest)
{
    std::vector<std::string> lines(1, kSale);
    for (int i = 0; i < 25; ++i)
        lines.push_back(Replace(kSale, "1.500", "1,500"));
    const TImportFileCheck check = CheckImportText(File(lines));
    EXPECT_EQ(check.BadLines, 25);
    ASSERT_EQ(check.Problems.size(), TImportFileChecker::ListedProblems);
    EXPECT_EQ(check.Problems.front().Line, 2);
    EXPECT_EQ(check.Problems.back().Line, 21);
    EXPECT_EQ(check.Lines, 26);
    EXPECT_EQ(check.LinesPerDocumentType[3], 26);
    // the control totals leave the bad numbers out
    EXPECT_EQ(check.Totals[0].Column, "quantity");
    EXPECT_EQ(check.Totals[0].Sum, "1.500");
}

// What the exporter writes from any database content: payment codes of 7 and more as the database
// holds them, control characters and a lone CR in texts, "|" in two texts of one line.
TEST(ImportFileChecker, AcceptsEveryLineTheExporterCanWrite)
{
    const std::string healthFundReimbursement = "4|100|05.03.2024|123|Name|BG1|7|Art|pcs|2.000|1.50|0.50|3.00|1.00|1|1|5|";
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::int64_t separatorLines;
    } cases[] = {
        {"payment codes 7 and 255", {kSale, Replace(kSale, "|2|0|", "|7|0|"), Replace(kSale, "|2|0|", "|255|0|")}, 0},
        {"control characters in texts",
         {kSale, Replace(kSale, "remark", "re\x01m\ta\x1Frk"), Replace(kSale, "|Name|", "|Na\x7Fme|")}, 0},
        {"lone CR in a remark and a name", {kSale, Replace(kSale, "remark", "re\rmark"), Replace(kSale, "|Art|", "|A\rrt|")}, 0},
        {"CR at the end of a text, before the line end", {kSale, Replace(kSale, "remark", "remark\r")}, 0},
        {"\"|\" in the invoice number and the remark",
         {kSale, Replace(Replace(kSale, "|101|", "|F|101|"), "remark", "form | 5")}, 1},
        {"\"|\" in two texts with the reimbursement columns",
         {healthFundReimbursement, Replace(Replace(healthFundReimbursement, "|100|", "|F|100|"), "|5|", "|5|a|b")}, 1},
        {"\"|\" in two texts of the first line, then lines that fix the layout",
         {Replace(Replace(kSale, "|101|", "|F|101|"), "remark", "form | 5"), kSale}, 1},
        {"\"|\" in two texts and a CR in a third",
         {kSale, Replace(Replace(Replace(kSale, "|101|", "|F|101|"), "remark", "form | 5"), "|Name|", "|Na\rme|")}, 1},
    };
    for (const auto& c : cases) {
        const TImportFileCheck check = CheckImportText(File(c.lines));
        EXPECT_TRUE(check.Valid()) << c.name << ": " << (check.Problems.empty() ? "" : check.Problems[0].Reason);
        EXPECT_EQ(check.SeparatorLines, c.separatorLines) << c.name;
        EXPECT_EQ(check.Lines, static_cast<std::int64_t>(c.lines.size())) << c.name;
    }
}

TEST(ImportFileChecker, NamesTheTextsOfALineWithSeparatorsInTwoTexts)
{
    const std::string twoTexts = Replace(Replace(kSale, "|101|", "|F|101|"), "remark", "form | 5");
    const TImportFileCheck check = CheckImportText(File({kSale, twoTexts}));
    ASSERT_EQ(check.SeparatorNotes.size(), 1u);
    const TLineProblem& note = check.SeparatorNotes[0];
    EXPECT_EQ(note.Line, 2);
    EXPECT_EQ(note.Field, 2u);
    EXPECT_NE(note.FieldName.find("document number"), std::string::npos) << note.FieldName;
    EXPECT_NE(note.FieldName.find("remark"), std::string::npos) << note.FieldName;
    EXPECT_NE(note.Reason.find("two of the texts"), std::string::npos) << note.Reason;
    EXPECT_NE(note.Reason.find("18 fields instead of 16"), std::string::npos) << note.Reason;
    // the amounts are read from their own columns: the same sums as two plain lines
    const TImportFileCheck plain = CheckImportText(File({kSale, kSale}));
    ASSERT_EQ(check.Totals.size(), plain.Totals.size());
    for (std::size_t i = 0; i < plain.Totals.size(); ++i) {
        EXPECT_EQ(check.Totals[i].Column, plain.Totals[i].Column);
        EXPECT_EQ(check.Totals[i].Sum, plain.Totals[i].Sum) << plain.Totals[i].Column;
    }
}

// Every field of every line kind with a control byte, a byte above 0x7F, a UTF-8 letter or a
// separator in it: the reasons and notes show such bytes escaped, never raw.
TEST(ImportFileChecker, ReasonsShowNoRawBytes)
{
    const std::string oddBytes[] = {"\x01", "\r", "\x1B[2J", "\x7F", "\x98", "\xC0\xE1", "\xD0\x90\xD1\x81",
        std::string("\0", 1), "|\xE9", "\"\\"};
    std::vector<std::string> lines;
    for (const std::string& line : {kSale, kHealthFundSale, kWriteOff, kReport, kValueInvoice, kDelivery, kCorrection}) {
        std::vector<std::size_t> starts{0};
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] == '|')
                starts.push_back(i + 1);
        for (const std::size_t start : starts)
            for (const std::string& odd : oddBytes) {
                lines.push_back(std::string(line).insert(start, odd));
                lines.push_back(std::string(line).insert(start, "1" + odd));
            }
    }
    const auto printable = [](const std::string& text) {
        for (const char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                return false;
        return true;
    };
    std::size_t reasons = 0;
    for (const std::string& line : lines) {
        // after a line of each file, so that every check is reached
        for (const std::string& first : {kSale, kDelivery}) {
            const TImportFileCheck check = CheckImportText(File({first, line}));
            for (const auto* problems : {&check.Problems, &check.SeparatorNotes})
                for (const TLineProblem& problem : *problems) {
                    ++reasons;
                    EXPECT_TRUE(printable(problem.Reason)) << problem.Reason;
                    EXPECT_TRUE(printable(problem.FieldName)) << problem.FieldName;
                }
        }
    }
    EXPECT_GT(reasons, lines.size());
}

// A file whose every line ends with LF alone still has the kind its document types give; a
// problem of the bytes of one field names the field, as every other field's problem does.
TEST(ImportFileChecker, LineEndsAndBytesDoNotHideTheKindOrTheFieldName)
{
    std::string lfOnly;
    for (const std::string& line : {kDelivery, kCorrection})
        lfOnly += line + "\n";
    const TImportFileCheck deliveries = CheckImportText(lfOnly);
    EXPECT_EQ(deliveries.BadLines, 2);
    EXPECT_EQ(deliveries.Kind, TImportFileKind::Deliveries);
    EXPECT_EQ(CheckImportText("7|x\n").Kind, TImportFileKind::Unknown);

    const struct {
        std::string Line;
        std::size_t Field;
        const char* FieldName;
    } cases[] = {
        {Replace(kSale, "Art", "\xD0\x90\xD1\x81\xD0\xBF\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBD"), 8, "article name"},
        {Replace(kSale, "Art", "A\x98t"), 8, "article name"},
        {Replace(kSale, "Art", std::string("A\0t", 3)), 8, "article name"},
    };
    for (const auto& c : cases) {
        const TImportFileCheck check = CheckImportText(File({kSale, c.Line}));
        ASSERT_EQ(check.Problems.size(), 1u) << c.FieldName;
        EXPECT_EQ(check.Problems[0].Field, c.Field);
        EXPECT_EQ(check.Problems[0].FieldName, c.FieldName) << check.Problems[0].Reason;
    }
}

// Three texts share many "|" (the document number most of them): the reading is found however
// many ways there are to share them, where a search that tries them one by one gives up.
TEST(ImportFileChecker, FindsTheReadingOfManySeparatorsInThreeTexts)
{
    std::string number = "F";
    for (int k = 0; k < 45; ++k)
        number += "|" + std::to_string(k % 10);
    const std::string line = "3|" + number + "|05.03.2024|70|1|Name||7|Art|pcs|1.500|2.25|3.38|2|0|5|r|s";
    const TImportFileCheck check = CheckImportText(File({kSale, line}));
    EXPECT_TRUE(check.Valid()) << (check.Problems.empty() ? "" : check.Problems[0].Reason);
    EXPECT_EQ(check.SeparatorLines, 1);
    ASSERT_EQ(check.SeparatorNotes.size(), 1u);
    EXPECT_EQ(check.SeparatorNotes[0].FieldName, "document number, customer VAT number and remark");
    EXPECT_EQ(check.SeparatorNotes[0].Reason,
              "three or more texts hold \"|\" (one reading: the fields named), which gives the line 63 fields instead of 16");
}

// A remark of the database with 80 "|" (the exporter writes it as it is): the line is the
// exporter's own and is read with the remark whole, its amounts where they belong.
TEST(ImportFileChecker, ARemarkWithEightySeparatorsIsTheExportersOwnLine)
{
    const std::string remark = "\xC7\xE0\xE1\xE5\xEB\xE5\xE6\xEA\xE0 " + std::string(80, '|');
    const std::string line = Replace(kHealthFundSale, "|5|", "|5|" + remark);
    const TImportFileCheck check = CheckImportText(File({kHealthFundSale, line}));
    EXPECT_TRUE(check.Valid()) << (check.Problems.empty() ? "" : check.Problems[0].Reason);
    EXPECT_EQ(check.SeparatorLines, 1);
    ASSERT_EQ(check.SeparatorNotes.size(), 1u);
    EXPECT_EQ(check.SeparatorNotes[0].FieldName, "remark");
    const TImportFileCheck plain = CheckImportText(File({kHealthFundSale, kHealthFundSale}));
    ASSERT_EQ(check.Totals.size(), plain.Totals.size());
    for (std::size_t i = 0; i < plain.Totals.size(); ++i) {
        EXPECT_EQ(check.Totals[i].Column, plain.Totals[i].Column);
        EXPECT_EQ(check.Totals[i].Sum, plain.Totals[i].Sum);
    }
}

namespace {

std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

void ExpectSameTotals(const TImportFileCheck& check, const TImportFileCheck& expected, const std::string& name)
{
    ASSERT_EQ(check.Totals.size(), expected.Totals.size()) << name;
    for (std::size_t i = 0; i < expected.Totals.size(); ++i) {
        EXPECT_EQ(check.Totals[i].Column, expected.Totals[i].Column) << name;
        EXPECT_EQ(check.Totals[i].Sum, expected.Totals[i].Sum) << name;
    }
}

} // namespace

// The exporter writes the texts of the database as they are, line breaks included: whatever a
// text holds, the file is valid, has the exporter's number of lines and its totals, and the
// lines with breaks are listed as ambiguous (a reader that splits at every line end misreads them).
TEST(ImportFileChecker, ReadsLinesWhoseTextsHoldLineBreaks)
{
    const std::string deliveryWithPaymentDate = kDelivery + "|15.03.2024";
    const std::string remarkWithLines = "\xC7\xE0\xE1\xE5\xEB\xE5\xE6\xEA\xE0 " + Repeated("\r\n4|x", 3);
    const struct {
        const char* name;
        std::string line;       // the line with the texts that hold breaks
        std::string plain;      // the same line as the exporter would write it without them
        std::size_t breaks;
        const char* fieldName;
        const char* lineLike;   // a part of the reason: what follows a break, "" when nothing line-like does
    } cases[] = {
        {"17 LF in the remark", Replace(kSale, "remark", "r" + Repeated("\nr", 17)), kSale, 17, "remark", ""},
        {"17 CR LF in the remark", Replace(kSale, "remark", "r" + Repeated("\r\nr", 17)), kSale, 17, "remark", ""},
        {"300 LF in the remark", Replace(kSale, "remark", "r" + Repeated("\n.", 300)), kSale, 300, "remark", ""},
        {"CR LF and a line-like start in the remark", Replace(kSale, "remark", remarkWithLines), kSale, 3, "remark",
         "\"4|\""},
        {"\"|\" and breaks together in the remark", Replace(kSale, "remark", "a|b\r\n3|c|d\nx\r\n\r\ny"), kSale, 4,
         "remark", "\"3|\""},
        {"an empty line inside the remark", Replace(kSale, "remark", "a\r\n\r\nb"), kSale, 2, "remark", ""},
        // The "|" may as well be in the customer code, the name or the VAT number: the first reading names the code.
        {"a line-like start in the customer's texts", Replace(kSale, "|Name|", "|N\r\n5|ame|"), kSale, 1,
         "customer code", "\"5|\""},
        {"two line-like starts in the customer's texts", Replace(kSale, "|Name|", "|N\r\n5|a\r\n17|me|"), kSale, 2,
         "customer code", "\"5|\""},
        {"breaks in the article name and the remark", Replace(Replace(kSale, "|Art|", "|A\r\nrt|"), "remark", "re\nmark"),
         kSale, 2, "article name and remark", ""},
        {"a document number that ends with CR LF", Replace(kSale, "|101|", "|101\r\n|"), kSale, 1, "document number", ""},
        {"a line-like start in a supplier code, the payment date after it",
         Replace(deliveryWithPaymentDate, "|123456789|", "|12\r\n5|34|"), deliveryWithPaymentDate, 1,
         "supplier code", "\"5|\""},
        {"the reimbursement columns", Replace(kHealthFundSale, "|5|", "|5|a\r\n4|b|c\r\nd"), kHealthFundSale, 2,
         "remark", "\"4|\""},
    };
    for (const auto& c : cases) {
        for (const bool first : {true, false}) {
            const std::string name = std::string(c.name) + (first ? ", first line" : ", after a plain line");
            const std::vector<std::string> lines = first ? std::vector<std::string>{c.line, c.plain, c.plain}
                                                         : std::vector<std::string>{c.plain, c.line, c.plain};
            const TImportFileCheck check = CheckImportText(File(lines));
            EXPECT_TRUE(check.Valid()) << name << ": " << (check.Problems.empty() ? "" : check.Problems[0].Reason);
            EXPECT_EQ(check.Lines, 3) << name;
            ExpectSameTotals(check, CheckImportText(File({c.plain, c.plain, c.plain})), name);
            EXPECT_EQ(check.AmbiguousLines, 1) << name;
            ASSERT_EQ(check.AmbiguousNotes.size(), 1u) << name;
            const TLineProblem& note = check.AmbiguousNotes[0];
            EXPECT_EQ(note.Line, first ? 1 : 2) << name;
            EXPECT_EQ(note.FieldName, c.fieldName) << name;
            EXPECT_EQ(note.Reason.rfind(std::to_string(c.breaks) + " line break", 0), 0u) << name << ": " << note.Reason;
            if (*c.lineLike)
                EXPECT_NE(note.Reason.find(std::string("followed by ") + c.lineLike), std::string::npos)
                    << name << ": " << note.Reason;
            else
                EXPECT_EQ(note.Reason.find("followed by"), std::string::npos) << name << ": " << note.Reason;
        }
    }
}

// A line break where no text can hold it leaves broken lines broken: each piece is a bad line of
// its own, and a well-formed line after it is still read as it is.
TEST(ImportFileChecker, KeepsBreaksOutsideTextsBroken)
{
    const struct {
        const char* name;
        std::string content;
        std::int64_t lines;
        std::int64_t badLines;
        const char* reason;  // a part of the first problem's reason
    } cases[] = {
        {"a break inside the quantity", File({kSale, Replace(kSale, "|1.500|", "|1.5\r\n00|"), kSale}), 4, 2,
         "fields; a line of document type 3 has 16 or 18"},
        {"a break inside a delivery's value", File({kDelivery, Replace(kDelivery, "|10.00|", "|10\r\n.00|")}), 3, 2,
         "fields; a line of document type 1 has 13, 14 or 15"},
        {"a line that begins with a date after a sale", File({kSale, "3|1|5.3.2024|x"}), 2, 1,
         "4 fields; a line of document type 3 has 16 or 18"},
        {"a broken date after a sale", File({kSale, Replace(kSale, "05.03.2024", "5.3.2024")}), 2, 1,
         "not a date in the form dd.MM.yyyy"},
        {"an empty line after a sale", File({kSale, ""}), 2, 1, "empty line"},
        {"a break at the end of the remark", kSale + "\n\r\n", 2, 2, "ends with LF without CR"},
        {"a break that ends the file", File({kSale}) + "4|x\n", 2, 1, "ends with LF without CR"},
        {"LF-only lines with line-like text", kSale + "\n4|x\n", 2, 2, "ends with LF without CR"},
        {"a delivery line cut in its supplier code", File({kDelivery, "1|INV-7|05.03.2024|1", "23|S"}), 3, 2,
         "4 fields; a line of document type 1 has 13, 14 or 15"},
    };
    for (const auto& c : cases) {
        const TImportFileCheck check = CheckImportText(c.content);
        EXPECT_FALSE(check.Valid()) << c.name;
        EXPECT_EQ(check.Lines, c.lines) << c.name;
        EXPECT_EQ(check.BadLines, c.badLines) << c.name;
        EXPECT_EQ(check.AmbiguousLines, 0) << c.name;
        ASSERT_FALSE(check.Problems.empty()) << c.name;
        EXPECT_NE(check.Problems[0].Reason.find(c.reason), std::string::npos) << c.name << ": " << check.Problems[0].Reason;
    }
}

// Two lines with breaks in a row, the second's document number holding one before its date (so
// that its first piece does not show a line's date): the pieces read as the two lines they are,
// not as one line whose texts would hold them all.
TEST(ImportFileChecker, TwoLinesWithBreaksInARowStayTwoLines)
{
    const std::string remarkBreaks = Replace(kSale, "remark", "r\nr\r\n4|x\nr");
    const std::string numberBreak = Replace(Replace(kSale, "|101|", "|F|\r\n110|"), "|Name|", "|C\r\n12|x|");
    const TImportFileCheck check = CheckImportText(File({remarkBreaks, numberBreak, kSale}));
    EXPECT_TRUE(check.Valid()) << (check.Problems.empty() ? "" : check.Problems[0].Reason);
    EXPECT_EQ(check.Lines, 3);
    EXPECT_EQ(check.AmbiguousLines, 2);
    ExpectSameTotals(check, CheckImportText(File({kSale, kSale, kSale})), "two lines with breaks");
}

// A file saved as UTF-16 ("Unicode" in Notepad) is told for what it is, not for a line end or a
// NUL on each of its lines; a file of the exporter's that starts with a NUL page is not taken for one.
TEST(ImportFileChecker, AUtf16FileIsToldAsSuch)
{
    const std::string text = File({kSale, kWriteOff});
    std::string littleEndian;
    std::string bigEndian;
    for (const char c : text) {
        littleEndian += std::string{c, '\0'};
        bigEndian += std::string{'\0', c};
    }
    const std::pair<std::string, const char*> cases[] = {
        {"\xFF\xFE" + littleEndian, "the file is UTF-16 text (UTF-16LE with a byte-order mark)"},
        {littleEndian, "the file is UTF-16 text (UTF-16LE without a byte-order mark)"},
        {"\xFE\xFF" + bigEndian, "the file is UTF-16 text (UTF-16BE with a byte-order mark)"},
    };
    for (const auto& [content, reason] : cases) {
        const TImportFileCheck check = CheckImportText(content);
        EXPECT_FALSE(check.Valid());
        EXPECT_EQ(check.Lines, 2);
        EXPECT_EQ(check.BadLines, 1);
        ASSERT_EQ(check.Problems.size(), 1u);
        EXPECT_EQ(check.Problems[0].Line, 1);
        EXPECT_EQ(check.Problems[0].Reason.rfind(reason, 0), 0u) << check.Problems[0].Reason;
    }
    const TImportFileCheck nulPage = CheckImportText(std::string(4096, '\0') + text);
    EXPECT_FALSE(nulPage.Problems.empty());
    for (const TLineProblem& problem : nulPage.Problems)
        EXPECT_EQ(problem.Reason.find("UTF-16"), std::string::npos) << problem.Reason;
}
