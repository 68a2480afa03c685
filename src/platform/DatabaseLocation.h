#pragma once

#include <string>

// The pharmacy database's file, "Medikon2.gdb", in a folder of its server.
extern const char* const kDatabaseFileName;

// The location the client library connects to, "host:folder/Medikon2.gdb"; this computer
// (no host, "localhost", "127.0.0.1") as 127.0.0.1. The host is taken without surrounding
// blanks and control characters.
std::string DatabaseLocation(const std::string& host, const std::string& folder);

// The file part of a location, "folder/Medikon2.gdb" of "host:folder/Medikon2.gdb" whatever the
// host ("127.0.0.1/3050", this computer's name, "[::1]"): no output of a run may replace it when
// it lies on this computer, whichever name the host was given.
std::string DatabaseFileOfLocation(const std::string& location);
