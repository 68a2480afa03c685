#include "RecoverableName.h"

#include <QJsonObject>
#include <QString>

namespace {

// The length of the well-formed UTF-8 sequence at `at` (1 for ASCII), or 0.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

void AppendPercentByte(std::string& out, unsigned char byte)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string PercentEncodeNonUtf8(std::string_view bytes)
{
    std::string encoded;
    encoded.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceAt(bytes, i);
        if (length == 0 || bytes[i] == '%') {
            AppendPercentByte(encoded, static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        encoded.append(bytes.substr(i, length));
        i += length;
    }
    return encoded;
}

void InsertRecoverableName(QJsonObject& object, const QString& key, std::string_view bytes)
{
    if (IsValidUtf8(bytes)) {
        object[key] = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return;
    }
    const std::string encoded = PercentEncodeNonUtf8(bytes);
    object[key] = QString::fromUtf8(encoded.data(), static_cast<qsizetype>(encoded.size()));
    object[key + QStringLiteral("PercentEncoded")] = true;
}
