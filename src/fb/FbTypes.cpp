/*
 * Converts between fractional day numbers and ISC_TIMESTAMP's separate day and time counts.
 */
#include "FbTypes.h"

#include <cmath>

ISC_TIMESTAMP DateTimeToIscTimestamp(TDateTime value)
{
    double day = std::floor(value);
    double units = std::nearbyint((value - day) * kIscTimeUnitsPerDay);
    // Rounding can reach a full day: 0.99999999999 gives 864000000 units, which must become the
    // next day at 0.
    if (units >= kIscTimeUnitsPerDay) {
        day += 1;
        units -= kIscTimeUnitsPerDay;
    }
    ISC_TIMESTAMP timestamp;
    timestamp.timestamp_date = DayToIscDate(static_cast<int32_t>(day));
    timestamp.timestamp_time = static_cast<ISC_TIME>(units);
    return timestamp;
}

TDateTime IscTimestampToDateTime(const ISC_TIMESTAMP& value)
{
    return IscDateToDay(value.timestamp_date) + value.timestamp_time / kIscTimeUnitsPerDay;
}
