// What the exporter relies on besides the statements: the six procedures by their exact
// names, their argument order and types, and the version record.
#include "DemoDatabase.h"

#include <gtest/gtest.h>

namespace {

// RDB$FIELD_TYPE codes of the system tables.
const std::string kDate = "12";
const std::string kInteger = "8";
const std::string kChar = "14";

// Reads the declared types of a procedure's input arguments from the system tables. Parameter type
// 0 selects inputs and leaves out the returned columns, and the sort by number restores the
// declared order. The type itself is kept with the field that the parameter refers to, hence the
// join. An unknown procedure gives an empty list.
std::vector<std::string> InputTypes(const std::string& procedure)
{
    std::vector<std::string> types;
    for (const auto& row : DemoDatabase().Select(
             "SELECT F.RDB$FIELD_TYPE AS FIELD_TYPE, F.RDB$CHARACTER_LENGTH AS CHARS "
             "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
             "WHERE P.RDB$PROCEDURE_NAME = '" + procedure + "' AND P.RDB$PARAMETER_TYPE = 0 "
             "ORDER BY P.RDB$PARAMETER_NUMBER")) {
        std::string type = row.at("FIELD_TYPE");
        // A character type says little without its length, so it is added: a one-character flag
        // reads "14(1)".
        if (type == kChar)
            type += "(" + row.at("CHARS") + ")";
        types.push_back(type);
    }
    return types;
}

TEST(ProcedureInterfaceTest, ArgumentsComeInTheOrderTheStatementsPassThem)
{
    const std::string flag = kChar + "(1)";
    const std::vector<std::pair<std::string, std::vector<std::string>>> procedures = {
        {"SP_VIEW_DELIVERY_ITEMS", {kDate, kDate, kInteger}},
        {"SP_VIEW_STAT_DEL_COR_INVOICE", {kDate, kDate, kInteger}},
        {"SP_VIEW_OT4ET_PROD_KREDORA", {kDate, kDate, flag, flag, flag}},
        {"SP_VIEW_OT4ET_PRODAJ_KREDORA", {kDate, kDate, kInteger, kInteger, flag, flag, flag}},
        {"SP_SPR_IZPISVANE", {kDate, kDate}},
        {"SP_SPR_OPIS_NA_FAKTURI_PO_NZOK", {kDate, kDate}},
    };
    // Existence is checked apart from the types, so a missing procedure can be told from one with
    // changed arguments.
    for (const auto& [name, types] : procedures) {
        SCOPED_TRACE(name);
        // The existence check of the program, word for word.
        EXPECT_EQ(DemoDatabase()
                      .Select("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = '" + name + "'")
                      .size(),
                  1u);
        EXPECT_EQ(InputTypes(name), types);
    }
}

TEST(ProcedureInterfaceTest, VersionRecordIsTwoThreeNinetyFiveOneHundredSeven)
{
    auto rows = DemoDatabase().Select("SELECT * FROM COMPANY_DATA");
    // The version has to be a single record; a second row would leave open which one counts.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("VER_MAJOR"), "2");
    EXPECT_EQ(rows[0].at("VER_MINOR"), "3");
    EXPECT_EQ(rows[0].at("VER_RELEASE"), "95");
    EXPECT_EQ(rows[0].at("VER_BUILD"), "107");
}

TEST(ProcedureInterfaceTest, DatabaseStoresTextsInWindows1251)
{
    auto rows = DemoDatabase().Select(
        "SELECT CS.RDB$CHARACTER_SET_NAME AS NAME, (SELECT OCTET_LENGTH(CYR_NAME) FROM ARTICLE WHERE ID = 1) AS BYTES "
        "FROM RDB$DATABASE D JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_NAME = D.RDB$CHARACTER_SET_NAME");
    ASSERT_EQ(rows.size(), 1u);
    // Names in the system tables can come padded with blanks, so only the first seven characters
    // are compared.
    EXPECT_EQ(rows[0].at("NAME").substr(0, 7), "WIN1251");
    // "Аспирин 500 мг табл. х 20": one byte per character in Windows-1251.
    EXPECT_EQ(rows[0].at("BYTES"), "25");
}

}  // namespace
