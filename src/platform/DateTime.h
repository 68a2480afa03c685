#pragma once

#include <cstdint>
#include <string>

// A date-time is a day number as a double: whole days since 30.12.1899, the fraction is the time
// of day. This is the form in which the program passes dates around (and binds them as DATE).
using TDateTime = double;

struct DateParts {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
};

TDateTime EncodeDate(int year, int month, int day);
DateParts DecodeDate(TDateTime value);
// Whole days of the value (the time of day dropped), also for dates before 1899.
int32_t DayNumber(TDateTime value);
TDateTime Today();
TDateTime Now();
// "dd.MM.yyyy"
std::string FormatDate(TDateTime value);
// Parses "dd.MM.yyyy" (one or two digits for day and month); throws EConvertError.
TDateTime ParseDate(const std::string& text);
