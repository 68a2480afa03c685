/*
 * Holds the number rules of the export: exact amounts as integers, and the text form of amounts
 * and doubles. The roundings are not interchangeable: RND takes halves away from zero,
 * FormatFixed4 takes them to the even digit, and FormatFloatFixed rounds the decimal digits of a
 * double. Both formatters end in one helper that places the sign and the point.
 */
#include "NumberFormat.h"

#include "fb/FbNumeric.h"
#include "platform/Exception.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

const int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000};

// Writes |magnitude| scaled by 10^-decimals, e.g. (12345, 2) -> "123.45", with a sign when
// `negative` and the magnitude is not zero.
std::string WriteScaled(bool negative, const std::string& digits, int decimals)
{
    std::string padded = digits;
    // Padding leaves at least one digit before the point: "5" with 2 decimals becomes "005" and
    // then "0.05".
    if (static_cast<int>(padded.size()) <= decimals)
        padded.insert(0, decimals + 1 - padded.size(), '0');
    const bool isZero = padded.find_first_not_of('0') == std::string::npos;
    std::string result;
    result.reserve(padded.size() + 2);
    if (negative && !isZero)
        result += '-';
    result.append(padded, 0, padded.size() - decimals);
    if (decimals > 0) {
        result += '.';
        result.append(padded, padded.size() - decimals, decimals);
    }
    return result;
}

// Adds one to a string of decimal digits.
void IncrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    // Reached only when every digit was 9: "99" has become "00" and now turns into "100".
    digits.insert(digits.begin(), '1');
}

} // namespace

Fixed4 DoubleToFixed4(double value)
{
    return FloatToFixed4(value);
}

double Fixed4ToDouble(Fixed4 amount)
{
    return static_cast<double>(amount) / 10000.0;
}

Fixed4 RND(Fixed4 amount, int places)
{
    if (places > 4)
        throw Exception("More than 4 decimal places not allowed in function RND.");
    if (places < 0)
        places = 0;
    const int64_t unit = kPowersOfTen[4 - places];
    Fixed4 rounded = (amount / unit) * unit;
    // The first cut digit alone decides: 1.2350 to 2 places has a 5 there and gives 1.24. Four
    // places cut nothing, and unit / 10 would then be a division by zero.
    const int64_t nextDigit = places == 4 ? 0 : std::llabs((amount / (unit / 10)) % 10);
    if (nextDigit >= 5 && __builtin_add_overflow(rounded, amount < 0 ? -unit : unit, &rounded))
        throw EConvertError("Floating point value out of range");
    return rounded;
}

std::string FormatFloatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return value != value ? "NAN" : (value < 0 ? "-INF" : "INF");
    // 18 significant digits, correctly rounded (ties to even): d.ddddddddddddddddde+XX
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 17);
    (void)ec;
    const std::string text(buffer, end);
    const bool negative = text[0] == '-';
    const size_t start = negative ? 1 : 0;
    const size_t ePos = text.find('e');
    std::string digits = text.substr(start, 1) + text.substr(start + 2, ePos - start - 2);
    const int exponent = std::atoi(text.c_str() + ePos + 1);

    // digits d0 d1 ... d17 stand for d0.d1d2... * 10^exponent
    const int integerDigits = exponent + 1;
    // 1234.5 has exponent 3, so with 2 decimals 6 digits are kept. 0.004 has exponent -3, so none
    // are kept, and its first digit 4 rounds down to 0.00.
    const int keep = integerDigits + decimals;  // digits kept counted from d0
    std::string kept;
    if (keep <= 0) {
        // Everything is cut; only a first dropped digit of 5 or more (keep == 0) rounds up.
        kept = (keep == 0 && digits[0] >= '5') ? "1" : "0";
    } else if (keep >= static_cast<int>(digits.size())) {
        kept = digits + std::string(keep - digits.size(), '0');
    } else {
        kept = digits.substr(0, keep);
        if (digits[keep] >= '5')
            IncrementDigits(kept);
    }
    return WriteScaled(negative, kept, decimals);
}

std::string FormatFixed4(Fixed4 amount, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    const int64_t unit = kPowersOfTen[4 - decimals];
    int64_t quotient = amount / unit;
    const int64_t remainder = amount % unit;
    // Doubling compares the cut part with half a unit: 1.1250 to 2 decimals stays at the even
    // 1.12, while 1.1350 moves from the odd 113 to 1.14.
    const int64_t twice = std::llabs(remainder) * 2;
    if (twice > unit || (twice == unit && (quotient % 2 != 0)))
        quotient += amount < 0 ? -1 : 1;
    const bool negative = quotient < 0;
    // Negated as unsigned, because the smallest int64_t has no positive counterpart.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(quotient) : static_cast<uint64_t>(quotient);
    return WriteScaled(negative, std::to_string(magnitude), decimals);
}
