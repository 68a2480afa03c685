/*
 * Switches the process to fixed number and date formats and back again. The date format lives in a
 * function-local static, the decimal separator in the C library's LC_NUMERIC locale, so both are
 * shared by the whole process.
 */
#include "FormatSettings.h"

#include <QLocale>

#include <clocale>

namespace {

std::string& ProcessShortDateFormat()
{
    // The user's locale is read on the first call only; later calls return whatever was set last.
    static std::string format = QLocale().dateFormat(QLocale::ShortFormat).toStdString();
    return format;
}

} // namespace

TFormatSettings CurrentFormatSettings()
{
    TFormatSettings current;
    current.ShortDateFormat = ProcessShortDateFormat();
    // A null locale argument only queries; the name is copied because a later setlocale call may
    // overwrite it.
    const char* locale = std::setlocale(LC_NUMERIC, nullptr);
    current.NumericLocale = locale ? locale : "C";
    const std::lconv* conventions = std::localeconv();
    current.DecimalSeparator = conventions && conventions->decimal_point && *conventions->decimal_point
        ? *conventions->decimal_point
        : '.';
    return current;
}

void SetFormatSettings(TFormatSettings& saved)
{
    // Must come before the two changes below, or the former formats are lost.
    saved = CurrentFormatSettings();
    ProcessShortDateFormat() = "dd.MM.yyyy";
    std::setlocale(LC_NUMERIC, "C");
}

void RestoreFormatSettings(const TFormatSettings& saved)
{
    ProcessShortDateFormat() = saved.ShortDateFormat;
    std::setlocale(LC_NUMERIC, saved.NumericLocale.c_str());
}
