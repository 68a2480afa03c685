#pragma once

#include <cstdint>
#include <string>

// The version record that the build embeds in every program file: the text
// "KREDORA-VERSION-RECORD:" followed by major.minor.release.build and ";". Read back from
// the file's bytes, it plays the part of a file version resource.
class TZelFileVersion {
public:
    explicit TZelFileVersion(const std::string& fileName);

    // False when the file cannot be read or holds no record; the numbers are then 0.
    bool HasVersionInfo() const { return m_valid; }

    // Major in the high and minor in the low half of the more significant word, release and
    // build likewise in the less significant one.
    uint32_t FileVersionMS() const { return m_versionMS; }
    uint32_t FileVersionLS() const { return m_versionLS; }

    uint16_t Major() const { return static_cast<uint16_t>(m_versionMS >> 16); }
    uint16_t Minor() const { return static_cast<uint16_t>(m_versionMS & 0xFFFF); }
    uint16_t Release() const { return static_cast<uint16_t>(m_versionLS >> 16); }
    uint16_t Build() const { return static_cast<uint16_t>(m_versionLS & 0xFFFF); }

    // "1.0.2.2", or "1.0.2" without the build number.
    std::string VersionText(bool includeBuild) const;

private:
    bool m_valid = false;
    uint32_t m_versionMS = 0;
    uint32_t m_versionLS = 0;
};

// The version of the file as text ("0.0.0.0" / "0.0.0" when it has none).
std::string GetFileVersionText(const std::string& fileName, bool includeBuild = true);

// The record of this build as embedded ("KREDORA-VERSION-RECORD:1.0.2.2;").
std::string EmbeddedVersionRecord();
