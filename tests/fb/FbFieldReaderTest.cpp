/*
 * Checks what each FbField reader returns for columns of the server's types: numbers, dates,
 * texts, blobs, booleans and nulls. Most queries select constants from RDB$DATABASE, which has a
 * single row, so the declared type in the CAST decides which conversion runs. Expected values are
 * compared exactly, without a tolerance. A reader that cannot represent a value must throw
 * EConvertError and not return a rounded or cut one, except that AsFixed4 rounds to four decimals.
 */
#include "ScratchDatabase.h"

#include "fb/FbError.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class FbFieldReaderTest : public FbDatabaseTest {};

// One column as the server declares it, and what each reader gives.
struct NumberCase {
    const char* Expression;
    const char* Text;
    double Float;
    // The value times 10000 as an integer, so 2.67 is 26700.
    int64_t Fixed4;
    // False when the value has a fraction; AsInt64 must then throw and Integer is not looked at.
    bool IntegerReadable;
    int64_t Integer;
};

TEST_F(FbFieldReaderTest, NumbersOfEveryDeclaredTypeReadExactly)
{
    // Ties in the fifth decimal go to the even neighbour: 1.234550 is 12345.5 ten-thousandths and
    // gives 12346, while 1.234450 is 12344.5 and gives 12344. The FLOAT 2.675 is really
    // 2.67499995, or 26749.9995 ten-thousandths, so it gives 26750 without being a tie.
    const NumberCase cases[] = {
        {"CAST(7 AS SMALLINT)", "7", 7, 70000, true, 7},
        {"CAST(-2147483648 AS INTEGER)", "-2147483648", -2147483648.0, -21474836480000LL, true, -2147483648LL},
        {"CAST(9000000000 AS BIGINT)", "9000000000", 9e9, 90000000000000LL, true, 9000000000LL},
        {"CAST(2.67 AS NUMERIC(15,2))", "2.67", 2.67, 26700, false, 0},
        {"CAST(12.50 AS NUMERIC(9,2))", "12.5", 12.5, 125000, false, 0},
        {"CAST(12.00 AS NUMERIC(9,2))", "12", 12, 120000, true, 12},
        {"CAST(1.25 AS NUMERIC(4,2))", "1.25", 1.25, 12500, false, 0},
        {"CAST(-0.0050 AS NUMERIC(18,4))", "-0.005", -0.005, -50, false, 0},
        {"CAST(0.1 AS NUMERIC(18,4))", "0.1", 0.1, 1000, false, 0},
        {"CAST(1.234550 AS NUMERIC(18,6))", "1.23455", 1.23455, 12346, false, 0},
        {"CAST(1.234450 AS NUMERIC(18,6))", "1.23445", 1.23445, 12344, false, 0},
        {"CAST(5 AS NUMERIC(18,0))", "5", 5, 50000, true, 5},
        {"CAST(2.675 AS FLOAT)", "2.67499995231628", static_cast<double>(2.675f), 26750, false, 0},
        {"CAST(0.125 AS DOUBLE PRECISION)", "0.125", 0.125, 1250, false, 0},
        {"CAST(1.03125 AS DOUBLE PRECISION)", "1.03125", 1.03125, 10312, false, 0},
        {"CAST(-3 AS DOUBLE PRECISION)", "-3", -3, -30000, true, -3},
        {"'  42 '", "  42 ", 42, 420000, true, 42},
        {"CAST('12.345' AS VARCHAR(10))", "12.345", 12.345, 123450, false, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.Expression);
        auto query = Open(std::string("SELECT ") + c.Expression + " AS V FROM RDB$DATABASE");
        const FbField field = query->FieldByName("V");
        EXPECT_FALSE(field.IsNull());
        EXPECT_EQ(field.AsString(), c.Text);
        // Exact equality is intended: a NUMERIC must give the same double as the decimal literal,
        // not one a last bit away.
        EXPECT_EQ(field.AsFloat(), c.Float);
        EXPECT_EQ(field.AsFixed4(), c.Fixed4);
        if (c.IntegerReadable)
            EXPECT_EQ(field.AsInt64(), c.Integer);
        else
            EXPECT_THROW(field.AsInt64(), EConvertError);
    }
}

TEST_F(FbFieldReaderTest, IntegerReaderRefusesValuesBeyond32Bits)
{
    // 9000000000 is above 2147483647, the largest 32-bit integer, though AsInt64 can read it.
    auto query = Open("SELECT CAST(9000000000 AS BIGINT) AS BIG, CAST(DATE '2024-01-01' AS DATE) AS D "
                      "FROM RDB$DATABASE");
    EXPECT_THROW(query->FieldByName("BIG").AsInteger(), EConvertError);
    EXPECT_THROW(query->FieldByName("D").AsInteger(), EConvertError);
    // A date refuses the integer and fixed-point readers although AsFloat returns its day number.
    EXPECT_THROW(query->FieldByName("D").AsFixed4(), EConvertError);
}

