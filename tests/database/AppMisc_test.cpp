/*
 * Checks the small text, path, format and parameter helpers with fixed inputs and exact expected
 * results, edge cases such as empty text included; the tests need no database and share no state.
 */
#include "database/AppMisc.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <regex>

TEST(AppMisc, TextHelpers)
{
    EXPECT_TRUE(IsTrueFlag("T"));
    for (const char* text : {"t", "F", "", "TT", " T"})
        EXPECT_FALSE(IsTrueFlag(text)) << text;
    // The 0.6 is a time of day: it is dropped, not rounded up to 20240306.
    EXPECT_EQ(DateToCompactStr(EncodeDate(2024, 3, 5) + 0.6), "20240305");
    EXPECT_EQ(RemoveSeparator("A|B||C|"), "ABC");
    EXPECT_EQ(TrimText(std::string(" \t\r\nAB C\x01 ")), "AB C");
    EXPECT_EQ(TrimText("\xC0\xE1 "), "\xC0\xE1");  // Windows-1251 letters are not blanks
    EXPECT_EQ(IfThenInt(true, 1, 2), 1);
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
}

TEST(AppMisc, PathDelimiterFollowsTheFolderStyle)
{
    EXPECT_EQ(AddPathDelimiter("C:\\Data"), "C:\\Data\\");
    EXPECT_EQ(AddPathDelimiter("/srv/pharmacy"), "/srv/pharmacy/");
    EXPECT_EQ(AddPathDelimiter("/srv/pharmacy/"), "/srv/pharmacy/");
    EXPECT_EQ(AddPathDelimiter("C:\\Data\\"), "C:\\Data\\");
    // An empty folder stays empty, since a lone delimiter would name the root.
    EXPECT_EQ(AddPathDelimiter(""), "");
}

TEST(AppMisc, FormatTextFillsThePlaceholdersInOrder)
{
    // %% becomes one percent sign and uses up no argument, so two arguments are enough.
    EXPECT_EQ(FormatText("a %s b %d c %% d", {"1", "2"}), "a 1 b 2 c % d");
    EXPECT_THROW(FormatText("%s %s", {"1"}), EConvertError);
}

TEST(AppMisc, ParamDataTypeByValueKind)
{
    EXPECT_EQ(ParamDataType(Variant(45000.0)), FbParamType::Date);
    EXPECT_EQ(ParamDataType(Variant(int32_t{6})), FbParamType::Integer);
    EXPECT_EQ(ParamDataType(Variant("T")), FbParamType::String);
    EXPECT_EQ(ParamDataType(Variant::Null()), FbParamType::Unknown);
}
