// Runs an export statement through the test database's isql, binding its :NAME parameters
// as the exporter does (typed values through EXECUTE STATEMENT), and reads the named columns.
// The statement runs as a derived table, so a column name that occurs twice is an error.
#pragma once

#include "TestDatabase.h"

#include <string>
#include <vector>

struct StatementParameter
{
    std::string name;
    std::string sqlValue;  // e.g. "DATE '2026-09-01'", "2", "CAST('T' AS CHAR(1))", "NULL"
};

std::string DateValue(const std::string& isoDate);
std::string FlagValue(const char* flag);  // nullptr gives NULL

std::vector<TestDatabase::Row> RunStatement(const TestDatabase& database, const std::string& statement,
                                            const std::vector<std::string>& columns,
                                            const std::vector<StatementParameter>& parameters);
