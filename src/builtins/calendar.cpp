// Day numbers to civil dates and back, weekdays, weeks and times of day.
#include "builtins/calendar.h"

#include <math.h>

namespace qv::calendar {

namespace {

constexpr int64_t kMillisecondsPerDay = 86400000;

// Division rounding toward minus infinity, for negative years and months.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from 1970-01-01 of a Gregorian date, counted in 400-year eras of 146097 days
// with the year starting in March, so that the leap day ends it.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    int64_t era = FloorDiv(y, 400);
    int64_t yearOfEra = y - era * 400;
    int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kOleEpoch = -25569;

}  // namespace

int64_t DayNumber(int64_t year, int64_t month, int64_t day) {
    int64_t shifted = month - 1;
    year += FloorDiv(shifted, 12);
    int m = static_cast<int>(shifted - FloorDiv(shifted, 12) * 12) + 1;
    return DaysFromCivil(year, m, 1) - kOleEpoch + day - 1;
}

CivilDate DateOfDay(int64_t dayNumber) {
    int64_t z = dayNumber + kOleEpoch + 719468;
    int64_t era = FloorDiv(z, 146097);
    int64_t dayOfEra = z - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

int DaysInMonth(int64_t year, int month) {
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kLengths[month - 1];
}

DateSplit Split(double date) {
    double day = floor(date);
    int64_t ms = static_cast<int64_t>(floor((date - day) * kMillisecondsPerDay + 0.5));
    DateSplit split = {static_cast<int64_t>(day), ms};
    if (ms >= kMillisecondsPerDay) split = {split.day + 1, 0};
    return split;
}

TimeOfDay TimeOf(double date) {
    int64_t ms = Split(date).millisecond;
    int64_t seconds = ms / 1000;
    return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60), static_cast<int>(ms % 1000)};
}

int Weekday(int64_t dayNumber) {
    int64_t r = (dayNumber + 6) % 7;
    return static_cast<int>(r < 0 ? r + 7 : r) + 1;
}

int DayOfYear(int64_t dayNumber) {
    CivilDate date = DateOfDay(dayNumber);
    return static_cast<int>(dayNumber - DayNumber(date.year, 1, 1)) + 1;
}

int WeekOfYear(int64_t dayNumber) {
    CivilDate date = DateOfDay(dayNumber);
    int64_t first = DayNumber(date.year, 1, 1);
    int w1 = Weekday(first);
    return static_cast<int>(((w1 - 1) + (dayNumber - first)) / 7) + 1;
}

}  // namespace qv::calendar
