/*
 * Checks the wire compression setting from its text form to the decision it leads to for a host.
 * Parsing gives an optional mode, and the name of a mode has to parse back to that same mode. The
 * decision then combines the mode with the test of whether a host means this computer: On and Off
 * settle it alone, while Auto depends on the host.
 */
#include "platform/WireCompression.h"

#include <gtest/gtest.h>

TEST(WireCompression, ParsesTheThreeValuesInAnyCaseAndNothingElse)
{
    // Letter case is ignored but nothing is trimmed: a blank, a line feed or an extra letter gives
    // nullopt.
    const struct {
        const char* text;
        std::optional<TWireCompression> expected;
    } cases[] = {
        {"auto", TWireCompression::Auto}, {"on", TWireCompression::On},  {"off", TWireCompression::Off},
        {"AUTO", TWireCompression::Auto}, {"On", TWireCompression::On},  {"oFF", TWireCompression::Off},
        {"", std::nullopt},               {"yes", std::nullopt},         {"true", std::nullopt},
        {"1", std::nullopt},              {" on", std::nullopt},         {"on ", std::nullopt},
        {"offf", std::nullopt},           {"auto\n", std::nullopt},      {"o", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseWireCompression(c.text), c.expected) << "text: '" << c.text << "'";
}

TEST(WireCompression, NamesRoundTrip)
{
    for (const TWireCompression mode : {TWireCompression::Auto, TWireCompression::On, TWireCompression::Off})
        EXPECT_EQ(ParseWireCompression(WireCompressionName(mode)), mode);
}

TEST(WireCompression, AutoAsksUnlessTheHostIsThisComputer)
{
    const struct {
        const char* host;
        bool thisComputer;
    } cases[] = {
        {"", true},
        {"   ", true},
        {"localhost", true},
        {"LocalHost", true},
        {"localhost.", true},
        {" localhost ", true},
        {"localhost/3051", true},
        {"localhost:3051", true},
        {"127.0.0.1", true},
        {"127.0.0.1/3050", true},
        {"127.0.0.1:3050", true},
        {"127.1.2.3", true},
        {"::1", true},
        {"[::1]", true},
        {"[::1]/3051", true},
        {"0:0:0:0:0:0:0:1", true},
        {"::ffff:127.0.0.1", true},
        {"/3051", true},
        {"pharmacy7", false},
        {"pharmacy7/3051", false},
        {"localhost.example.org", false},
        {"mylocalhost", false},
        {"10.0.0.5", false},
        {"10.0.0.5/3051", false},
        {"128.0.0.1", false},
        {"1.127.0.0", false},
        {"0.0.0.0", false},
        {"::2", false},
        {"[fe80::1]/3050", false},
        {"::ffff:10.0.0.1", false},
        {"127.0.0.1.example.org", false},
        {"аптека", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsThisComputerHost(c.host), c.thisComputer) << "host: '" << c.host << "'";
        // Auto is the exact opposite of the host test, so one column of the table serves both
        // checks.
        EXPECT_EQ(AsksForWireCompression(TWireCompression::Auto, c.host), !c.thisComputer) << "host: '" << c.host << "'";
        EXPECT_TRUE(AsksForWireCompression(TWireCompression::On, c.host)) << "host: '" << c.host << "'";
        EXPECT_FALSE(AsksForWireCompression(TWireCompression::Off, c.host)) << "host: '" << c.host << "'";
    }
}
