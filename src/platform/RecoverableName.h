#pragma once

#include <string>
#include <string_view>

// File names and other byte strings that go into UTF-8 documents (JSON reports). A name that is
// valid UTF-8 is kept as it is; any other name (Windows-1251 bytes, for example) is written with
// "%" and two upper-case hex digits for every byte outside a valid UTF-8 sequence and for "%"
// itself, so the bytes can be recovered exactly.
bool IsValidUtf8(std::string_view text);
std::string PercentEncodeNonUtf8(std::string_view bytes);

class QJsonObject;
class QString;

// Puts the name under `key`; a name that is not UTF-8 goes in percent-encoded, with
// `key` + "PercentEncoded" set to true beside it.
void InsertRecoverableName(QJsonObject& object, const QString& key, std::string_view bytes);
