/*
 * Converts between scaled 64-bit integers, doubles, counts of ten-thousandths and text. Integer
 * work is done on an unsigned magnitude with the sign kept apart, and SignedFromMagnitude puts the
 * sign back and checks the range. Text is the exact bridge where one floating operation would not
 * do: ScaledToDouble goes through ScaledToText and TextToDouble. TextToFixed4 reads plain decimals
 * itself and leaves other forms to TextToDouble and FloatToFixed4. Nothing is shared between
 * calls, and input that cannot be converted ends in EConvertError.
 */
#include "FbNumeric.h"

#include "platform/Exception.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// 10^19 still fits in uint64_t (about 1.8 * 10^19 at most); 10^20 would wrap.
constexpr int kMaxPow10 = 19;

// Takes exponents from 0 to kMaxPow10. A larger one wraps silently, so callers test the range
// first.
uint64_t Pow10(int exponent)
{
    uint64_t result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

uint64_t Magnitude(int64_t value)
{
    // Negating after the cast to unsigned gives 2^63 for the smallest int64, where -value would
    // overflow.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

int64_t SignedFromMagnitude(uint64_t magnitude, bool negative)
{
    // The negative side reaches one further: 2^63 is accepted with a minus sign, 2^63 - 1 without.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        throw EConvertError("Numeric value out of range");
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// magnitude / divisor rounded half to even.
uint64_t DivideHalfEven(uint64_t magnitude, uint64_t divisor)
{
    const uint64_t quotient = magnitude / divisor;
    const uint64_t remainder = magnitude % divisor;
    // Comparing the remainder with what is missing to the divisor avoids doubling it, which could
    // overflow for a divisor of 10^19. 25 / 10 is a tie with an even quotient and stays 2; 35 / 10
    // becomes 4.
    const uint64_t rest = divisor - remainder;
    if (remainder > rest || (remainder == rest && (quotient & 1) != 0))
        return quotient + 1;
    return quotient;
}

std::string_view Trimmed(std::string_view text)
{
    // The cast keeps bytes from 0x80 up from counting as negative, and so as blanks, where char is
    // signed. Control characters such as tabs and line ends are trimmed too.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void ThrowNotNumber(std::string_view text, const char* kind)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid " + kind);
}

} // namespace

std::string ScaledToText(int64_t value, int scale)
{
    std::string digits = std::to_string(Magnitude(value));
    if (scale > 0) {
        // Zero stays "0" at any positive scale, while 5 at scale 2 becomes "500".
        if (value != 0)
            digits.append(static_cast<size_t>(scale), '0');
    } else if (scale < 0) {
        const size_t decimals = static_cast<size_t>(-scale);
        // Pads so that a digit is left before the point: 5 at scale -2 becomes "005", then "0.05".
        if (digits.size() <= decimals)
            digits.insert(0, decimals - digits.size() + 1, '0');
        digits.insert(digits.size() - decimals, 1, '.');
        // The point just inserted stops this loop, so zeros of the integer part survive: "100.00"
        // shrinks to "100." and then to "100".
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    return value < 0 ? "-" + digits : digits;
}

double ScaledToDouble(int64_t value, int scale)
{
    // Up to 2^53 every integer has an exact double, and 10^22 is the largest power of ten that has
    // one; both limits guard the division below.
    constexpr uint64_t kExactLimit = uint64_t{1} << 53;
    if (scale == 0)
        return static_cast<double>(value);
    // Both operands exact, so the one IEEE operation gives the nearest double.
    if (Magnitude(value) <= kExactLimit && scale < 0 && scale >= -22)
        return static_cast<double>(value) / std::pow(10.0, -scale);
    // Large magnitudes and positive scales go through decimal text, so that rounding happens once,
    // in the parser.
    return TextToDouble(ScaledToText(value, scale));
}

int64_t ScaledToFixed4(int64_t value, int scale)
{
    // Decimal places to gain (positive) or drop (negative): 123 at scale -2 has shift 2 and gives
    // 12300; 12345 at scale -5 has shift -1 and gives 1234, a tie going to the even neighbour.
    const int shift = scale + 4;
    const bool negative = value < 0;
    const uint64_t magnitude = Magnitude(value);
    if (shift >= 0) {
        // Zero must leave before the range test, which would refuse it at a large scale.
        if (magnitude == 0)
            return 0;
        uint64_t result = 0;
        // Any nonzero value times 10^19 is beyond int64, so shift 19 is refused before Pow10 runs.
        // The multiplication check covers only 64 unsigned bits; SignedFromMagnitude applies the
        // narrower signed limit.
        if (shift >= kMaxPow10 || __builtin_mul_overflow(magnitude, Pow10(shift), &result))
            throw EConvertError("Numeric value out of range");
        return SignedFromMagnitude(result, negative);
    }
    if (-shift > kMaxPow10)
        return 0;  // every int64 is below half of 10^20
    return SignedFromMagnitude(DivideHalfEven(magnitude, Pow10(-shift)), negative);
}

int64_t FloatToFixed4(long double value)
{
    // A double times 10000 needs at most 63 significant bits: exact in long double, and so is
    // the limit 2^63. The negated test also refuses NaN.
    constexpr long double kLimit = 9223372036854775808.0L;
    // nearbyintl follows the current rounding mode, which by default sends ties to even.
    const long double rounded = std::nearbyintl(value * 10000.0L);
    if (!(rounded >= -kLimit && rounded < kLimit))
        throw EConvertError("Floating point value out of range");
    return static_cast<int64_t>(rounded);
}

std::string FloatToText(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Also catches negative zero, which would otherwise be written with a minus sign.
    if (value == 0)
        return "0";
    char buffer[64];
    // One digit before the point and 14 after it make 15 significant digits. The exponent is read
    // after this rounding, so 999999999999999.9 turns into "1E15".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t ePos = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    // Leaves only the significant digits: 12.5 is printed as 1.25000000000000e+01 and gives "125"
    // with exponent 1.
    for (char c : text.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    std::string_view expText = text.substr(ePos + 1);
    // std::from_chars does not accept a leading plus sign.
    if (!expText.empty() && expText[0] == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            // 0.05 has exponent -2 and digits "5": one zero goes between "0." and the digit.
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            const size_t integerDigits = static_cast<size_t>(exponent) + 1;
            // 1500 has digits "15" and four integer places, so two zeros are appended; 12.5 has
            // more digits than its two integer places and is split by a point.
            if (digits.size() <= integerDigits) {
                out += digits;
                out.append(integerDigits - digits.size(), '0');
            } else {
                out.append(digits, 0, integerDigits);
                out += '.';
                out.append(digits, integerDigits);
            }
        }
        return out;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    return out + "E" + std::to_string(exponent);
}

int64_t TextToInt64(std::string_view text)
{
    const std::string_view number = Trimmed(text);
    std::string_view digits = number;
    if (!digits.empty() && digits[0] == '+')
        digits.remove_prefix(1);
    int64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end pointer must reach the end of the text, which refuses "12abc"; a number beyond 64
    // bits is reported through ec. The message quotes the text untrimmed.
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        ThrowNotNumber(text, "integer value");
    return value;
}

double TextToDouble(std::string_view text)
{
    std::string_view number = Trimmed(text);
    if (!number.empty() && number[0] == '+')
        number.remove_prefix(1);
    double value = 0;
    // Independent of the locale: the separator is a point. Exponent forms are accepted, and so are
    // "inf" and "nan".
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size())
        ThrowNotNumber(text, "floating point value");
    return value;
}

int64_t TextToFixed4(std::string_view text)
{
    const std::string_view number = Trimmed(text);
    size_t i = 0;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+'))
        ++i;
    int64_t scaled = 0;
    int scale = 0;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            return FloatToFixed4(TextToDouble(text));  // exponent forms and the like
        anyDigit = true;
        // Below this bound, scaled * 10 + 9 cannot overflow. Longer digit strings are read as a
        // double instead.
        if (scaled > (std::numeric_limits<int64_t>::max() - 9) / 10)
            return FloatToFixed4(TextToDouble(text));
        // The point only lowers the scale: "-12.5" collects 125 at scale -1, and ScaledToFixed4
        // makes -125000 of it.
        scaled = scaled * 10 + (c - '0');
        if (seenPoint)
            --scale;
    }
    // Reached by an empty text, a lone sign or a lone point.
    if (!anyDigit)
        ThrowNotNumber(text, "floating point value");
    return ScaledToFixed4(negative ? -scaled : scaled, scale);
}
