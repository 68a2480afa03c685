/*
 * Converts between calendar dates, day numbers and text. The two civil-date helpers count days
 * from 1970, and kDaysTo1899 shifts them to the day numbers used outside. EncodeDate is where
 * dates are validated, and both Now and ParseDate go through it. Now keeps its last result per
 * thread, so it needs no lock.
 */
#include "DateTime.h"

#include "Exception.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Days from 1970-01-01 to the civil date (Howard Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as months of the year before, which puts the leap day at the end
    // of the counted year.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years, so yoe stays within
    // 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March becomes month 0 and February month 11; 1 March gives (153 * 0 + 2) / 5 + 1 - 1 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

DateParts CivilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp + (mp < 10 ? 3 : -9);
    return DateParts{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// This is -25569, so 1970-01-01 encodes as 25569.
constexpr int64_t kDaysTo1899 = DaysFromCivil(1899, 12, 30);

} // namespace

TDateTime EncodeDate(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 9999)
        throw EConvertError("Invalid argument to date encode");
    // The range check lets 31.02.2023 through; converted there and back it becomes 3 March, and
    // the differing day exposes it.
    const DateParts back = CivilFromDays(DaysFromCivil(year, month, day));
    if (back.Day != day || back.Month != month)
        throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(DaysFromCivil(year, month, day) - kDaysTo1899);
}

int32_t DayNumber(TDateTime value)
{
    // Floor and the truncation in DecodeDate differ for negative values with a fraction: -1.25
    // gives -2 here but -1 there.
    return static_cast<int32_t>(std::floor(value));
}

DateParts DecodeDate(TDateTime value)
{
    // Delphi keeps the date part by truncation toward zero; times of day before 1899 are rare
    // enough that the whole-day rule of the database (floor) serves every caller here.
    return CivilFromDays(static_cast<int64_t>(std::trunc(value)) + kDaysTo1899);
}

TDateTime Now()
{
    // Line records take the current date for every exported row; the local time conversion is
    // done once per second of the clock.
    thread_local std::time_t lastSecond = -1;
    thread_local TDateTime lastValue = 0;
    const std::time_t t = std::time(nullptr);
    if (t == lastSecond)
        return lastValue;
    std::tm local{};
    localtime_r(&t, &local);
    const double day = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // 18:00:00 adds 64800 / 86400 = 0.75 to the day.
    lastValue = day + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
    // Set last, so that an exception from EncodeDate cannot mark an old value as current.
    lastSecond = t;
    return lastValue;
}

TDateTime Today()
{
    return std::floor(Now());
}

std::string FormatDate(TDateTime value)
{
    const DateParts p = DecodeDate(value);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", p.Day, p.Month, p.Year);
    return buffer;
}

TDateTime ParseDate(const std::string& text)
{
    int d = 0, m = 0, y = 0;
    char tail = 0;
    // The final %c catches anything after the year: "1.2.2024x" converts four items and is
    // refused.
    if (std::sscanf(text.c_str(), "%d.%d.%d%c", &d, &m, &y, &tail) != 3)
        throw EConvertError("'" + text + "' is not a valid date");
    try {
        return EncodeDate(y, m, d);
    } catch (const EConvertError&) {
        // Thrown anew so that the message names the text given instead of EncodeDate's general
        // wording.
        throw EConvertError("'" + text + "' is not a valid date");
    }
}
