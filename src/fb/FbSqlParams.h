#pragma once

#include <string>
#include <vector>

// SQL text with :NAME parameters turned into positional "?" markers.
struct FbParsedSql {
    std::string Sql;                       // the text with each :NAME replaced by ?
    std::vector<std::string> Names;        // distinct names, as first written, in order of appearance
    std::vector<int> MarkerParams;         // for each ? in order, the index into Names
};

// Finds :NAME outside string literals, double-quoted identifiers, "--" line comments and
// "/* */" comments. A name starts with a letter or "_" and goes on with letters, digits, "_"
// and "$"; names compare without letter case.
FbParsedSql ParseSqlParams(const std::string& sql);

// ASCII upper case, the form in which names are compared.
std::string UpperName(const std::string& name);
