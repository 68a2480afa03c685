/*
 * Splits and extends paths as plain text, accepting both slash kinds, and finds the running
 * program through /proc.
 */
#include "Paths.h"

#include <climits>
#include <unistd.h>

std::string AddPathDelimiter(const std::string& path)
{
    if (path.empty() || path.back() == '/' || path.back() == '\\')
        return path;
    // "a/b" gains '/', while "out" and "a/b\c" gain '\'.
    const bool linuxStyle = path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
    return path + (linuxStyle ? '/' : '\\');
}

std::string ExtractFilePath(const std::string& path)
{
    const size_t delimiter = path.find_last_of("/\\");
    return delimiter == std::string::npos ? std::string() : path.substr(0, delimiter + 1);
}

std::string ProgramFilePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long path silently, so a full buffer counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

std::string ProgramFolder()
{
    const std::string program = ProgramFilePath();
    // Without a slash, npos + 1 wraps to 0 and the result is empty.
    return program.substr(0, program.rfind('/') + 1);
}
