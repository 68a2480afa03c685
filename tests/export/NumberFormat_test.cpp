/*
 * Checks two rounding families for decimal text. Doubles go through FormatFloatFixed, which
 * settles on eighteen significant digits and then cuts half away from zero, while Fixed4 integers
 * counting ten-thousandths go through FormatFixed4, which sends ties to even. DoubleToFixed4
 * crosses from one to the other with ties to even, and RND rounds an amount half away from zero
 * while keeping its unit. The same tie can therefore print differently by route: 0.125 gives 0.13
 * as a double but 0.12 as the amount 1250. Values that do not fit 64 bits must raise EConvertError
 * rather than wrap.
 */
#include "export/NumberFormat.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

TEST(FloatingRule, CutsAfterEighteenSignificantDigitsRoundingHalfAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // What counts is the stored double, not the literal: 2.675 and 1.005 lie just below the tie
    // and go down, 0.005 lies just above it and goes up. A negative that rounds to nothing loses
    // its sign, so -0.001 prints as 0.00.
    const Case cases[] = {
        {0.125, 2, "0.13"},      {-0.125, 2, "-0.13"},   {-0.001, 2, "0.00"},
        {2.675, 2, "2.67"},      {1234567.5, 2, "1234567.50"}, {0.005, 2, "0.01"},
        {0.0049, 2, "0.00"},     {-0.005, 2, "-0.01"},   {0.0, 2, "0.00"},
        {-0.0, 3, "0.000"},      {2.5, 3, "2.500"},      {1.24, 5, "1.24000"},
        {3.1, 5, "3.10000"},     {-12.5, 3, "-12.500"},  {999.995, 2, "1000.00"}, {1.005, 2, "1.00"},
        {9.9999, 3, "10.000"},   {0.0004, 3, "0.000"},   {0.0005, 3, "0.001"},
        {123456789012.345, 2, "123456789012.35"},        {1e20, 2, "100000000000000000000.00"},
        {7, 0, "7"},             {0.5, 0, "1"},          {-0.4, 0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloatFixed(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
}

TEST(FloatingRule, RoundsTheEighteenthDigitToEvenBeforeCutting)
{
    // 2^-27 = 7.450580596923828125e-9 exactly: 19 significant digits ending in 5. Rounded to 18
    // the tie goes to the even 2; rounding away from zero would give ...813.
    const double tie = std::ldexp(1.0, -27);
    // Eight zeros after the point plus eighteen digits make 26 decimals, so the cut drops nothing
    // and the last digit shows the first rounding alone.
    EXPECT_EQ(FormatFloatFixed(tie, 26), "0.00000000745058059692382812");
}

TEST(FixedPointAmounts, DoubleBecomesTenThousandthsWithTiesToEven)
{
    struct Case {
        double value;
        Fixed4 expected;
    };
    // Thirty-seconds are exact in binary, so scaling by 10000 leaves a true half. Rounding half
    // away from zero would turn 312.5 into 313.
    const Case cases[] = {
        {2.675, 26750},
        {-2.675, -26750},
        {1.0 / 32, 312},  // exactly 312.5 ten-thousandths
        {3.0 / 32, 938},  // exactly 937.5
        {1.0005, 10005},
        {10.0 / 3.0, 33333},
        // the largest doubles inside the range; the doubles there are 0.125 apart
        {922337203685477.5, 9223372036854775000},
        {-922337203685477.5, -9223372036854775000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoubleToFixed4(c.value), c.expected) << std::setprecision(17) << c.value;
}

TEST(FixedPointAmounts, ValuesPastTheRangeAreRefused)
{
    // The first value scales to 9223372036854776250, above the 64-bit maximum of
    // 9223372036854775807. NaN is listed because it compares false with both bounds, so a plain
    // range comparison can miss it.
    const double cases[] = {
        922337203685477.625,  // the next double after the largest amount
        -922337203685477.625,
        1e15,
        -1e300,
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (const double value : cases) {
        try {
            DoubleToFixed4(value);
            ADD_FAILURE() << "no error for " << std::setprecision(17) << value;
        } catch (const EConvertError& error) {
            EXPECT_STREQ(error.what(), "Floating point value out of range");
        }
    }
}

TEST(RND, RoundsHalfAwayFromZero)
{
    struct Case {
        Fixed4 amount;
        int places;
        Fixed4 expected;
    };
    // Amounts and results are both in ten-thousandths: 26750 is 2.6750, which becomes 2.68, stored
    // as 26800. Four places drop nothing, so 12345 comes back unchanged.
    const Case cases[] = {
        {26750, 2, 26800},  {-26750, 2, -26800}, {12349, 2, 12300}, {49, 2, 0},
        {33333, 2, 33300},  {3333, 3, 3330},     {10005, 3, 10010}, {-10005, 3, -10010},
        {-1, 3, 0},         {5, 3, 10},          {12345, 4, 12345}, {15000, 0, 20000},
        {-15000, 0, -20000}, {0, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RND(c.amount, c.places), c.expected) << c.amount << " to " << c.places;
}

TEST(RND, RefusesARoundingPastTheRange)
{
    const Fixed4 largest = std::numeric_limits<Fixed4>::max();  // 922337203685477.5807
    const Fixed4 smallest = std::numeric_limits<Fixed4>::min();
    // Two places drop the final 07 and stay in range. Three places would round ...5807 up to
    // ...5810, past the maximum, so the same amounts fail below.
    EXPECT_EQ(RND(largest, 2), 9223372036854775800);
    EXPECT_EQ(RND(smallest, 2), -9223372036854775800);
    for (const Fixed4 amount : {largest, smallest}) {
        try {
            RND(amount, 3);
            ADD_FAILURE() << "no error for " << amount;
        } catch (const EConvertError& error) {
            EXPECT_STREQ(error.what(), "Floating point value out of range");
        }
    }
}

TEST(RND, RefusesMoreThanFourPlaces)
{
    try {
        // Four places are all that a Fixed4 holds, so a fifth is refused whatever the amount is.
        RND(12345, 5);
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "More than 4 decimal places not allowed in function RND.");
    }
}

TEST(FixedPointRule, RoundsToEvenOnlyWhenDecimalsAreDropped)
{
    struct Case {
        Fixed4 amount;
        int decimals;
        const char* expected;
    };
    // 1250 and 1350 are both ties at two decimals, and the even neighbour takes them to 0.12 and
    // 0.14. -50 is a tie that falls to zero and prints without a sign, while -51 is past the tie
    // and gives -0.01.
    const Case cases[] = {
        {1250, 2, "0.12"},     {1350, 2, "0.14"},     {70050, 2, "7.00"},   {15205000, 2, "1520.50"},
        {-1250, 2, "-0.12"},   {-49, 2, "0.00"},      {-50, 2, "0.00"},     {-51, 2, "-0.01"},
        {25000, 3, "2.500"},   {3330, 3, "0.333"},    {-10010, 3, "-1.001"}, {34000, 2, "3.40"},
        {0, 2, "0.00"},        {123456789, 4, "12345.6789"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed4(c.amount, c.decimals), c.expected) << c.amount << " with " << c.decimals;
}
