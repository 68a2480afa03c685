/*
 * Checks the conversions between scaled integers, doubles, decimal text and fixed-point numbers,
 * without a database. A scaled integer stands for Value times ten to the power Scale, so 1250 with
 * scale -2 is 12.5. Fixed4 results are the number times 10000 in an int64_t, rounded with ties to
 * even. Results outside that range and unreadable texts must end in EConvertError.
 */
#include "fb/FbNumeric.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// Trailing zeros after the point are dropped and leading ones filled in: -5 with scale -4 is
// -0.0005. The smallest int64_t is included because its magnitude does not fit an int64_t, so
// simple negation would overflow.
TEST(FbNumeric, ScaledIntegersGiveExactDecimalText)
{
    const struct {
        int64_t Value;
        int Scale;
        const char* Text;
    } cases[] = {
        {0, -2, "0"},       {1250, -2, "12.5"},  {1200, -2, "12"},  {-5, -4, "-0.0005"}, {-50, -4, "-0.005"},
        {267, -2, "2.67"},  {7, 0, "7"},         {5, 2, "500"},     {0, 2, "0"},
        {std::numeric_limits<int64_t>::min(), -4, "-922337203685477.5808"},
        {std::numeric_limits<int64_t>::max(), 0, "9223372036854775807"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ScaledToText(c.Value, c.Scale), c.Text);
    }
}

TEST(FbNumeric, ScaledIntegersGiveTheNearestDouble)
{
    EXPECT_EQ(ScaledToDouble(267, -2), 2.67);
    EXPECT_EQ(ScaledToDouble(1000, -4), 0.1);
    EXPECT_EQ(ScaledToDouble(-50, -4), -0.005);
    // This value and the next exceed 2^53, beyond which a double cannot hold every integer.
    // Converting first and dividing afterwards can round twice and miss the nearest double.
    EXPECT_EQ(ScaledToDouble(9223372036854775807LL, -2), 92233720368547758.07);
    EXPECT_EQ(ScaledToDouble(123456789012345678LL, -18), 0.123456789012345678);
}

TEST(FbNumeric, FixedPointRoundsHalfToEvenPastFourDecimals)
{
    // Scale -6 divides by 100 to reach four decimals: 1234451 is 12344.51 and rounds up to 12345,
    // while the tie 1234450 stays at 12344. With scale -5, 5 is the tie 0.5 and gives 0, and 15 is
    // 1.5 and gives 2.
    const struct {
        int64_t Value;
        int Scale;
        int64_t Fixed4;
    } cases[] = {
        {267, -2, 26700},       {-50, -4, -50},         {1234550, -6, 12346}, {1234450, -6, 12344},
        {-1234550, -6, -12346}, {-1234450, -6, -12344}, {1234451, -6, 12345}, {5, -5, 0},
        {15, -5, 2},            {42, 0, 420000},        {3, 2, 3000000},      {4999999, -18, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Value) + "e" + std::to_string(c.Scale));
        EXPECT_EQ(ScaledToFixed4(c.Value, c.Scale), c.Fixed4);
    }
    // Scale 0 multiplies by 10000, which the largest int64_t cannot take.
    EXPECT_THROW(ScaledToFixed4(std::numeric_limits<int64_t>::max(), 0), EConvertError);
}

TEST(FbNumeric, FloatingValuesRoundToFourDecimalsWithTiesToEven)
{
    EXPECT_EQ(FloatToFixed4(2.675f), 26750);  // 2.67499995...: nearest is 26750
    EXPECT_EQ(FloatToFixed4(2.675), 26750);   // 2.67499999999999982236431605997495353221893310546875
    EXPECT_EQ(FloatToFixed4(0.125), 1250);
    EXPECT_EQ(FloatToFixed4(1.03125), 10312);  // exactly 10312.5
    EXPECT_EQ(FloatToFixed4(1.09375), 10938);  // exactly 10937.5
    EXPECT_EQ(FloatToFixed4(-1.03125), -10312);
    EXPECT_EQ(FloatToFixed4(0.00005), 1);      // a little above 0.5 ten-thousandths
    EXPECT_THROW(FloatToFixed4(1e300), EConvertError);
    EXPECT_EQ(FloatToFixed4(922337203685477.5), 9223372036854775000);  // just inside the range
    // Doubles of this size are 0.125 apart. Times 10000 this one is 9223372036854776250, above the
    // int64_t limit of 9223372036854775807.
    EXPECT_THROW(FloatToFixed4(922337203685477.625), EConvertError);   // the next double
}

TEST(FbNumeric, FloatTextHasUpTo15SignificantDigits)
{
    // Plain notation holds up to 15 integer digits, and 1e15 with its 16 switches to an exponent.
    // Among small values 0.00001 is still plain and 0.000001 is not.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0, "0"},          {1, "1"},           {-1.5, "-1.5"},       {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},        {2.675f, "2.67499995231628"},
        {123456789012345.0, "123456789012345"}, {1e15, "1E15"},      {1.5e20, "1.5E20"},
        {0.00001, "0.00001"}, {0.000001, "1E-6"}, {-2.5e-7, "-2.5E-7"}, {100, "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FloatToText(c.Value), c.Text);
    }
}

TEST(FbNumeric, TextsConvertOrFailWithAConvertError)
{
    EXPECT_EQ(TextToInt64("  42 "), 42);
    EXPECT_EQ(TextToInt64("-7"), -7);
    EXPECT_EQ(TextToDouble(" 12.345"), 12.345);
    EXPECT_EQ(TextToFixed4("12.34565"), 123456);
    // A tie of 0.5 ten-thousandths goes to the even 0. FloatToFixed4 gives 1 for 0.00005, so the
    // text has to be rounded by its decimal digits and not through a double.
    EXPECT_EQ(TextToFixed4("-0.00005"), 0);
    EXPECT_EQ(TextToFixed4("1e2"), 1000000);
    EXPECT_EQ(TextToFixed4("+3"), 30000);
    // A fraction, trailing letters, or a sign without digits is refused as a whole; the readable
    // part is not returned.
    for (const char* bad : {"", "abc", "12abc", "1.5", " - "}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TextToInt64(bad), EConvertError);
    }
    EXPECT_THROW(TextToDouble("1,5"), EConvertError);
    EXPECT_THROW(TextToFixed4("x"), EConvertError);
}

} // namespace
