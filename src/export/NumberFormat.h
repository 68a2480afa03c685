#pragma once

#include <cstdint>
#include <string>

// Amounts with four decimals: a signed count of ten-thousandths.
using Fixed4 = int64_t;

// round(x * 10000) with the product taken in extended precision, ties to even. A value outside
// ±922337203685477.5807 raises EConvertError "Floating point value out of range".
Fixed4 DoubleToFixed4(double value);
double Fixed4ToDouble(Fixed4 amount);

// Rounds half away from zero to `places` decimals (0..4); more than 4 places is refused, and so
// is a result past the range, as in DoubleToFixed4.
Fixed4 RND(Fixed4 amount, int places);

// Floating rule: the value's decimal expansion to 18 significant digits (ties to even), then cut
// after `decimals` decimals rounding half away from zero. A value written as zero has no sign.
std::string FormatFloatFixed(double value, int decimals);

// Fixed-point rule: the amount rounded to `decimals` (0..4) decimals with ties to even.
std::string FormatFixed4(Fixed4 amount, int decimals);
