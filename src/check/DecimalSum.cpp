/*
 * Sums decimal texts exactly by treating them as integers at a common scale. Short addends are
 * collected in a 128-bit integer; long ones, and the collected sum when it grows large, go into
 * two base 10^9 magnitudes, one for positive and one for negative amounts. A longer fraction
 * raises the scale of what was summed before. Subtraction is put off until the text is asked for.
 */
#include "DecimalSum.h"

#include <algorithm>

namespace {

constexpr uint32_t kBase = 1000000000u;
constexpr int kBaseDigits = 9;
// Addends of up to 18 digits fit in 64 bits; the pending sum is spilled above this bound, far
// below the 128-bit limit.
constexpr int kFastDigits = 18;

// The index is the exponent, 0 to 18.
constexpr uint64_t kPowersOfTen[] = {1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull};

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void Normalize(std::vector<uint32_t>& value)
{
    // Compare decides by length first, so a magnitude must not end in zero digits; zero itself is
    // the empty vector.
    while (!value.empty() && value.back() == 0)
        value.pop_back();
}

void AddTo(std::vector<uint32_t>& sum, const std::vector<uint32_t>& addend)
{
    if (sum.size() < addend.size())
        sum.resize(addend.size(), 0);
    uint64_t carry = 0;
    for (size_t i = 0; i < sum.size(); ++i) {
        const uint64_t digit = carry + sum[i] + (i < addend.size() ? addend[i] : 0);
        sum[i] = static_cast<uint32_t>(digit % kBase);
        carry = digit / kBase;
        // Past the end of the addend and without a carry, the remaining digits cannot change.
        if (carry == 0 && i >= addend.size())
            break;
    }
    if (carry != 0)
        sum.push_back(static_cast<uint32_t>(carry));
}

// larger - smaller, where larger >= smaller.
std::vector<uint32_t> Difference(std::vector<uint32_t> larger, const std::vector<uint32_t>& smaller)
{
    int64_t borrow = 0;
    for (size_t i = 0; i < larger.size(); ++i) {
        // With base 10^9, 0 - 0 - 1 gives -1, which becomes 999999999 with a borrow from the next
        // digit. No borrow is left at the end because larger >= smaller.
        int64_t digit = static_cast<int64_t>(larger[i]) - borrow - (i < smaller.size() ? smaller[i] : 0);
        borrow = digit < 0 ? 1 : 0;
        if (digit < 0)
            digit += kBase;
        larger[i] = static_cast<uint32_t>(digit);
    }
    Normalize(larger);
    return larger;
}

int Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

void MultiplyByPowerOfTen(std::vector<uint32_t>& value, int exponent)
{
    while (exponent > 0) {
        // Nine places at most per pass keep digit * factor + carry near 10^18, within 64 bits. An
        // exponent of 11 takes two passes, 10^9 and then 10^2.
        const int step = std::min(exponent, kBaseDigits);
        const uint64_t factor = kPowersOfTen[step];
        uint64_t carry = 0;
        for (uint32_t& digit : value) {
            const uint64_t product = digit * factor + carry;
            digit = static_cast<uint32_t>(product % kBase);
            carry = product / kBase;
        }
        if (carry != 0)
            value.push_back(static_cast<uint32_t>(carry));
        exponent -= step;
    }
}

// The decimal digits (most significant first) as a magnitude.
std::vector<uint32_t> FromDigits(const std::string& digits)
{
    std::vector<uint32_t> value;
    for (size_t end = digits.size(); end > 0;) {
        // Cuts nine digits at a time from the right: "12345678901" gives 345678901 and then 12.
        const size_t begin = end > static_cast<size_t>(kBaseDigits) ? end - kBaseDigits : 0;
        uint32_t digit = 0;
        for (size_t i = begin; i < end; ++i)
            digit = digit * 10 + static_cast<uint32_t>(digits[i] - '0');
        value.push_back(digit);
        end = begin;
    }
    Normalize(value);
    return value;
}

std::string ToDigits(const std::vector<uint32_t>& value)
{
    if (value.empty())
        return "0";
    std::string digits = std::to_string(value.back());
    for (size_t i = value.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(value[i]);
        // Inner digits need their leading zeros back: {5, 12} is 12000000005, not 125. The top
        // digit is written without padding.
        digits.append(kBaseDigits - part.size(), '0');
        digits += part;
    }
    return digits;
}

} // namespace

