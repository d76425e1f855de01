// The date and time builtins: Date, Time, Now, Timer, DateSerial, TimeSerial, DateValue,
// TimeValue, Year, Month, Day, Weekday, Hour, Minute, Second, DateAdd, DateDiff and
// DatePart.
//
// The clock functions read the local time once per call through a replaceable reader,
// so tests can give them a known moment. A "date" argument is read with the Date
// conversion and a Null one gives Null; every date made here is range checked (10062).
#include <math.h>
#include <wchar.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"
#include "builtins/calendar.h"

namespace qv::builtins {

namespace {

using namespace calendar;

void SystemLocalTime(SYSTEMTIME *now) { GetLocalTime(now); }

ClockReader clockReader = SystemLocalTime;

constexpr double kSecondsPerDay = 86400.0;

// The intervals of DateAdd, DateDiff and DatePart.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// The names of the intervals, in the order of Interval.
const wchar_t *const kIntervalNames[] = {L"yyyy", L"q", L"m", L"y", L"d",
                                         L"w",    L"ww", L"h", L"n", L"s"};

// The interval a name stands for, compared without regard to case; 10620 for another.
bool ReadInterval(Value *argument, Interval *interval) {
    TextHolder name(ArgumentText(argument));
    if (ErrorPending() || !name.Get()) return false;
    for (size_t i = 0; i < sizeof kIntervalNames / sizeof *kIntervalNames; ++i)
        if (TextIsName(name.Get(), name.Length(), kIntervalNames[i])) {
            *interval = static_cast<Interval>(i);
            return true;
        }
    RaiseError(ErrorCode::InvalidFunctionArgumentValue);
    return false;
}

// A "date" argument: false when the routine is done, with Null stored for a Null
// argument or an error raised.
bool ReadDate(Value *argument, Value *result, double *date) {
    if (IsNullArgument(argument)) {
        result->StoreNull();
        return false;
    }
    DATE d = 0;
    if (argument) argument->GetDate(&d);
    if (ErrorPending() || !CheckDateRange(d)) return false;
    *date = d;
    return true;
}

// Results go in as Variants, so that a `$` form's String result takes their text.
void StoreCheckedDate(Value *result, double date) {
    if (!CheckDateRange(date)) return;
    VARIANT v;
    v.vt = VT_DATE;
    v.date = date;
    result->StoreVariant(&v);
}

void StoreNumber(Value *result, VARTYPE type, long n) {
    VARIANT v;
    v.vt = type;
    if (type == VT_I2) v.iVal = static_cast<short>(n);
    else v.lVal = n;
    result->StoreVariant(&v);
}

// The part of a date an interval names (DatePart, and Year to Second).
long DateField(Interval interval, double date) {
    DateSplit split = Split(date);
    CivilDate civil = DateOfDay(split.day);
    TimeOfDay time = TimeOf(date);
    switch (interval) {
    case Interval::Year: return static_cast<long>(civil.year);
    case Interval::Quarter: return Quarter(civil.month);
    case Interval::Month: return civil.month;
    case Interval::DayOfYear: return DayOfYear(split.day);
    case Interval::Day: return civil.day;
    case Interval::Weekday: return Weekday(split.day);
    case Interval::Week: return WeekOfYear(split.day);
    case Interval::Hour: return time.hour;
    case Interval::Minute: return time.minute;
    case Interval::Second: return time.second;
    }
    return 0;
}

// Whole seconds of the time of day, for the hour, minute and second differences.
int64_t SecondOfDay(double date) { return Split(date).millisecond / 1000; }

// DateDiff from the earlier date to the later one.
int64_t Difference(Interval interval, double earlier, double later) {
    DateSplit e = Split(earlier), l = Split(later);
    CivilDate ce = DateOfDay(e.day), cl = DateOfDay(l.day);
    int64_t days = l.day - e.day;
    int64_t hours = SecondOfDay(later) / 3600 - SecondOfDay(earlier) / 3600 + 24 * days;
    int64_t minutes = SecondOfDay(later) / 60 % 60 - SecondOfDay(earlier) / 60 % 60 + 60 * hours;
    switch (interval) {
    case Interval::Year: return cl.year - ce.year;
    case Interval::Quarter: return 4 * (cl.year - ce.year) + (cl.month - ce.month) / 3;
    case Interval::Month: return 12 * (cl.year - ce.year) + cl.month - ce.month;
    case Interval::DayOfYear:
    case Interval::Day: return days;
    case Interval::Weekday: return days / 7;
    case Interval::Week: return (l.day - (e.day - Weekday(e.day) + 1)) / 7;
    case Interval::Hour: return hours;
    case Interval::Minute: return minutes;
    case Interval::Second: return SecondOfDay(later) % 60 - SecondOfDay(earlier) % 60 + 60 * minutes;
    }
    return 0;
}

// The date count months on, the day limited to the length of the month reached and the
// time of day kept. Counts beyond the whole date range overflow without wrapping.
void AddMonths(Value *result, double date, double months) {
    if (fabs(months) > 12.0 * (kEndDay - kFirstDay)) return RaiseError(ErrorCode::Overflow);
    DateSplit split = Split(date);
    CivilDate civil = DateOfDay(split.day);
    int64_t month = civil.month + static_cast<int64_t>(months);
    int64_t first = DayNumber(civil.year, month, 1);
    CivilDate target = DateOfDay(first);
    int day = civil.day < DaysInMonth(target.year, target.month)
                  ? civil.day
                  : DaysInMonth(target.year, target.month);
    StoreCheckedDate(result, static_cast<double>(first + day - 1) + (date - split.day));
}

// The seconds each interval of DateAdd adds per unit, in the order of Interval; 0 for the
// calendar intervals, which AddMonths serves.
constexpr double kIntervalSeconds[] = {0, 0, 0, kSecondsPerDay, kSecondsPerDay, kSecondsPerDay,
                                       7 * kSecondsPerDay, 3600, 60, 1};

}  // namespace

// Date, Time and Now: the local time read once.
void Clock(Token token, Value *const *, Value *result) {
    SYSTEMTIME now = {};
    clockReader(&now);
    double date = token == Token::Time ? 0.0
                                       : static_cast<double>(DayNumber(now.wYear, now.wMonth, now.wDay));
    double seconds = now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
    if (token != Token::Date) date += seconds / kSecondsPerDay;
    StoreCheckedDate(result, date);
}

void Timer(Token, Value *const *, Value *result) {
    SYSTEMTIME now = {};
    clockReader(&now);
    double seconds = (now.wHour * 60.0 + now.wMinute) * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
    result->StoreSingle(static_cast<float>(seconds));
}

// DateSerial(year, month, day): years 0 to 99 are of the 1900s; month and day need not
// lie in their ranges.
void DateSerial(Token, Value *const *arguments, Value *result) {
    int64_t parts[3] = {};
    for (int i = 0; i < 3; ++i) parts[i] = arguments[i] ? arguments[i]->GetInteger() : 0;
    if (ErrorPending()) return;
    if (parts[0] >= 0 && parts[0] <= 99) parts[0] += 1900;
    StoreCheckedDate(result, static_cast<double>(DayNumber(parts[0], parts[1], parts[2])));
}

// TimeSerial(hour, minute, second): each within its range, else 10620.
void TimeSerial(Token, Value *const *arguments, Value *result) {
    static const short kLimits[3] = {23, 59, 59};
    long seconds = 0;
    for (int i = 0; i < 3; ++i) {
        short part = arguments[i] ? arguments[i]->GetInteger() : 0;
        if (ErrorPending()) return;
        if (part < 0 || part > kLimits[i]) return RaiseError(ErrorCode::InvalidFunctionArgumentValue);
        seconds = seconds * 60 + part;
    }
    result->StoreDate(seconds / kSecondsPerDay);
}

// DateValue and TimeValue: the value as a date, its day or its time of day.
void DateOrTimeValue(Token token, Value *const *arguments, Value *result) {
    DATE d = 0;
    if (arguments[0]) arguments[0]->GetDate(&d);
    if (ErrorPending() || !CheckDateRange(d)) return;
    double day = static_cast<double>(Split(d).day);
    result->StoreDate(token == Token::DateValue ? day : (d > day ? d - day : 0.0));
}

// Year, Month, Day, Weekday, Hour, Minute and Second.
void DatePartFunction(Token token, Value *const *arguments, Value *result) {
    struct Row {
        Token token;
        Interval interval;
    };
    // The order is free: each token appears once.
    static const Row kParts[] = {
        {Token::Year, Interval::Year},       {Token::Month, Interval::Month},
        {Token::Day, Interval::Day},         {Token::Weekday, Interval::Weekday},
        {Token::Hour, Interval::Hour},       {Token::Minute, Interval::Minute},
        {Token::Second, Interval::Second},
    };
    double date = 0;
    if (!ReadDate(arguments[0], result, &date)) return;
    for (const Row &row : kParts)
        if (row.token == token) return StoreNumber(result, VT_I2, DateField(row.interval, date));
}

void DatePart(Token, Value *const *arguments, Value *result) {
    Interval interval;
    if (!ReadInterval(arguments[0], &interval)) return;
    double date = 0;
    if (ReadDate(arguments[1], result, &date))
        StoreNumber(result, VT_I2, DateField(interval, date));
}

// DateAdd(interval, number, date): the number taken down to a whole one.
void DateAdd(Token, Value *const *arguments, Value *result) {
    Interval interval;
    if (!ReadInterval(arguments[0], &interval)) return;
    double number = arguments[1] ? floor(arguments[1]->GetDouble()) : 0.0;
    double date = 0;
    if (ErrorPending() || !ReadDate(arguments[2], result, &date)) return;
    switch (interval) {
    case Interval::Year: return AddMonths(result, date, 12.0 * number);
    case Interval::Quarter: return AddMonths(result, date, 3.0 * number);
    case Interval::Month: return AddMonths(result, date, number);
    default:
        return StoreCheckedDate(result, date + number * kIntervalSeconds[static_cast<int>(interval)] /
                                                   kSecondsPerDay);
    }
}

// DateDiff(interval, date1, date2): positive when date2 is the later one.
void DateDiff(Token, Value *const *arguments, Value *result) {
    Interval interval;
    if (!ReadInterval(arguments[0], &interval)) return;
    double first = 0, second = 0;
    if (!ReadDate(arguments[1], result, &first) || !ReadDate(arguments[2], result, &second)) return;
    bool backwards = second < first;
    int64_t n = backwards ? -Difference(interval, second, first) : Difference(interval, first, second);
    if (n < -2147483647 - 1 || n > 2147483647) return RaiseError(ErrorCode::Overflow);
    StoreNumber(result, VT_I4, static_cast<long>(n));
}

}  // namespace qv::builtins

