#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

TEST(TextEncoding, Windows1251BecomesUtf8)
{
    EXPECT_EQ(Cp1251ToUtf8("\xC0\xE1\xE2 |\xB9 \x80\x98"), "Абв |№ Ђ\xEF\xBF\xBD");
    EXPECT_EQ(Cp1251ToUtf8("plain"), "plain");
}

TEST(TextEncoding, MessagesAreConvertedOnlyWhenTheyAreNotUtf8)
{
    EXPECT_EQ(MessageToUtf8("Грешка"), "Грешка");
    EXPECT_EQ(MessageToUtf8("conversion error from string \"\xE0\xE1\xE2\""), "conversion error from string \"абв\"");
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(IsValidUtf8("\xE0\xE1"));
    EXPECT_TRUE(IsValidUtf8("\xE2\x82\xAC"));
}
