/*
 * Checks the text of a single import field against the format its layout asks for.
 * CheckImportField picks the rule by format; the rules answer true, or false with a reason that
 * quotes the value. The number rule also reports how many decimals it found, and the short date is
 * compared with the document date of its line. Values are judged as written, with no trimming or
 * conversion beforehand.
 */
#include "ImportFieldRules.h"

#include <cstdint>

namespace {

bool AllDigits(std::string_view text)
{
    // An empty text passes, so callers for whom empty is wrong test the length themselves.
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int TwoDigits(std::string_view text)
{
    // The caller must have made sure of two digits at the front; anything after them is ignored.
    return (text[0] - '0') * 10 + (text[1] - '0');
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Empty when day, month and year make a calendar date, else the reason.
std::string CheckCalendarDate(int day, int month, int year)
{
    static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year == 0)
        return "there is no year 0000";
    if (month < 1 || month > 12)
        return "there is no month " + std::to_string(month);
    // February has 29 days in 2024 and 2000, but 28 in 1900, which divides by 100 and not by 400.
    const int days = kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day < 1 || day > days)
        return "there is no day " + std::to_string(day) + " in that month";
    return std::string();
}

bool Fail(std::string& reason, std::string_view value, const std::string& why)
{
    // Answers false so that a rule can set the reason and fail in one return statement.
    reason = QuoteFieldValue(value) + ": " + why;
    return false;
}

bool CheckDate(std::string_view value, std::string& reason)
{
    // The length is tested first because the tests after it index fixed positions.
    if (value.size() != 10 || value[2] != '.' || value[5] != '.' || !AllDigits(value.substr(0, 2)) ||
        !AllDigits(value.substr(3, 2)) || !AllDigits(value.substr(6, 4)))
        return Fail(reason, value, "not a date in the form dd.MM.yyyy");
    // The year is put together from two halves: "2026" gives 20 * 100 + 26.
    const int year = TwoDigits(value.substr(6, 2)) * 100 + TwoDigits(value.substr(8, 2));
    const std::string why = CheckCalendarDate(TwoDigits(value), TwoDigits(value.substr(3, 2)), year);
    return why.empty() || Fail(reason, value, why);
}

bool CheckDateNumber(std::string_view value, std::string_view documentDate, std::string& reason)
{
    if (value.size() != 8 || !AllDigits(value))
        return Fail(reason, value, "not a date in the form yyyyMMdd");
    const int year = TwoDigits(value) * 100 + TwoDigits(value.substr(2, 2));
    const std::string why = CheckCalendarDate(TwoDigits(value.substr(6, 2)), TwoDigits(value.substr(4, 2)), year);
    if (!why.empty())
        return Fail(reason, value, why);
    // Compares piece by piece: "20261130" belongs to "30.11.2026". A document date that is not ten
    // characters long is not compared, so substr stays within it.
    if (documentDate.size() == 10 && (value.substr(0, 4) != documentDate.substr(6, 4) ||
        value.substr(4, 2) != documentDate.substr(3, 2) || value.substr(6, 2) != documentDate.substr(0, 2)))
        return Fail(reason, value, "not the document date " + std::string(documentDate) + " as yyyyMMdd");
    return true;
}

// [-](0|[1-9][0-9]*)[.[0-9]+] with `minDecimals` to `maxDecimals` decimals, never a negative zero.
bool CheckNumber(std::string_view value, int minDecimals, int maxDecimals, int& decimals, std::string& reason)
{
    if (value.empty())
        return Fail(reason, value, "empty, a number is expected");
    const bool negative = value.front() == '-';
    const std::string_view unsigned_ = negative ? value.substr(1) : value;
    const size_t point = unsigned_.find('.');
    // Without a point, find answers npos and substr takes the whole text as the integer part.
    const std::string_view integer = unsigned_.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : unsigned_.substr(point + 1);
    // A point must have digits on both sides, so ".5" and "5." fail. The tests inside this block
    // do not change the verdict; they find a more helpful reason.
    if (integer.empty() || !AllDigits(integer) || (point != std::string_view::npos && (fraction.empty() || !AllDigits(fraction)))) {
        const size_t comma = unsigned_.find(',');
        // Exactly one comma between digits, and no point: "12,50" is reported as a decimal comma.
        // "1,234" looks the same and gets this reason too, while "1,234.50" goes on to the
        // grouping test.
        if (comma != std::string_view::npos && point == std::string_view::npos && comma > 0 &&
            unsigned_.find(',', comma + 1) == std::string_view::npos && AllDigits(unsigned_.substr(0, comma)) &&
            AllDigits(unsigned_.substr(comma + 1)) && comma + 1 < unsigned_.size())
            return Fail(reason, value, "comma as decimal separator, \".\" is expected");
        // 0xA0 is the no-break space in Latin-1 and the last byte of it in UTF-8; some programs
        // group digits with it.
        if (unsigned_.find_first_of(", '") != std::string_view::npos || unsigned_.find("\xA0") != std::string_view::npos)
            return Fail(reason, value, "digit grouping or blanks in a number");
        if (!unsigned_.empty() && unsigned_.front() == '+')
            return Fail(reason, value, "plus sign in a number");
        return Fail(reason, value, "not a number");
    }
    // "007" and "00.50" fail here; "0.50" passes because its integer part is a single digit.
    if (integer.size() > 1 && integer.front() == '0')
        return Fail(reason, value, "leading zero in a number");
    // Set before the remaining tests, so the caller gets the count even when the number of
    // decimals is what fails.
    decimals = static_cast<int>(fraction.size());
    // "-0" and "-0.00" are refused, "-0.01" is not: a fraction that is empty or all zeros makes
    // find_first_not_of answer npos.
    if (negative && integer == "0" && fraction.find_first_not_of('0') == std::string_view::npos)
        return Fail(reason, value, "negative zero");
    if (decimals < minDecimals || decimals > maxDecimals) {
        const std::string expected = minDecimals == maxDecimals
            ? std::to_string(minDecimals)
            : std::to_string(minDecimals) + " to " + std::to_string(maxDecimals);
        return Fail(reason, value, std::to_string(decimals) + " decimals, " + expected + " expected");
    }
    return true;
}

bool CheckInteger32(std::string_view value, std::string& reason)
{
    int decimals = 0;
    if (!CheckNumber(value, 0, 0, decimals, reason))
        return false;
    // CheckNumber has refused the empty text, so front() has a character to read.
    const std::string_view digits = value.front() == '-' ? value.substr(1) : value;
    int64_t magnitude = 0;
    for (const char c : digits) {
        magnitude = magnitude * 10 + (c - '0');
        // Stopping once the value is past both limits keeps a long run of digits from overflowing
        // the 64-bit magnitude.
        if (magnitude > 2147483648LL)
            break;
    }
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    const int64_t limit = value.front() == '-' ? 2147483648LL : 2147483647LL;
    return magnitude <= limit || Fail(reason, value, "outside the 32-bit integer range");
}

bool CheckCode(std::string_view value, char first, char last, const char* what, std::string& reason)
{
    if (value.size() == 1 && value[0] >= first && value[0] <= last)
        return true;
    return Fail(reason, value, std::string("unknown ") + what + ", " + first + " to " + last + " expected");
}

// The exporter writes the payment code of the database as it is: 1 to 6 are the known methods,
// but any code from 1 to 255 can come.
bool CheckPaymentCode(std::string_view value, std::string& reason)
{
    // Three digits at most keep the code at 999 or below, and refusing a leading zero excludes "0"
    // as well as "007".
    if (!value.empty() && value.size() <= 3 && AllDigits(value) && value.front() != '0') {
        int code = 0;
        for (const char c : value)
            code = code * 10 + (c - '0');
        if (code <= 255)
            return true;
    }
    return Fail(reason, value, "not a payment method code, 1 to 255 expected");
}

bool CheckLiteral(std::string_view value, std::string_view expected, std::string& reason)
{
    return value == expected || Fail(reason, value, "\"" + std::string(expected) + "\" expected");
}

} // namespace

