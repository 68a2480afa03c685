#pragma once

#include <string>

// Folders may be written the Windows way or the Linux way. A missing delimiter is added as "/"
// when the folder contains "/" and no "\", otherwise as "\"; an empty path stays empty and a
// path that already ends with either delimiter is returned as it is.
std::string AddPathDelimiter(const std::string& path);

// The folder part of a path with its delimiter: the text up to and including the last "/" or
// "\" ("" when there is none).
std::string ExtractFilePath(const std::string& path);

// The running program file, and its folder with the trailing "/".
std::string ProgramFilePath();
std::string ProgramFolder();