namespace qv {

using namespace builtins;

// The date rows; the order is free (the registry keys rows by token). The clock
// functions are never folded: their value belongs to the moment of the run.
constexpr BuiltinDescriptor kDateRows[] = {
    {Token::Date, type_code::Variant, "", 0, Clock, "Today's date."},
    {Token::Time, type_code::Variant, "", 0, Clock, "The time of day now."},
    {Token::Now, type_code::Variant, "", 0, Clock, "The date and time now."},
    {Token::Timer, type_code::Single, "", 0, Timer, "The seconds since midnight."},
    {Token::DateSerial, type_code::Date, "%%%", kBuiltinPure, DateSerial,
     "The date of a year, month and day."},
    {Token::TimeSerial, type_code::Date, "%%%", kBuiltinPure, TimeSerial,
     "The time of an hour, minute and second."},
    {Token::DateValue, type_code::Date, "?", kBuiltinPure, DateOrTimeValue,
     "The date a value or a text stands for, without its time."},
    {Token::TimeValue, type_code::Date, "?", kBuiltinPure, DateOrTimeValue,
     "The time a value or a text stands for, without its date."},
    {Token::Year, type_code::Variant, "?", kBuiltinPure, DatePartFunction, "The year of a date."},
    {Token::Month, type_code::Variant, "?", kBuiltinPure, DatePartFunction,
     "The month of a date, 1 to 12."},
    {Token::Day, type_code::Variant, "?", kBuiltinPure, DatePartFunction,
     "The day of the month of a date, 1 to 31."},
    {Token::Weekday, type_code::Variant, "?", kBuiltinPure, DatePartFunction,
     "The day of the week of a date, 1 (Sunday) to 7."},
    {Token::Hour, type_code::Variant, "?", kBuiltinPure, DatePartFunction,
     "The hour of a time, 0 to 23."},
    {Token::Minute, type_code::Variant, "?", kBuiltinPure, DatePartFunction,
     "The minute of a time, 0 to 59."},
    {Token::Second, type_code::Variant, "?", kBuiltinPure, DatePartFunction,
     "The second of a time, 0 to 59."},
    {Token::DateAdd, type_code::Variant, "$#?", kBuiltinPure, DateAdd,
     "A date moved by a number of intervals (\"yyyy\", \"q\", \"m\", \"d\", \"ww\", \"h\", \"n\", \"s\", ...)."},
    {Token::DateDiff, type_code::Variant, "$??", kBuiltinPure, DateDiff,
     "The number of intervals between two dates."},
    {Token::DatePart, type_code::Variant, "$?", kBuiltinPure, DatePart,
     "One part of a date, chosen by an interval string."},
    {},
};
static_assert(BuiltinListValid(kDateRows, false), "date rows are valid");

const BuiltinDescriptor *const kDateFunctions = kDateRows;

void SetClockReader(ClockReader reader) { clockReader = reader ? reader : SystemLocalTime; }

}  // namespace qv
