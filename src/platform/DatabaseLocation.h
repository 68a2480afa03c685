#pragma once

#include <string>

// The pharmacy database's file, "Medikon2.gdb", in a folder of its server.
extern const char* const kDatabaseFileName;

// The location the client library connects to, "host:folder/Medikon2.gdb"; this computer
// (no host, "localhost", "127.0.0.1") as 127.0.0.1. The host is taken without surrounding
// blanks and control characters.
std::string DatabaseLocation(const std::string& host, const std::string& folder);
