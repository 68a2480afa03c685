#include "DatabaseLocation.h"

#include "Paths.h"
#include "TextTrim.h"

#include <algorithm>
#include <cctype>

const char* const kDatabaseFileName = "Medikon2.gdb";

namespace {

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
