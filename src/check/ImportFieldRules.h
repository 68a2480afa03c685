#pragma once

#include "ImportLineSchema.h"

#include <string>
#include <string_view>

// Checks one field of an import line against the format that the exporter writes for it.
// Answers true when the field is well-formed, else false with the reason (plain ASCII).
// `documentDate` is the line's field 3 (a sales report's document number is that date);
// `decimals` receives the number of decimals of a decimal number.
bool CheckImportField(TFieldFormat format, std::string_view value, std::string_view documentDate, int& decimals,
    std::string& reason);

// The value quoted for a message: at most 40 bytes, bytes outside printable ASCII as \xNN.
std::string QuoteFieldValue(std::string_view value);
