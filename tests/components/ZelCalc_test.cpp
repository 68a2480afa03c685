/*
 * Checks that Evaluate computes arithmetic text through a library loaded by name, and which
 * exception it raises when the text is refused or the library is not found. The library name
 * outlives a single test, so the fixture sets it back after each one. An empty name stands for the
 * default.
 */
#include "components/ZelCalc.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class ZelCalcTest : public ::testing::Test {
protected:
    void TearDown() override { SetCalcLibraryName(QString()); }
};

TEST_F(ZelCalcTest, EvaluatesArithmeticWithThePlatformLibrary)
{
    EXPECT_DOUBLE_EQ(static_cast<double>(Evaluate("2.5")), 2.5);
    // Precedence and brackets both count: 3*4 is 12, less 2.5 gives 9.5.
    EXPECT_DOUBLE_EQ(static_cast<double>(Evaluate("(1+2)*4 - 10/4")), 9.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(Evaluate(" -3 ")), -3.0);
}

TEST_F(ZelCalcTest, RefusedExpressionRaisesTheLibrarysMessage)
{
    // The empty text is refused too, and so is a decimal comma.
    for (const char* text : {"2+", "abc", "(1", "", "2,5"}) {
        SCOPED_TRACE(text);
        try {
            Evaluate(text);
            FAIL() << "no error";
        } catch (const ECalcError& error) {
            EXPECT_GT(std::string(error.what()).size(), 0u);
        }
    }
    // A refusal leaves nothing behind for the next expression.
    EXPECT_DOUBLE_EQ(static_cast<double>(Evaluate("1")), 1.0);
}

TEST_F(ZelCalcTest, MissingLibraryGivesNotFoundMessage)
{
    SetCalcLibraryName("libZelCalcAbsent.so");
    try {
        Evaluate("1");
        FAIL() << "no error";
    } catch (const ECalcError&) {
        // An ECalcError would mean that the expression was judged, although no library was there
        // to judge it.
        FAIL() << "not an evaluation error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "libZelCalcAbsent.so not found in path or application folder.");
    }
    // The default name is found in the program's folder.
    SetCalcLibraryName(QString());
    EXPECT_DOUBLE_EQ(static_cast<double>(Evaluate("6/4")), 1.5);
    EXPECT_STREQ(ZelCalcLibraryName, "libZelCalc.so");
}

} // namespace
