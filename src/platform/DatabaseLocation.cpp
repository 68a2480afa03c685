/*
 * Builds and splits "host:path" locations purely as text, without a lookup, a connection or a file
 * access.
 */
#include "DatabaseLocation.h"

#include "Paths.h"
#include "TextTrim.h"

#include <algorithm>
#include <cctype>

const char* const kDatabaseFileName = "Medikon2.gdb";

namespace {

// Expects a host already trimmed; a lone blank would not count as empty here.
bool IsThisComputer(const std::string& host)
{
    std::string lower = host;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return host.empty() || lower == "localhost" || host == "127.0.0.1";
}

} // namespace

std::string DatabaseLocation(const std::string& host, const std::string& folder)
{
    const std::string path = AddPathDelimiter(folder) + kDatabaseFileName;
    const std::string trimmedHost = TrimBlanksAndControls(host);
    if (IsThisComputer(trimmedHost))
        return "127.0.0.1:" + path;
    return trimmedHost + ":" + path;
}

std::string DatabaseFileOfLocation(const std::string& location)
{
    size_t hostEnd = 0;
    // An IPv6 address in brackets holds colons of its own.
    if (location.starts_with('['))
        hostEnd = std::min(location.find(']'), location.size());
    // In "[::1]:/db/x.gdb" the search starts at the bracket, index 4, so it finds the colon at 5
    // and "/db/x.gdb" remains. Without a closing bracket it finds none and the whole text comes
    // back.
    const size_t colon = location.find(':', hostEnd);
    return colon == std::string::npos ? location : location.substr(colon + 1);
}