bool CheckImportField(TFieldFormat format, std::string_view value, std::string_view documentDate, int& decimals,
    std::string& reason)
{
    // Formats that do not count decimals leave this 0, so the caller never sees the count of an
    // earlier field.
    decimals = 0;
    switch (format) {
    case TFieldFormat::DocumentType:
        return ParseDocumentType(value) != 0 || Fail(reason, value, "unknown document type");
    // Any text passes, even an empty one.
    case TFieldFormat::Text: return true;
    case TFieldFormat::Name: return true;
    case TFieldFormat::Date: return CheckDate(value, reason);
    case TFieldFormat::DateNumber: return CheckDateNumber(value, documentDate, reason);
    case TFieldFormat::Integer: return CheckInteger32(value, reason);
    // Whole like Integer, but without the 32-bit limit.
    case TFieldFormat::IntegerQuantity: return CheckNumber(value, 0, 0, decimals, reason);
    case TFieldFormat::Quantity: return CheckNumber(value, 3, 3, decimals, reason);
    case TFieldFormat::Price: return CheckNumber(value, 2, 5, decimals, reason);
    case TFieldFormat::TwoDecimals: return CheckNumber(value, 2, 2, decimals, reason);
    case TFieldFormat::Empty: return value.empty() || Fail(reason, value, "not empty");
    case TFieldFormat::PaymentTime: return CheckCode(value, '1', '2', "payment time", reason);
    case TFieldFormat::PaymentMethod: return CheckPaymentCode(value, reason);
    case TFieldFormat::CashPayment: return CheckLiteral(value, "1", reason);
    case TFieldFormat::InvoiceFlag: return CheckCode(value, '0', '1', "invoice flag", reason);
    case TFieldFormat::One: return CheckLiteral(value, "1", reason);
    case TFieldFormat::ValueInvoiceMark: return CheckLiteral(value, "Tuk da izleze", reason);
    }
    return true;
}

std::string QuoteFieldValue(std::string_view value)
{
    static const char kHex[] = "0123456789ABCDEF";
    constexpr size_t kShown = 40;
    std::string quoted = "\"";
    for (const char c : value.substr(0, kShown)) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and the
        // shift below would give a wrong index.
        const auto byte = static_cast<unsigned char>(c);
        // Quotes and backslashes are escaped too, so the end of the value and the escapes stay
        // unambiguous: a tab becomes \x09, a quote \x22.
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            quoted += c;
        } else {
            quoted += "\\x";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 15];
        }
    }
    // The dots stand outside the closing quote, so they cannot be taken for part of the value. The
    // limit counts bytes of the value, not the longer escaped text.
    quoted += value.size() > kShown ? "\"..." : "\"";
    return quoted;
}
