#pragma once

#include "RegistryData.h"

#include <optional>
#include <string>

// The text form of Windows registry exports ("Windows Registry Editor Version 5.00"), in which
// the store keeps each root.
inline constexpr const char* RegistryFileHeader = "Windows Registry Editor Version 5.00";

// What is wrong with the statement of a root's file that cannot be read.
enum class TRegistrySyntaxFault {
    NotAStatement,
    WrongFirstLine,
    KeyWithoutClosingBracket,
    KeyOfAnotherRoot,
    InvalidKeyPath,
    ValueBeforeAnyKey,
    NameWithoutEquals,
    TextAfterClosingQuote,
    ValueTypeWithoutClose,
    UnknownValueForm,
    NameNotQuoted,
    QuoteWithoutClose,
    BytesPastEndOfFile,
    HexNumberOfWrongLength,
    NotAHexNumber,
    Utf16BigEndian,
    MalformedUtf16,
};

// The fault in the store's own words, as the command line tells it.
const char* RegistrySyntaxFaultText(TRegistrySyntaxFault fault);

// Where and why a text is not a well-formed file of its root; lines count from 1. `Reason`
// is the fault's text.
struct TRegistrySyntaxError {
    size_t Line = 0;
    TRegistrySyntaxFault Fault = TRegistrySyntaxFault::NotAStatement;
    std::string Reason;
};

// Parses the text of the root `rootName`, UTF-8 (a byte-order mark is skipped) or UTF-16LE as
// the Windows registry editor saves it (read as its UTF-8 equivalent). Nothing (no partial result) when the text is not a
// well-formed file of that root; `error`, when given, then tells the line and the reason.
std::optional<TRegistryData> ParseRegistryText(const std::string& text, const std::string& rootName,
                                              TRegistrySyntaxError* error = nullptr);

std::string FormatRegistryText(const TRegistryData& data, const std::string& rootName);
