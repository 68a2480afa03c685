#pragma once

#include <string>

// Whether two paths name the same file: the same device and inode when both exist, else the same
// absolute path once "." and "..", symbolic links of the existing part and repeated "/" are resolved.
bool IsSameFile(const std::string& first, const std::string& second);
