#pragma once

#include <optional>
#include <string>

// Where the export of the window program may write its two files, decided before anything is
// written: neither file may be a folder, the database file (when it lies on this computer), a
// file of the settings store, nor the other file of the run. Answers the refusal in the
// program's words, or none. An empty name (a side that does not run) is never refused.
std::optional<std::string> RefuseExportFilePlaces(const std::string& deliveriesFileName,
                                                  const std::string& salesFileName,
                                                  const std::string& databaseName);
