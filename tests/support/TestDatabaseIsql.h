// Runs the isql-fb tool for the test database helper.
#pragma once

#include <string>
#include <vector>

namespace testdb {

struct IsqlResult
{
    int exitStatus = -1;
    std::string output;  // standard output and standard error together
};

// Runs isql-fb with the arguments; the server credentials go through the environment
// (ISC_USER, ISC_PASSWORD), never on the command line.
IsqlResult RunIsql(const std::vector<std::string>& arguments);
// Runs a script file with -bail; throws std::runtime_error with the output on failure.
std::string RunIsqlScript(const std::string& scriptPath, const std::string& database);
// Sets asynchronous writes on a database (gfix), for speed in throwaway databases.
void SetAsyncWrites(const std::string& connectionString);

// Makes a new folder under the temporary directory, open to the server's OS user.
std::string MakeServerWritableFolder(const std::string& prefix);
void WriteTextFile(const std::string& path, const std::string& text);
// The text as an SQL string literal: in single quotes, inner quotes doubled.
std::string SqlStringLiteral(const std::string& text);

}  // namespace testdb
