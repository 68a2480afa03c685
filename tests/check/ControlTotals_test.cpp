/*
 * Checks exact decimal addition on its own, then the column totals built from whole import lines.
 * Decimal texts go into a sum one by one and come back as text, so trailing zeros and sign are
 * compared as well as the value. The later tests pass "|"-separated lines to the totals, then read
 * back column names and sums in a fixed order.
 */
#include "check/ControlTotals.h"
#include "check/DecimalSum.h"

#include <gtest/gtest.h>

#include <string>

TEST(DecimalSum, AddsDecimalTextsExactly)
{
    struct Case {
        std::vector<const char*> addends;
        const char* expected;
    };
    // The result keeps the largest number of decimals among its addends, even when the digits
    // cancel: "-1.50" plus "1.5" gives "0.00", not "0". Zero carries no minus sign, leading zeros
    // are dropped, and no addends at all give "0".
    const Case cases[] = {
        {{}, "0"},
        {{"0.10", "0.20"}, "0.30"},
        {{"1", "2.5", "0.125"}, "3.625"},
        {{"-1.50", "1.5"}, "0.00"},
        {{"-0.00"}, "0.00"},
        {{"-3.000", "1"}, "-2.000"},
        {{"12345678901234567.89", "0.11"}, "12345678901234568.00"},
        {{"123456789012345678901234567890.12345", "-0.00005"}, "123456789012345678901234567890.12340"},
        {{"99999999999999999999999999999999999999", "1"}, "100000000000000000000000000000000000000"},
        {{"00012.50"}, "12.50"},
    };
    for (const Case& c : cases) {
        // A new sum for each case, since decimals seen earlier would widen the next result.
        TDecimalSum sum;
        for (const char* addend : c.addends)
            EXPECT_TRUE(sum.Add(addend)) << addend;
        EXPECT_EQ(sum.Text(), c.expected);
    }
}

TEST(DecimalSum, LeavesOutTextsThatAreNotNumbers)
{
    TDecimalSum sum;
    // A number needs digits on both sides of its point and at most one leading minus.
    for (const char* text : {"", "-", "1,50", "1.", ".5", "+1", "1e3", "NAN", "1 000", "--1"})
        EXPECT_FALSE(sum.Add(text)) << text;
    // A refused text changes neither the value nor the number of decimals.
    EXPECT_EQ(sum.Text(), "0");
}

TEST(DecimalSum, StaysExactOverManyLargeAddends)
{
    // Sums far beyond 64 bits, from addends of up to 18 digits (kept in 128 bits) and longer ones.
    TDecimalSum sum;
    for (int i = 0; i < 100000; ++i) {
        sum.Add("999999999999999.999");
        sum.Add("99999999999999999.999");
    }
    // Each pass adds 101000000000000000 less 0.002, so 100000 passes fall 200 short of
    // 10100000000000000000000.
    EXPECT_EQ(sum.Text(), "10099999999999999999800.000");
    for (int i = 0; i < 100000; ++i) {
        sum.Add("-99999999999999999.999");
        sum.Add("-999999999999999.999");
    }
    EXPECT_EQ(sum.Text(), "0.000");
}

TEST(ControlTotals, SumsTheAmountColumnsOfEachLayout)
{
    TControlTotals totals;
    // Sales file with reimbursement: a health-fund sale, a free sale, a write-off, a report, a value invoice.
    totals.AddLine("4|100|05.03.2024|123|Name|BG1|7|Art|pcs|2.000|1.50|0.75|3.00|1.50|1|1|5|remark");
    totals.AddLine("3|101|05.03.2024|123|Name|BG1|7|Art|pcs|1.500|2.25||3.38||2|0|5|");
    totals.AddLine("11|W-1|05.03.2024|0|||7|Art|pcs|0.500|3.40||1.70||1");
    totals.AddLine("9|20240305|05.03.2024||||7|Art|pcs|10.000|1.00||10.00||1");
    totals.AddLine("15|123|31.03.2024|||||||1|1520.50||1520.50||1|Tuk da izleze");
    // A company name that holds the separator moves the amounts one field on; they are still summed.
    totals.AddLine("4|100|05.03.2024|123|Smile | Ltd|BG1|7|Art|pcs|2.000|1.50|0.75|3.00|1.50|1|1|5|remark");
    // No layout: counted as a line, not summed.
    totals.AddLine("4|100|05.03.2024|123|Name|BG1|7|Art|pcs|2.000");
    EXPECT_EQ(totals.Lines(), 7);
    // Empty fields add nothing: reimbursement is 0.75 from each of the two type 4 lines with all
    // their fields, 1.50 together.
    const std::vector<TColumnTotal> expected = {
        {"quantity", "17.000"}, {"price", "1530.15"}, {"reimbursement", "1.50"},
        {"value", "1541.58"}, {"totalReimbursement", "3.00"}};
    // Stops here on a different size, because the loop indexes both lists.
    ASSERT_EQ(totals.Totals().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(totals.Totals()[i].Column, expected[i].Column);
        EXPECT_EQ(totals.Totals()[i].Sum, expected[i].Sum) << expected[i].Column;
    }
}

TEST(ControlTotals, DeliveriesFileHasNoReimbursementColumns)
{
    TControlTotals totals;
    totals.AddLine("1|INV-7|05.03.2024|123456789|Supplier|BG123|7|Art|pcs|2.500|3.33000|10.00000|2|4");
    totals.AddLine("13|154|05.03.2024|42|Supplier||7|Art|pcs|1.000|1.00000|1.00000|1|4|15.03.2024");
    // The quantity "-4" has no decimals, yet 2.500 + 1.000 - 4 is written as "-0.500".
    totals.AddLine("5|88|06.03.2024|42|Supplier||7|Art|pcs|-4|2.67000|-12.50000|1");
    const std::vector<TColumnTotal> result = totals.Totals();
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].Column, "quantity");
    EXPECT_EQ(result[0].Sum, "-0.500");
    EXPECT_EQ(result[1].Sum, "7.00000");
    EXPECT_EQ(result[2].Column, "value");
    EXPECT_EQ(result[2].Sum, "-1.50000");
}
