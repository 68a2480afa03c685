#pragma once

#include <string>

// Replaces the file at `path` with `content` through the one writer (OutputFile.h): a reader, or
// a crash at any moment, sees either the old file or the whole new one. A new file gets 0666
// less the umask, an existing one keeps its mode. Answers false, leaving the old file and no
// temporary file behind, when any step fails.
bool WriteFileAtomically(const std::string& path, const std::string& content);
