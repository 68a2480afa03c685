/*
 * Checks how raw bytes become text fit to show: Windows-1251 to UTF-8, messages whose encoding is
 * not known beforehand, and escaping for a terminal. Hex escapes are used where the exact bytes
 * matter.
 */
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

TEST(TextEncoding, Windows1251BecomesUtf8)
{
    // Byte 98 has no character in Windows-1251, so it becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(Cp1251ToUtf8("\xC0\xE1\xE2 |\xB9 \x80\x98"), "Абв |№ Ђ\xEF\xBF\xBD");
    EXPECT_EQ(Cp1251ToUtf8("plain"), "plain");
}

TEST(TextEncoding, MessagesAreConvertedOnlyWhenTheyAreNotUtf8)
{
    EXPECT_EQ(MessageToUtf8("Грешка"), "Грешка");
    EXPECT_EQ(MessageToUtf8("conversion error from string \"\xE0\xE1\xE2\""), "conversion error from string \"абв\"");
    // C0 AF is an overlong form of a slash; E0 E1 lacks a continuation byte.
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(IsValidUtf8("\xE0\xE1"));
    EXPECT_TRUE(IsValidUtf8("\xE2\x82\xAC"));
}

TEST(TextEncoding, PrintableTextEscapesWhatATerminalWouldMisread)
{
    // The explicit length 9 in the third case keeps the embedded zero byte, which would otherwise
    // end the string after "a".
    const struct {
        std::string In;
        std::string Shown;
    } cases[] = {
        {"Аптека 1 C:\\Data", "Аптека 1 C:\\Data"},
        {"\xC0\xEF\xF2\xE5\xEA\xE0", "\\xC0\\xEF\\xF2\\xE5\\xEA\\xE0"},  // Windows-1251
        {std::string("a\0b\x1B[2Jc\x7F", 9), "a\\x00b\\x1B[2Jc\\x7F"},
        {"\xC2\x85\xC2\xA0", "\\xC2\\x85\xC2\xA0"},  // a C1 control, then a no-break space
        {"\xE2\x82", "\\xE2\\x82"},                  // a cut sequence
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},         // a surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableText(c.In), c.Shown) << c.Shown;
}
