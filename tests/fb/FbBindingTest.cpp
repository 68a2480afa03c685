/*
 * Binds parameters to statements on a scratch Firebird database and reads the results back through
 * the field accessors. A test sets a value and usually a type for a named parameter, runs the
 * query, and often rebinds and opens it again without closing it. The cases cover dates, numbers,
 * Windows-1251 text and nulls, and separate conversions that fail on the client from those that
 * the server rejects.
 */
#include "ScratchDatabase.h"

#include "fb/FbError.h"

#include <gtest/gtest.h>

namespace {

class FbBindingTest : public FbDatabaseTest {
protected:
    // Returns the 64 bytes 0xC0 to 0xFF, which in Windows-1251 are the basic Russian letters in
    // both cases. The counter is an int because an unsigned char would wrap after 0xFF and the
    // loop would not end.
    static std::string HighBytes()
    {
        std::string bytes;
        for (int c = 0xC0; c <= 0xFF; ++c)
            bytes += static_cast<char>(c);
        return bytes;
    }

    // Sets the type together with the value, so a parameter can be bound under a different type
    // from one run to the next.
    void Bind(FbQuery& query, const std::string& name, FbParamType type, const Variant& value)
    {
        FbParam& param = query.ParamByName(name);
        param.SetDataType(type);
        param.SetValue(value);
    }
};

TEST_F(FbBindingTest, ADateParameterWorksInsideAnExpressionPassedToAProcedure)
{
    Exec("CREATE PROCEDURE SP_ECHO_DATE (D DATE) RETURNS (R DATE) AS BEGIN R = D; SUSPEND; END");
    // The parameter is an operand and not a whole argument, so its type decides what + 1 means;
    // bound as a date it adds one day. 2024 is a leap year, which makes the day after 28 February
    // the 29th.
    auto query = Query("SELECT R FROM SP_ECHO_DATE(:END_DATE + 1)");
    Bind(*query, "END_DATE", FbParamType::Date, Variant(EncodeDate(2024, 2, 28)));
    query->Open();
    EXPECT_EQ(query->FieldByName("R").AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(query->FieldByName("R").AsString(), "29.02.2024");

    // The time of day is dropped: a date binds whole days.
    Bind(*query, "END_DATE", FbParamType::Date, Variant(EncodeDate(2023, 12, 31) + 0.75));
    // Opening again without a Close must run the statement with the new value. 31.12.2023 at 18:00
    // loses its time and the added day gives 01.01.2024.
    query->Open();
    EXPECT_EQ(query->FieldByName("R").AsString(), "01.01.2024");
}

TEST_F(FbBindingTest, DayZeroAndDatesBefore1899BindAsTheirCalendarDays)
{
    // One Bind has to fill both places where :D occurs. DAYS lets the server count the distance
    // from 30.12.1899 itself, so an encoding and decoding that are wrong by the same amount still
    // show up.
    auto query = Query("SELECT CAST(:D AS DATE) AS D, CAST(:D AS DATE) - DATE '1899-12-30' AS DAYS FROM RDB$DATABASE");
    // Zero and -1 are real dates and must not be taken for an absent value. 17.11.1858 is the day
    // from which Firebird counts its own dates, so the encoded day number there is zero.
    const struct {
        TDateTime Value;
        const char* Text;
    } cases[] = {{0, "30.12.1899"}, {-1, "29.12.1899"}, {EncodeDate(1858, 11, 17), "17.11.1858"},
                 {EncodeDate(2026, 12, 15), "15.12.2026"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Bind(*query, "D", FbParamType::Date, Variant(c.Value));
        query->Open();
        EXPECT_EQ(query->FieldByName("D").AsString(), c.Text);
        EXPECT_EQ(query->FieldByName("D").AsDateTime(), c.Value);
        EXPECT_EQ(query->FieldByName("DAYS").AsInteger(), static_cast<int>(c.Value));
    }
}

TEST_F(FbBindingTest, EveryTypeRoundTripsThroughATable)
{
    Exec("CREATE TABLE BOUND (ID INTEGER, D DATE, TS TIMESTAMP, N INTEGER, BIG BIGINT, AMOUNT NUMERIC(15,2), "
         "VC VARCHAR(80), CH CHAR(70), FLAG CHAR(1), DBL DOUBLE PRECISION)");
    auto insert = Query("INSERT INTO BOUND VALUES (:ID, :D, :TS, :N, :BIG, :AMOUNT, :VC, :CH, :FLAG, :DBL)");
    Bind(*insert, "ID", FbParamType::Integer, Variant(1));
    Bind(*insert, "D", FbParamType::Date, Variant(EncodeDate(2025, 3, 1)));
    // Without a declared type the time of day survives, so half a day comes back as 12:00:00; the
    // Date type would have dropped it.
    Bind(*insert, "TS", FbParamType::Unknown, Variant(EncodeDate(2025, 3, 1) + 0.5));
    Bind(*insert, "N", FbParamType::Integer, Variant("-42"));
    // 9000000000 does not fit 32 bits, so it must reach the BIGINT column as text or as a 64-bit
    // number without narrowing.
    Bind(*insert, "BIG", FbParamType::String, Variant("9000000000"));
    Bind(*insert, "AMOUNT", FbParamType::Unknown, Variant("12.35"));
    Bind(*insert, "VC", FbParamType::String, Variant(HighBytes()));
    Bind(*insert, "CH", FbParamType::String, Variant(HighBytes()));
    Bind(*insert, "FLAG", FbParamType::String, Variant("T"));
    Bind(*insert, "DBL", FbParamType::Unknown, Variant(0.1));
    insert->ExecSQL();

    auto row = Open("SELECT * FROM BOUND");
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_EQ(row->FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(row->FieldByName("D").AsDateTime(), EncodeDate(2025, 3, 1));
    EXPECT_EQ(row->FieldByName("TS").AsDateTime(), EncodeDate(2025, 3, 1) + 0.5);
    EXPECT_EQ(row->FieldByName("TS").AsString(), "01.03.2025 12:00:00");
    EXPECT_EQ(row->FieldByName("N").AsInteger(), -42);
    EXPECT_EQ(row->FieldByName("BIG").AsInt64(), 9000000000LL);
    // AsFixed4 counts ten-thousandths, so 12.35 reads as 123500.
    EXPECT_EQ(row->FieldByName("AMOUNT").AsFixed4(), 123500);
    EXPECT_EQ(row->FieldByName("VC").AsString(), HighBytes());
    // A CHAR(70) column pads the 64 bytes with six blanks, and the field must return them
    // untrimmed.
    EXPECT_EQ(row->FieldByName("CH").AsString(), HighBytes() + std::string(6, ' '));
    EXPECT_EQ(row->FieldByName("FLAG").AsString(), "T");
    // Exact equality is intended: the double must come back without passing through rounded text.
    EXPECT_EQ(row->FieldByName("DBL").AsFloat(), 0.1);
}

TEST_F(FbBindingTest, Windows1251TextInTheStatementAndInParametersComesBackByteForByte)
{
    // "Аптека" in Windows-1251, once as a literal in the text, once as a parameter.
    const std::string word = "\xC0\xEF\xF2\xE5\xEA\xE0";
    // One bound value fills three places. The server's UPPER and CHAR_LENGTH show that it reads
    // the bytes as Windows-1251: the letters change case correctly and the length is 6, where
    // UTF-8 would need twelve bytes.
    auto query = Query("SELECT '" + word + "' AS LITERAL, CAST(:P AS VARCHAR(10)) AS BOUND, "
                       "UPPER(CAST(:P AS VARCHAR(10))) AS UPPERED, CHAR_LENGTH(CAST(:P AS VARCHAR(10))) AS LEN "
                       "FROM RDB$DATABASE");
    Bind(*query, "P", FbParamType::String, Variant(word));
    query->Open();
    EXPECT_EQ(query->FieldByName("LITERAL").AsString(), word);
    EXPECT_EQ(query->FieldByName("BOUND").AsString(), word);
    EXPECT_EQ(query->FieldByName("UPPERED").AsString(), "\xC0\xCF\xD2\xC5\xCA\xC0");
    EXPECT_EQ(query->FieldByName("LEN").AsInteger(), 6);
}

TEST_F(FbBindingTest, NullBindsUntypedOrTypedAndReadsAsZeroOrEmpty)
{
    Exec("CREATE TABLE NULLS (D DATE, N INTEGER, VC VARCHAR(10), AMOUNT NUMERIC(15,2), TS TIMESTAMP)");
    auto insert = Query("INSERT INTO NULLS VALUES (:D, :N, :VC, :AMOUNT, :TS)");
    // Covers a default Variant with and without a declared type as well as an explicit Null;
    // together with the unset TS, each must be stored as NULL.
    Bind(*insert, "D", FbParamType::Date, Variant());
    Bind(*insert, "N", FbParamType::Integer, Variant());
    Bind(*insert, "VC", FbParamType::Unknown, Variant());
    Bind(*insert, "AMOUNT", FbParamType::Unknown, Variant::Null());
    insert->ExecSQL();  // TS never set: NULL as well

    auto row = Open("SELECT * FROM NULLS");
    ASSERT_EQ(row->RecordCount(), 1);
    // Each accessor must work on a null of any column type and give its empty value, so zero or
    // empty text alone does not prove that data was stored. Only IsNull or the variant tells them
    // apart.
    for (int i = 0; i < row->FieldCount(); ++i) {
        const FbField field = row->Fields(i);
        SCOPED_TRACE(field.FieldName());
        EXPECT_TRUE(field.IsNull());
        EXPECT_EQ(field.AsString(), "");
        EXPECT_EQ(field.AsInteger(), 0);
        EXPECT_EQ(field.AsFloat(), 0.0);
        EXPECT_EQ(field.AsFixed4(), 0);
        EXPECT_EQ(field.AsDateTime(), 0.0);
        EXPECT_TRUE(field.AsVariant().IsNull());
    }
}

TEST_F(FbBindingTest, NullFlagsAndOptionalArgumentsOfAProcedure)
{
    // COALESCE turns a null argument into the word null, so the result shows which arguments
    // arrived as null.
    Exec("CREATE PROCEDURE SP_FLAGS (F CHAR(1), T INTEGER) RETURNS (R VARCHAR(10)) AS BEGIN "
         "R = COALESCE(TRIM(F), 'null') || '/' || COALESCE(T, 'null'); SUSPEND; END");
    auto query = Query("SELECT R FROM SP_FLAGS(:FLAG, :TYPE_ID)");
    Bind(*query, "FLAG", FbParamType::String, Variant("T"));
    Bind(*query, "TYPE_ID", FbParamType::Unknown, Variant());
    query->Open();
    EXPECT_EQ(query->Fields(0).AsString(), "T/null");
    // The second run swaps the roles: the flag becomes null and the number is set, so neither the
    // values nor the null marks of the first run may linger.
    Bind(*query, "FLAG", FbParamType::Unknown, Variant());
    Bind(*query, "TYPE_ID", FbParamType::Integer, Variant(2));
    query->Open();
    EXPECT_EQ(query->Fields(0).AsString(), "null/2");
}

TEST_F(FbBindingTest, AParameterTestedForNullTakesAnyValue)
{
    // A bare IS NULL test tells the server nothing about the type of its operand. The three runs
    // go from null to a value without a match (0 rows counted) and on to one that matches.
    auto query = Query("SELECT COUNT(*) FROM RDB$DATABASE WHERE :P IS NULL OR :P = 'x'");
    query->ParamByName("P").SetValue(Variant());
    query->Open();
    EXPECT_EQ(query->Fields(0).AsInteger(), 1);
    query->ParamByName("P").SetValue(Variant("y"));
    query->Open();
    EXPECT_EQ(query->Fields(0).AsInteger(), 0);
    query->ParamByName("P").SetValue(Variant("x"));
    query->Open();
    EXPECT_EQ(query->Fields(0).AsInteger(), 1);
}

TEST_F(FbBindingTest, AValueThatCannotBeConvertedIsAnErrorNotAWrongRow)
{
    auto query = Query("SELECT CAST(:N AS INTEGER) FROM RDB$DATABASE");
    // Declared as Integer, the text fails in the client's own conversion, hence EConvertError.
    // Bound as String below, it goes to the server, whose CAST fails and comes back as
    // EDatabaseError.
    Bind(*query, "N", FbParamType::Integer, Variant("12abc"));
    EXPECT_THROW(query->Open(), EConvertError);
    Bind(*query, "N", FbParamType::String, Variant("12abc"));
    EXPECT_THROW(query->Open(), EDatabaseError);  // the server's conversion error
    // A failed Open must leave the query inactive, so that no rows appear to be available.
    EXPECT_FALSE(query->Active());
}

TEST_F(FbBindingTest, TextParametersAreInTheConnectionCharacterSetWhateverTheColumnsSet)
{
    Exec("CREATE TABLE OTHER_SETS (U VARCHAR(10) CHARACTER SET UTF8, N VARCHAR(10) CHARACTER SET NONE)");
    const std::string word = "\xC0\xEF\xF2\xE5\xEA\xE0";
    auto insert = Query("INSERT INTO OTHER_SETS VALUES (:U, :N)");
    // U gets a declared type and N does not; both texts must be sent as Windows-1251 all the same.
    insert->ParamByName("U").SetDataType(FbParamType::String);
    insert->ParamByName("U").SetValue(Variant(word));
    insert->ParamByName("N").SetValue(Variant(word));
    insert->ExecSQL();
    auto row = Open("SELECT U, N, OCTET_LENGTH(U) AS UTF8_BYTES FROM OTHER_SETS");
    EXPECT_EQ(row->FieldByName("U").AsString(), word);
    EXPECT_EQ(row->FieldByName("N").AsString(), word);
    // Cyrillic letters take two bytes each in UTF-8, so six letters stored as 12 bytes show that
    // the server converted the text.
    EXPECT_EQ(row->FieldByName("UTF8_BYTES").AsInteger(), 12);
}

} // namespace
