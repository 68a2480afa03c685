#include "FileVersion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#define KREDORA_TEXT_OF(x) #x
#define KREDORA_TEXT(x) KREDORA_TEXT_OF(x)

// The record itself. The link options of kredora_platform name this symbol as undefined, so
// every program file linked with the library carries it even when nothing calls into this file.
extern "C" [[gnu::used]] const volatile char kredora_version_record[] =
    "KREDORA-VERSION-RECORD:" KREDORA_TEXT(KREDORA_VERSION_MAJOR) "." KREDORA_TEXT(KREDORA_VERSION_MINOR) "."
    KREDORA_TEXT(KREDORA_VERSION_RELEASE) "." KREDORA_TEXT(KREDORA_VERSION_BUILD) ";";

namespace {

constexpr char RecordMarker[] = "KREDORA-VERSION-RECORD:";
constexpr size_t MarkerLength = sizeof RecordMarker - 1;
// Marker, four numbers of at most five digits, three dots and ";".
constexpr size_t LongestRecord = MarkerLength + 4 * 5 + 3 + 1;
constexpr size_t ChunkSize = 1 << 20;

// "1.0.2.2;" at the start of `text` (the marker stripped).
std::optional<std::array<uint16_t, 4>> ParseNumbers(const char* text, size_t length)
{
    std::array<uint16_t, 4> numbers{};
    size_t pos = 0;
    for (size_t part = 0; part < 4; ++part) {
        uint32_t number = 0;
        const size_t start = pos;
        while (pos < length && pos - start < 5 && text[pos] >= '0' && text[pos] <= '9')
            number = number * 10 + static_cast<uint32_t>(text[pos++] - '0');
        if (pos == start || number > 0xFFFF || pos >= length || text[pos] != (part < 3 ? '.' : ';'))
            return std::nullopt;
        numbers[part] = static_cast<uint16_t>(number);
        ++pos;
    }
    return numbers;
}

// The first well-formed record in the file; the marker may also occur on its own (this very
// reader holds it), so a malformed occurrence does not end the search.
std::optional<std::array<uint16_t, 4>> FindRecord(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::vector<char> buffer;
    size_t kept = 0;
    for (;;) {
        buffer.resize(kept + ChunkSize);
        file.read(buffer.data() + kept, static_cast<std::streamsize>(ChunkSize));
        const size_t size = kept + static_cast<size_t>(file.gcount());
        const bool atEnd = !file;
        const char* begin = buffer.data();
        const char* end = begin + size;
        // Records that may run past the end of this chunk are looked at with the next one.
        const char* searchEnd = atEnd ? end : end - std::min(size, LongestRecord);
        for (const char* hit = begin;; ++hit) {
            hit = std::search(hit, end, RecordMarker, RecordMarker + MarkerLength);
            if (hit == end || hit >= searchEnd)
                break;
            const char* numbers = hit + MarkerLength;
            if (auto parsed = ParseNumbers(numbers, static_cast<size_t>(end - numbers)))
                return parsed;
        }
        if (atEnd)
            return std::nullopt;
        kept = static_cast<size_t>(end - searchEnd);
        std::memmove(buffer.data(), searchEnd, kept);
    }
}

}  // namespace

TZelFileVersion::TZelFileVersion(const std::string& fileName)
{
    const std::optional<std::array<uint16_t, 4>> numbers = FindRecord(fileName);
    if (!numbers)
        return;
    m_valid = true;
    m_versionMS = (static_cast<uint32_t>((*numbers)[0]) << 16) | (*numbers)[1];
    m_versionLS = (static_cast<uint32_t>((*numbers)[2]) << 16) | (*numbers)[3];
}

std::string TZelFileVersion::VersionText(bool includeBuild) const
{
    std::string text = std::to_string(Major()) + "." + std::to_string(Minor()) + "." + std::to_string(Release());
    if (includeBuild)
        text += "." + std::to_string(Build());
    return text;
}

std::string GetFileVersionText(const std::string& fileName, bool includeBuild)
{
    return TZelFileVersion(fileName).VersionText(includeBuild);
}

std::string EmbeddedVersionRecord()
{
    std::string record;
    for (const volatile char* c = kredora_version_record; *c; ++c)
        record += *c;
    return record;
}
