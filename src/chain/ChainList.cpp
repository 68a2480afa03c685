#include "ChainList.h"

#include "platform/TerminationSignals.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <unistd.h>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

const size_t kMaxNameLength = 64;
// A list names pharmacies, a line each: far below this. Anything larger (a database file named
// by mistake) is refused before it is read, a pipe once this much has come.
const size_t kMaxListBytes = size_t{4} << 20;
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

// The line without its comment: a '#' at the start of the line or after a blank begins one; a
// '#' inside a word ("/srv/a#2") is part of it.
std::string WithoutComment(const std::string& line)
{
    for (size_t at = 0; at < line.size(); ++at)
        if (line[at] == '#' && (at == 0 || IsBlank(line[at - 1])))
            return line.substr(0, at);
    return line;
}

// "/srv/x", "C:\Data" or "C:/Data", "\\server\share": what a database folder starts with.
bool StartsLikePath(const std::string& text)
{
    const bool driveLetter = text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) &&
                             text[1] == ':' && (text[2] == '\\' || text[2] == '/');
    return text.starts_with("/") || text.starts_with("\\\\") || driveLetter;
}

// A folder may hold blanks ("/srv/medikon/old town"); a word after a blank that starts like a
// path of its own is a fourth part ("/srv/a /srv/b"), not a part of the folder.
bool HoldsSecondPath(const std::string& folder)
{
    for (size_t at = 1; at < folder.size(); ++at)
        if (IsBlank(folder[at - 1]) && !IsBlank(folder[at]) && StartsLikePath(folder.substr(at)))
            return true;
    return false;
}

TChainPharmacy ParseLine(const std::string& fullLine, int number)
{
    if (fullLine.find('\0') != std::string::npos)  // would cut the run's arguments short
        FailAt(number, "a NUL byte in the line");
    const std::string line = WithoutComment(fullLine);
    size_t at = 0;
    TChainPharmacy pharmacy;
    pharmacy.Line = number;
    pharmacy.Name = NextWord(line, at);
    pharmacy.Host = NextWord(line, at);
    pharmacy.DatabaseFolder = Trimmed(line.substr(at));
    if (pharmacy.Host.empty() || pharmacy.DatabaseFolder.empty())
        FailAt(number, "expected NAME HOST DATABASE_FOLDER, got '" + PrintableText(Trimmed(line)) + "'");
    // The run gets them as arguments: one that starts with '-' would be taken for an option
    // ("--check" turns the run into a check of files).
    if (pharmacy.Host[0] == '-' || pharmacy.DatabaseFolder[0] == '-')
        FailAt(number, "the host and the database folder cannot start with '-', got '" + PrintableText(Trimmed(line)) +
                           "'");
    if (!IsSafeName(pharmacy.Name))
        FailAt(number, "'" + PrintableText(pharmacy.Name) +
                           "' is not a pharmacy name (up to 64 letters, digits, '.', '_' or '-', not starting with '.')");
    // "my pharmacy localhost /db": a blank in the name shifts every part; the folder then starts
    // with the host.
    if (!StartsLikePath(pharmacy.DatabaseFolder))
        FailAt(number, "the database folder '" + PrintableText(pharmacy.DatabaseFolder) +
                           "' is not a path (one starting with '/', a drive such as 'C:\\' or '\\\\'); expected "
                           "NAME HOST DATABASE_FOLDER, got '" + PrintableText(Trimmed(fullLine)) + "'");
    if (HoldsSecondPath(pharmacy.DatabaseFolder))
        FailAt(number, "more than three parts: the database folder '" + PrintableText(pharmacy.DatabaseFolder) +
                           "' holds a second path after a blank; expected NAME HOST DATABASE_FOLDER");
    return pharmacy;
}

// The lines of the list, with the line ends that editors write: LF, CR LF, CR alone (old Mac
// editors), and CR CR LF (a CR LF file passed once more through a conversion) as one end.
std::vector<std::string> ListLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else if (c == '\r') {
            size_t end = at;
            while (end < text.size() && text[end] == '\r')
                ++end;
            const bool lineFeed = end < text.size() && text[end] == '\n';
            // CRs before an LF end one line; CRs alone end one line each.
            const size_t ends = lineFeed ? 1 : end - at;
            for (size_t i = 0; i < ends; ++i) {
                lines.push_back(std::move(line));
                line.clear();
            }
            at = lineFeed ? end : end - 1;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

} // namespace

std::vector<TChainPharmacy> ParseChainList(const std::string& text)
{
    std::vector<TChainPharmacy> pharmacies;
    std::map<std::string, int> lineOfName;  // lowercase: names that differ in case only would share a folder elsewhere
    // Notepad's "Unicode": every other byte NUL, which no line could take.
    if (const TUtf16Form form = Utf16FormOf(text); form != TUtf16Form::None)
        throw std::invalid_argument(std::string("the list is UTF-16 text (") + Utf16FormName(form) +
                                    "); save it as UTF-8 (or ASCII) text");
    const std::vector<std::string> lines = ListLines(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
    for (int number = 1; number <= static_cast<int>(lines.size()); ++number) {
        const std::string& line = lines[static_cast<size_t>(number - 1)];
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
    const auto refused = [&](const std::string& why) {
        return std::invalid_argument("--chain: the list '" + PrintableText(path) + "' " + why);
    };
    const auto tooLarge = [&] {
        return refused("holds more than " + std::to_string(kMaxListBytes >> 20) + " MiB: not a list of pharmacies");
    };
    // Not blocking: a list from a pipe whose writer never ends must not keep a signal waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw refused(std::string("cannot be read: ") + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw refused(std::string("cannot be read: ") + std::strerror(reason));
    }
    // A device such as /dev/zero or /dev/urandom never ends and holds no list.
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode) && !::isatty(fd)) {
        ::close(fd);
        throw refused("is not a regular file, a pipe or a terminal");
    }
    if (S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) > kMaxListBytes) {
        ::close(fd);
        throw tooLarge();
    }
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
            if (text.size() > kMaxListBytes) {
                ::close(fd);
                throw tooLarge();
            }
        } else if (count == 0) {
            break;
        } else if (errno != EAGAIN && errno != EINTR) {
            const int reason = errno;
            ::close(fd);
            throw refused(std::string("cannot be read: ") + std::strerror(reason));
        }
    }
    ::close(fd);
    try {
        return ParseChainList(text);
    } catch (const std::invalid_argument& bad) {
        throw std::invalid_argument("--chain: " + PrintableText(path) + ", " + bad.what());
    }
}
