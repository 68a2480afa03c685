/*
 * Wraps a query in an EXECUTE BLOCK that binds the parameters by name, casts the requested columns
 * to text and hands the block to TestDatabase::Select. RunStatement turns columns and parameters
 * into parallel lists, which Joined puts together with commas, while Quoted makes the inner query
 * a string literal. DateValue and FlagValue supply the SQL text for parameter values.
 */
#include "StatementRunner.h"

namespace {

std::string Quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    return result + "'";
}

std::string Joined(const std::vector<std::string>& items, const std::string& separator)
{
    std::string result;
    // The separator is left out while the result is still empty, so {"A", "B"} gives "A, B".
    for (const auto& item : items)
        result += (result.empty() ? "" : separator) + item;
    return result;
}

}  // namespace

std::string DateValue(const std::string& isoDate)
{
    return "DATE '" + isoDate + "'";
}

std::string FlagValue(const char* flag)
{
    return flag == nullptr ? "NULL" : "CAST('" + std::string(flag) + "' AS CHAR(1))";
}

std::vector<TestDatabase::Row> RunStatement(const TestDatabase& database, const std::string& statement,
                                            const std::vector<std::string>& columns,
                                            const std::vector<StatementParameter>& parameters)
{
    std::vector<std::string> outputs, casts, targets, bindings;
    for (const auto& column : columns) {
        outputs.push_back(column + " VARCHAR(250)");
        casts.push_back("CAST(X." + column + " AS VARCHAR(250))");
        targets.push_back(":" + column);
    }
    for (const auto& parameter : parameters)
        bindings.push_back(parameter.name + " := " + parameter.sqlValue);

    // The line breaks around the statement keep a closing "--" comment in it from swallowing the
    // ") X".
    std::string wrapped = "SELECT " + Joined(casts, ", ") + " FROM (\r\n" + statement + "\r\n) X";
    std::string block = "EXECUTE BLOCK RETURNS (" + Joined(outputs, ", ") + ") AS\nBEGIN\n"
                        "  FOR EXECUTE STATEMENT (" + Quoted(wrapped) + ")\n"
                        "    (" + Joined(bindings, ", ") + ")\n"
                        "    INTO " + Joined(targets, ", ") + " DO SUSPEND;\nEND";
    return database.Select(block);
}
