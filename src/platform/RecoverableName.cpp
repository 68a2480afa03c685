/*
 * Turns byte strings such as file names into text that fits a JSON document without losing a byte.
 * InsertRecoverableName first checks the bytes; valid UTF-8 goes in unchanged, anything else goes
 * through the percent encoder and gets a marker beside it. A reader must decode only when that
 * marker is there, since an unmarked name may hold a plain "%".
 */
#include "RecoverableName.h"

#include "TextEncoding.h"

#include <QJsonObject>
#include <QString>

namespace {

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
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string PercentEncodeNonUtf8(std::string_view bytes)
{
    std::string encoded;
    // Three characters per byte is the worst case, when each byte is escaped.
    encoded.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, i);
        // "%" is escaped too, or a literal "%41" could not be told from an encoded byte: "a%"
        // followed by a lone CF gives "a%25%CF".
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