TEST_F(FbFieldReaderTest, DatesTimesAndTimestamps)
{
    auto query = Open("SELECT DATE '2025-06-30' AS D, TIMESTAMP '2025-06-30 13:30:00' AS TS, "
                      "TIMESTAMP '2025-06-30 00:00:00' AS MIDNIGHT, TIME '13:30:00' AS T, "
                      "CAST('05.01.2024' AS CHAR(12)) AS TEXT_DATE FROM RDB$DATABASE");
    const TDateTime day = EncodeDate(2025, 6, 30);
    EXPECT_EQ(query->FieldByName("D").AsDateTime(), day);
    EXPECT_EQ(query->FieldByName("D").AsString(), "30.06.2025");
    EXPECT_EQ(query->FieldByName("D").AsFloat(), day);
    // Times are fractions of a day: 13:30 is 13.5 / 24 = 0.5625. That is 9/16, exact in binary, so
    // the sum can be compared for equality.
    EXPECT_EQ(query->FieldByName("TS").AsDateTime(), day + 0.5625);
    EXPECT_EQ(query->FieldByName("TS").AsString(), "30.06.2025 13:30:00");
    // A timestamp at midnight is written without its time, so its text looks like that of a plain
    // date.
    EXPECT_EQ(query->FieldByName("MIDNIGHT").AsString(), "30.06.2025");
    EXPECT_EQ(query->FieldByName("T").AsDateTime(), 0.5625);
    EXPECT_EQ(query->FieldByName("T").AsString(), "13:30:00");
    // Text dates are read as day.month.year, so this is 5 January. CHAR(12) adds two blanks after
    // the ten characters, and the conversion has to accept them.
    EXPECT_EQ(query->FieldByName("TEXT_DATE").AsDateTime(), EncodeDate(2024, 1, 5));
    EXPECT_EQ(query->FieldByName("D").AsVariant().GetKind(), Variant::Kind::Double);
}

TEST_F(FbFieldReaderTest, TextsKeepTheirBytesAndCharPadding)
{
    // Holds 223 bytes, 0x20 to 0xFF without the apostrophe, which fits VARCHAR(300).
    std::string all;
    // The counter is an int because an unsigned char could not pass 0xFF and the loop would not
    // end.
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != '\'')
            all += static_cast<char>(c);
    Exec("CREATE TABLE TEXTS (VC VARCHAR(300), CH CHAR(5), EMPTY_VC VARCHAR(5), MEMO BLOB SUB_TYPE TEXT)");
    auto insert = Query("INSERT INTO TEXTS VALUES (:VC, 'ab', '', :MEMO)");
    // Declares the parameter as a string before the value is set, as for MEMO below.
    insert->ParamByName("VC").SetDataType(FbParamType::String);
    insert->ParamByName("VC").SetValue(Variant(all));
    insert->ParamByName("MEMO").SetDataType(FbParamType::String);
    insert->ParamByName("MEMO").SetValue(Variant(all));
    insert->ExecSQL();

    // LPAD puts 69777 fill bytes before the 223 of MEMO. The total of 70000 is more than a 16-bit
    // segment length can express (65535), so the blob has to be read in several pieces and joined
    // in order.
    auto query = Open("SELECT VC, CH, EMPTY_VC, MEMO, LPAD(MEMO, 70000, '\xC6') AS BIG_MEMO FROM TEXTS");
    EXPECT_EQ(query->FieldByName("VC").AsString(), all);
    // CHAR(5) keeps its padding: two letters and three blanks. AsVariant must not trim it either.
    EXPECT_EQ(query->FieldByName("CH").AsString(), "ab   ");
    // An empty string is not null, although AsString returns empty text for both.
    EXPECT_FALSE(query->FieldByName("EMPTY_VC").IsNull());
    EXPECT_EQ(query->FieldByName("EMPTY_VC").AsString(), "");
    EXPECT_EQ(query->FieldByName("MEMO").AsString(), all);
    const std::string big = query->FieldByName("BIG_MEMO").AsString();
    // Stops the test on a wrong size, since substr below throws when its start lies past the end.
    ASSERT_EQ(big.size(), 70000u);
    EXPECT_EQ(big.substr(0, 3), "\xC6\xC6\xC6");
    EXPECT_EQ(big.substr(70000 - all.size()), all);

    const Variant text = query->FieldByName("CH").AsVariant();
    EXPECT_EQ(text.GetKind(), Variant::Kind::String);
    EXPECT_EQ(text.AsString(), "ab   ");
}

TEST_F(FbFieldReaderTest, VariantKindsFollowTheColumnType)
{
    auto query = Open("SELECT CAST(5 AS INTEGER) AS I, CAST(5 AS SMALLINT) AS S, CAST(5 AS BIGINT) AS B, "
                      "CAST(1.5 AS NUMERIC(9,2)) AS N, TRUE AS FLAG, NULL AS NOTHING FROM RDB$DATABASE");
    EXPECT_EQ(query->FieldByName("I").AsVariant().GetKind(), Variant::Kind::Integer);
    EXPECT_EQ(query->FieldByName("S").AsVariant().AsInteger(), 5);
    // The column type picks the kind, not the value: BIGINT becomes a double even for 5, which
    // would fit an integer.
    EXPECT_EQ(query->FieldByName("B").AsVariant().GetKind(), Variant::Kind::Double);
    EXPECT_EQ(query->FieldByName("N").AsVariant().AsDouble(), 1.5);
    EXPECT_EQ(query->FieldByName("FLAG").AsString(), "True");
    EXPECT_EQ(query->FieldByName("FLAG").AsInteger(), 1);
    EXPECT_TRUE(query->FieldByName("NOTHING").IsNull());
    EXPECT_EQ(query->FieldByName("NOTHING").AsString(), "");
}

} // namespace
