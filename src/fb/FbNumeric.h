#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Exact conversions of the client library's scaled integers (NUMERIC/DECIMAL: value * 10^scale)
// and of floating values, in the forms the field readers give.

// "12.5" for 1250 at scale -2: exact, trailing zeros and a bare point dropped, "." separator.
std::string ScaledToText(int64_t value, int scale);
// The double nearest to the exact decimal value.
double ScaledToDouble(int64_t value, int scale);
// Count of ten-thousandths; digits past the fourth decimal rounded half to even.
// Throws EConvertError when the result does not fit.
int64_t ScaledToFixed4(int64_t value, int scale);
// round(value * 10000) with ties to even; throws EConvertError "Floating point value out of
// range" when the result is outside the four-decimal range (±922337203685477.5807), or not finite.
int64_t FloatToFixed4(long double value);

// Text of a double with up to 15 significant digits: fixed notation for magnitudes from 1E-5
// up to 15 integer digits, otherwise "1.5E20" / "1E-7".
std::string FloatToText(double value);

// Readers of texts (blanks around the number are ignored); each throws EConvertError.
int64_t TextToInt64(std::string_view text);
double TextToDouble(std::string_view text);
int64_t TextToFixed4(std::string_view text);
