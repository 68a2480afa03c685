#pragma once

#include <string>

// Replaces the file at `path` with `content` so that a reader (or a crash at any moment) sees
// either the old file or the whole new one: the content goes into a temporary file in the same
// folder, is flushed to disk and renamed over the old file. The new file is readable and
// writable by its owner only. Answers false, leaving the old file and no temporary file behind,
// when any step fails.
bool WriteFileAtomically(const std::string& path, const std::string& content);
