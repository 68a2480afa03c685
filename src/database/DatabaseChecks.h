#pragma once

#include <cstdint>
#include <string>

// Checks run before every export: the stored procedures the export calls, and the version
// record of the database.
bool StoredProcExists(const std::string& procedureName);
// False with `message` naming the first missing procedure; true leaves `message` as it was.
bool CheckStoredProcs(std::string& message);

struct DatabaseVersion {
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Release = 0;
    int32_t Build = 0;
    std::string Text;  // "2.3.95.107"; empty when not connected
};

DatabaseVersion GetDatabaseVersion();
std::string GetDatabaseVersionText();

// The per-number rule: compatible when major > 2, or minor > 1, or release > 26.
// The caller asks the user whether to stop when this is false.
bool IsDatabaseVersionCompatible(const DatabaseVersion& version);

extern const char* const kRequiredStoredProcs[6];
// "Версията на базата данни, ...\rЖелаете ли да прекратите процеса?"
extern const char* const kOldDatabaseVersionQuestion;