bool TDecimalSum::Add(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view number = negative ? text.substr(1) : text;
    // One pass: the digits' value (while it fits) and the position of the point.
    std::size_t point = std::string_view::npos;
    // May wrap around for very long numbers; the value is then not used, because the digit count
    // sends the text to AddSlowly.
    uint64_t value = 0;
    std::size_t significantDigits = 0;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.' && point == std::string_view::npos) {
            point = i;
            continue;
        }
        if (!IsDigit(c))
            return false;
        // Leading zeros are not counted, so "000000000000000000012" still has two significant
        // digits and can take the fast path.
        if (significantDigits > 0 || c != '0') {
            ++significantDigits;
            value = value * 10 + static_cast<uint64_t>(c - '0');
        }
    }
    const std::size_t integerLength = point == std::string_view::npos ? number.size() : point;
    // Refuses "", "-", ".5" and "5.". Without a point, npos + 1 wraps to 0, which cannot equal the
    // size here since an empty number was caught by the first test.
    if (integerLength == 0 || point + 1 == number.size())
        return false;

    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(number.size() - point - 1);
    if (decimals > m_scale)
        Rescale(decimals);
    // At scale 3, "12.5" has one decimal and needs a shift of 2: 125 becomes 12500. Rescale has
    // already run if needed, so the shift is not negative.
    const int shift = m_scale - decimals;
    // The bound also keeps the shift within the table of powers, even for a zero with no
    // significant digits.
    if (static_cast<int>(significantDigits) + shift > kFastDigits) {
        const std::string_view integerDigits = number.substr(0, integerLength);
        // For an integer part of zeros alone, find_first_not_of answers npos; min turns that into
        // the length, which gives an empty text.
        AddSlowly(negative, integerDigits.substr(std::min(integerDigits.find_first_not_of('0'), integerDigits.size())),
            point == std::string_view::npos ? std::string_view() : number.substr(point + 1));
        return true;
    }
    value *= kPowersOfTen[shift];
    m_pending += negative ? -static_cast<Int128>(value) : static_cast<Int128>(value);
    // The bound is 10^36 and one addend stays below 10^18, so checking after the addition is early
    // enough: the 128-bit limit is about 1.7 * 10^38.
    constexpr Int128 kSpillBound = static_cast<Int128>(kPowersOfTen[18]) * static_cast<Int128>(kPowersOfTen[18]);
    if (m_pending > kSpillBound || m_pending < -kSpillBound)
        Spill();
    return true;
}

void TDecimalSum::AddSlowly(bool negative, std::string_view integerDigits, std::string_view fractionDigits)
{
    std::string digits(integerDigits);
    digits += fractionDigits;
    // Add has raised m_scale to at least the length of the fraction, so this difference cannot go
    // below zero.
    digits.append(static_cast<size_t>(m_scale) - fractionDigits.size(), '0');
    AddTo(negative ? m_negative : m_positive, FromDigits(digits));
}

void TDecimalSum::Spill()
{
    if (m_pending == 0)
        return;
    const bool negative = m_pending < 0;
    // Negating as unsigned is defined for each value, even the lowest Int128.
    UInt128 magnitude = negative ? -static_cast<UInt128>(m_pending) : static_cast<UInt128>(m_pending);
    std::vector<uint32_t> addend;
    while (magnitude != 0) {
        addend.push_back(static_cast<uint32_t>(magnitude % kBase));
        magnitude /= kBase;
    }
    AddTo(negative ? m_negative : m_positive, addend);
    m_pending = 0;
}

void TDecimalSum::Rescale(int decimals)
{
    // The pending sum is in units of the old scale, so it must reach the magnitudes before they
    // are multiplied.
    Spill();
    MultiplyByPowerOfTen(m_positive, decimals - m_scale);
    MultiplyByPowerOfTen(m_negative, decimals - m_scale);
    m_scale = decimals;
}

std::string TDecimalSum::Text() const
{
    // Works on a copy, so asking for the text leaves the running sum as it was.
    TDecimalSum total = *this;
    total.Spill();
    // Equal magnitudes count as not negative, which keeps a zero without a sign.
    const bool negative = Compare(total.m_positive, total.m_negative) < 0;
    const std::vector<uint32_t> magnitude = negative ? Difference(total.m_negative, total.m_positive)
                                                     : Difference(total.m_positive, total.m_negative);
    std::string digits = ToDigits(magnitude);
    // Guarantees a digit before the point: "5" at scale 3 becomes "0005" and then "0.005".
    if (static_cast<int>(digits.size()) <= m_scale)
        digits.insert(0, static_cast<size_t>(m_scale) + 1 - digits.size(), '0');
    if (m_scale > 0)
        digits.insert(digits.size() - static_cast<size_t>(m_scale), 1, '.');
    if (negative)
        digits.insert(0, 1, '-');
    return digits;
}
