// Building pharmacy databases from db/*.sql, and one ready-made copy per process to clone.
#pragma once

#include <string>

namespace testdb {

// Creates the database file at path (which must not exist) and runs the scripts on it.
void BuildDatabase(const std::string& path, bool withDemoData);
// A database file built once per process and kind, removed when the process ends.
std::string TemplatePath(bool withDemoData);

}  // namespace testdb
