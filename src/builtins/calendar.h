// The calendar behind the date builtins and the date/time formats: OLE dates taken
// apart into their parts and built again.
//
// An OLE date is a double: the integer part counts days from 1899-12-30 (day 0), the
// fraction is the time of day. Here the day of a date is always floor(date) and the time
// of day date - floor(date), so time runs forward through negative dates as well (-0.25
// is 1899-12-29 18:00). The calendar is the proleptic Gregorian one. Day numbers are
// 64-bit so that arithmetic on any Integer year or month cannot wrap before the range
// check sees it.
#pragma once

#include <stdint.h>

namespace qv::calendar {

// 1 January 100 and the day after 31 December 9999: the dates the engine can hold.
constexpr double kFirstDay = -657434.0;
constexpr double kEndDay = 2958466.0;

struct CivilDate {
    int64_t year;
    int month;   // 1 to 12
    int day;     // 1 to 31
};

struct TimeOfDay {
    int hour, minute, second, millisecond;
};

// The day number of year-month-day; month outside 1 to 12 moves the year, day is an
// offset from the first of the month (day 0 is the last day of the month before).
int64_t DayNumber(int64_t year, int64_t month, int64_t day);
CivilDate DateOfDay(int64_t dayNumber);
int DaysInMonth(int64_t year, int month);

// A date as its day number, floor(date), and its time of day in milliseconds. The time
// is rounded to the nearest millisecond, since a date made from whole seconds rarely
// comes back as exactly that many seconds; a time that rounds up to midnight belongs
// to the next day.
struct DateSplit {
    int64_t day;
    int64_t millisecond;
};
DateSplit Split(double date);
inline int64_t DayOf(double date) { return Split(date).day; }
TimeOfDay TimeOf(double date);

// 1 (Sunday) to 7 (Saturday); day 0 is a Saturday.
int Weekday(int64_t dayNumber);
// 1 to 366.
int DayOfYear(int64_t dayNumber);
// Weeks start on Sunday; the week holding January 1 is week 1.
int WeekOfYear(int64_t dayNumber);
inline int Quarter(int month) { return (month + 2) / 3; }

// The engine's date range.
inline bool InRange(double date) { return date >= kFirstDay && date < kEndDay; }

}  // namespace qv::calendar
