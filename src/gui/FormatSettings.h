#pragma once

#include <string>

// The process-wide number and date formats. The window sets "." as decimal separator and
// "dd.MM.yyyy" as short date format for its whole life and puts the former ones back at its end.
struct TFormatSettings {
    std::string ShortDateFormat;
    char DecimalSeparator = '.';
    std::string NumericLocale;  // the C library's LC_NUMERIC, which carries the separator
};

TFormatSettings CurrentFormatSettings();
// Remembers the current formats in `saved`, then sets "dd.MM.yyyy" and ".".
void SetFormatSettings(TFormatSettings& saved);
void RestoreFormatSettings(const TFormatSettings& saved);
