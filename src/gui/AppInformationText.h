#pragma once

#include <string>

// The string-table entries of the information window (UTF-8, lines joined by CR LF).
namespace AppInformationText {

// 65025: the title line, with its line end.
extern const char* const Title;
// 65026 and 65027: "%s" stands for the version text; each ends with its line end.
extern const char* const ProgramVersionFormat;
extern const char* const DatabaseVersionFormat;
// 65028: the description of both export files, from its leading empty line to the last
// line of the contact block (no final line end).
std::string Description();

// Title, empty line, program version, database version and the description.
std::string Compose(const std::string& programVersion, const std::string& databaseVersion);

} // namespace AppInformationText
