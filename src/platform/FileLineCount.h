#pragma once

#include <optional>
#include <string>

// The line ends (LF) of a regular file as it lies on disk, as wc -l and the run report count
// them; none when the path is not a regular file (a device or a pipe is never read) or cannot
// be read.
std::optional<long long> CountFileLineEnds(const std::string& path);
