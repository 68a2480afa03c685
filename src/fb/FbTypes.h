#pragma once

#include "platform/DateTime.h"

#include <ibase.h>

#include <cstdint>

// The client library's date and time encodings next to the program's day numbers.
// ISC_DATE counts days from 17.11.1858, 15018 days before 30.12.1899; ISC_TIME counts
// ten-thousandths of a second.

inline constexpr int32_t kIscDateOfDayZero = 15018;
inline constexpr double kIscTimeUnitsPerDay = 864000000.0;

inline short SqlBaseType(short sqlType)
{
    return static_cast<short>(sqlType & ~1);
}

inline ISC_DATE DayToIscDate(int32_t day)
{
    return day + kIscDateOfDayZero;
}

inline int32_t IscDateToDay(ISC_DATE date)
{
    return date - kIscDateOfDayZero;
}

ISC_TIMESTAMP DateTimeToIscTimestamp(TDateTime value);
TDateTime IscTimestampToDateTime(const ISC_TIMESTAMP& value);
