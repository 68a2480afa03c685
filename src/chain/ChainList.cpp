#include "ChainList.h"

#include "platform/TerminationSignals.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <unistd.h>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

const size_t kMaxNameLength = 64;
// How soon a termination signal is noticed while the list is read from a pipe.
const int kSignalCheckMs = 100;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The next blank-separated word from `at`, which moves past it.
std::string NextWord(const std::string& line, size_t& at)
{
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    const size_t begin = at;
    while (at < line.size() && !IsBlank(line[at]))
        ++at;
    return line.substr(begin, at - begin);
}

bool IsSafeName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

[[noreturn]] void FailAt(int line, const std::string& message)
{
    throw std::invalid_argument("line " + std::to_string(line) + ": " + message);
}

TChainPharmacy ParseLine(const std::string& line, int number)
{
    if (line.find('\0') != std::string::npos)  // would cut the run's arguments short
        FailAt(number, "a NUL byte in the line");
    size_t at = 0;
    TChainPharmacy pharmacy;
    pharmacy.Line = number;
    pharmacy.Name = NextWord(line, at);
    pharmacy.Host = NextWord(line, at);
    pharmacy.DatabaseFolder = Trimmed(line.substr(at));
    if (pharmacy.Host.empty() || pharmacy.DatabaseFolder.empty())
        FailAt(number, "expected NAME HOST DATABASE_FOLDER, got '" + Trimmed(line) + "'");
    // The run gets them as arguments: one that starts with '-' would be taken for an option
    // ("--check" turns the run into a check of files).
    if (pharmacy.Host[0] == '-' || pharmacy.DatabaseFolder[0] == '-')
        FailAt(number, "the host and the database folder cannot start with '-', got '" + Trimmed(line) + "'");
    if (!IsSafeName(pharmacy.Name))
        FailAt(number, "'" + pharmacy.Name +
                           "' is not a pharmacy name (up to 64 letters, digits, '.', '_' or '-', not starting with '.')");
    return pharmacy;
}

} // namespace

std::vector<TChainPharmacy> ParseChainList(const std::string& text)
{
    std::vector<TChainPharmacy> pharmacies;
    std::map<std::string, int> lineOfName;  // lowercase: names that differ in case only would share a folder elsewhere
    std::istringstream lines(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string content = Trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        TChainPharmacy pharmacy = ParseLine(line, number);
        const auto [known, added] = lineOfName.emplace(Lowercase(pharmacy.Name), number);
        if (!added)
            FailAt(number, "the name '" + pharmacy.Name + "' is already used on line " + std::to_string(known->second));
        pharmacies.push_back(std::move(pharmacy));
    }
    if (pharmacies.empty())
        throw std::invalid_argument("the list names no pharmacy");
    return pharmacies;
}

std::vector<TChainPharmacy> ReadChainList(const std::string& path)
{
    const auto unreadable = [&] { return std::invalid_argument("--chain: the list '" + path + "' cannot be read"); };
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw unreadable();
    // Not blocking: a list from a pipe whose writer never ends must not keep a signal waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw unreadable();
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        // Only while the list keeps the chain waiting: a list at hand is read to its end, and
        // the chain stopped by the signal then still names every pharmacy.
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, kSignalCheckMs) == 0) {
            if (TTerminationSignals::Received() != 0) {
                ::close(fd);
                ThrowIfTerminationRequested();
            }
            continue;
        }
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EAGAIN && errno != EINTR) {
            ::close(fd);
            throw unreadable();
        }
    }
    ::close(fd);
    try {
        return ParseChainList(text);
    } catch (const std::invalid_argument& bad) {
        throw std::invalid_argument("--chain: " + path + ", " + bad.what());
    }
}
