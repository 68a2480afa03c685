// Building pharmacy databases from db/*.sql, and ready-made ones to copy.
#pragma once

#include <string>

namespace testdb {

// Creates the database file at path (which must not exist) and runs the scripts on it.
void BuildDatabase(const std::string& path, bool withDemoData);
// A ready-made database file of that kind, built once for all test processes of this user
// and these scripts, kept in the temporary directory.
std::string TemplatePath(bool withDemoData);

}  // namespace testdb
