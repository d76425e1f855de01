// Date/time formats: a user section or one of the locale's date patterns laid out for
// one date.
//
// User sections count runs of a letter without regard to case; the locale's patterns
// ("M/d/yyyy", "dddd, MMMM d, yyyy") are read in locale mode, where only the characters
// of dMyhHmst' mean something, case matters ("M" month, "m" minute) and single quotes
// delimit literal text.
#include <math.h>
#include <wchar.h>
#include <wctype.h>

#include "builtins/calendar.h"
#include "builtins/format_support.h"
#include "engine/runtime_error.h"
#include "values/variant_conversion.h"

namespace qv::builtins {

namespace {

using namespace calendar;

constexpr int kLocaleTextSize = 96;

// Lays out one date, with the calendar and clock parts split once at construction and reused by
// each specifier. User walks a user section and hands letter runs to UserSpecifier; a run of five
// or six d goes on to Locale, which walks the system's pattern through LocaleSpecifier. Both paths
// append to the same output, so a locale date lands in place between the section's other parts.
// The specifier methods answer how many characters they used, and 0 tells the walker to copy the
// character as it stands.
class DateLayout {
public:
    DateLayout(double date, FormatOutput &out)
        : date_(date), split_(Split(date)), civil_(DateOfDay(split_.day)), time_(TimeOf(date)),
          out_(out) {}

    void User(FormatText section, bool twelveHour);
    void Locale(LCTYPE pattern);

private:
    // A user-mode specifier letter with a run of that letter: answers the characters used.
    UINT UserSpecifier(wchar_t letter, UINT run);
    UINT LocaleSpecifier(wchar_t letter, UINT run);
    void AmPm(AmPmWord word, wchar_t first);
    void Hour(UINT digits);
    void DayName(bool abbreviated);
    void MonthName(bool abbreviated);
    void Designator(UINT letters);
    void LocaleItem(LCTYPE type);
    void SystemText(double date, ULONG flags);
    void Append(UINT number, UINT digits) { out_.AppendNumber(static_cast<long>(number), digits); }

    double date_;
    // Must stay declared before civil_, which is initialised from split_.day; members are
    // initialised in declaration order.
    DateSplit split_;
    CivilDate civil_;
    TimeOfDay time_;
    FormatOutput &out_;
    bool twelveHour_ = false;
    // Literals and separators leave it set, so in "hh:mm" the colon does not stop mm from being
    // the minute. The next specifier clears it: in "hh:mm mm" the second mm is the month.
    bool afterHour_ = false;   // the last specifier was an hour: m is the minute
};

// Needs rest to be at least 1, since the first character is counted unread.
UINT RunOf(const wchar_t *text, UINT rest, bool ignoreCase) {
    UINT n = 1;
    while (n < rest && (ignoreCase ? towlower(text[n]) == towlower(text[0]) : text[n] == text[0])) ++n;
    return n;
}

void DateLayout::LocaleItem(LCTYPE type) {
    wchar_t text[kLocaleTextSize];
    if (LocaleText(type, text, kLocaleTextSize)) out_.Append(text);
}

// The date as the system shows an OLE date in the user's locale.
void DateLayout::SystemText(double date, ULONG flags) {
    BSTR text = nullptr;
    if (FAILED(VarBstrFromDate(date, LOCALE_USER_DEFAULT, flags, &text)) || !text)
        return RaiseError(ErrorCode::InvalidFunctionArgumentValue);
    out_.Append(text, SysStringLen(text));
    SysFreeString(text);
}

// The locale numbers its day names from Monday.
void DateLayout::DayName(bool abbreviated) {
    int weekday = Weekday(split_.day);
    // Weekday counts Sunday as 1: Sunday gives 6, Monday (2) gives 0 and Saturday (7) gives 5, the
    // offset from the Monday constant.
    int fromMonday = weekday == 1 ? 6 : weekday - 2;
    LocaleItem((abbreviated ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + fromMonday);
}

void DateLayout::MonthName(bool abbreviated) {
    // The twelve month constants are consecutive, so month 1 adds 0 and month 12 adds 11.
    LocaleItem((abbreviated ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + civil_.month - 1);
}

void DateLayout::Hour(UINT digits) {
    int hour = time_.hour;
    // Hours 0 and 12 both show as 12; 13 shows as 1.
    if (twelveHour_) hour = hour % 12 == 0 ? 12 : hour % 12;
    Append(hour, digits);
}

// The locale's designator (letters 2 or more) or its first letter.
void DateLayout::Designator(UINT letters) {
    wchar_t text[kLocaleTextSize];
    if (!LocaleText(time_.hour < 12 ? LOCALE_S1159 : LOCALE_S2359, text, kLocaleTextSize)) return;
    out_.Append(text, letters >= 2 ? static_cast<UINT>(wcslen(text)) : (text[0] ? 1 : 0));
}

// A/P and AM/PM in the case of their first letter; AMPM in the locale's words.
void DateLayout::AmPm(AmPmWord word, wchar_t first) {
    bool pm = time_.hour >= 12;
    // The first letter alone sets the case of the whole designator.
    bool upper = first == L'A';
    if (word == AmPmWord::AmPm) return Designator(2);
    if (word == AmPmWord::ASlashP) return out_.Append(pm ? (upper ? L'P' : L'p') : (upper ? L'A' : L'a'));
    out_.Append(pm ? (upper ? L"PM" : L"pm") : (upper ? L"AM" : L"am"));
}

UINT DateLayout::UserSpecifier(wchar_t letter, UINT run) {
    bool hour = false;
    UINT used = 1;
    switch (letter) {
    case L'c': SystemText(date_, 0); break;
    case L'd':
        // A longer run is taken in pieces: seven d give the long date, then the rest starts a new
        // run and gives the day number.
        used = run < 6 ? run : 6;
        if (used <= 2) Append(civil_.day, used);
        else if (used <= 4) DayName(used == 3);
        else Locale(used == 5 ? LOCALE_SSHORTDATE : LOCALE_SLONGDATE);
        break;
    case L'w':
        used = run < 2 ? 1 : 2;
        Append(used == 1 ? Weekday(split_.day) : WeekOfYear(split_.day), 1);
        break;
    case L'm':
        used = run < 4 ? run : 4;
        if (used >= 3) MonthName(used == 3);
        else Append(afterHour_ ? time_.minute : civil_.month, used);
        break;
    case L'q': Append(Quarter(civil_.month), 1); break;
    case L'y':
        // Three y use only two, and the third is read as a run of its own: for 1 February 2024
        // "yyy" gives "24" and then "32", the day of the year.
        used = run >= 4 ? 4 : run >= 2 ? 2 : 1;
        if (used == 1) Append(DayOfYear(split_.day), 1);
        else if (used == 2) Append(static_cast<UINT>(civil_.year % 100), 2);
        else Append(static_cast<UINT>(civil_.year), 4);
        break;
    case L'h':
        used = run < 2 ? 1 : 2;
        Hour(used);
        hour = true;
        break;
    // n is the minute wherever it stands, while m needs an hour just before it: in "h:n:m" the m
    // is the month.
    case L'n': used = run < 2 ? 1 : 2; Append(time_.minute, used); break;
    case L's': used = run < 2 ? 1 : 2; Append(time_.second, used); break;
    case L't':
        if (run != 5) {
            RaiseError(ErrorCode::InvalidFunctionArgumentValue);
            // Not 0, which would make User copy the letter as a literal; the pending error then
            // ends its loop.
            return run;
        }
        SystemText(date_ - static_cast<double>(split_.day) > 0 ? date_ - static_cast<double>(split_.day) : 0.0,
                   VAR_TIMEVALUEONLY);
        used = 5;
        break;
    default: return 0;
    }
    // Reached only when a specifier was written, so a plain character does not disturb the
    // hour-to-minute link.
    afterHour_ = hour;
    return used;
}

void DateLayout::User(FormatText section, bool twelveHour) {
    twelveHour_ = twelveHour;
    const wchar_t *s = section.text;
    for (UINT i = 0; i < section.length && !ErrorPending();) {
        wchar_t c = s[i];
        UINT rest = section.length - i, length = 0;
        // Tested first so that letters inside quotes or after a backslash are never read as
        // specifiers. An unchanged index means nothing was taken.
        if (UINT after = AppendQuotedOrEscaped(section, i, out_); after != i) {
            i = after;
        } else if (c == L'/' || c == L':') {
            LocaleItem(c == L'/' ? LOCALE_SDATE : LOCALE_STIME);
            ++i;
        } else if (AmPmWord word = AmPmWordAt(s + i, rest, &length); word != AmPmWord::None) {
            AmPm(word, c);
            // Steps over the whole word, so the M in it is not taken for a month.
            i += length;
        } else if (UINT used = UserSpecifier(static_cast<wchar_t>(towlower(c)), RunOf(s + i, rest, true))) {
            i += used;
        } else {
            out_.Append(c);
            ++i;
        }
    }
}

// The pattern without its era ("gg") outside quotes.
UINT WithoutEra(const wchar_t *pattern, wchar_t *out) {
    UINT n = 0;
    bool quoted = false;
    for (UINT i = 0; pattern[i]; ++i) {
        if (pattern[i] == L'\'') quoted = !quoted;
        // Only pairs are dropped: "yyyy gg" becomes "yyyy " with its blank kept, and a single g
        // stays. The result is never longer than the pattern, so a buffer of the same size holds
        // it.
        if (!quoted && pattern[i] == L'g' && pattern[i + 1] == L'g') {
            ++i;
            continue;
        }
        out[n++] = pattern[i];
    }
    out[n] = 0;
    return n;
}

UINT DateLayout::LocaleSpecifier(wchar_t letter, UINT run) {
    UINT used = run < 2 ? 1 : 2;
    switch (letter) {
    case L'd':
        used = run < 4 ? run : 4;
        if (used <= 2) Append(civil_.day, used);
        else DayName(used == 3);
        break;
    case L'M':
        used = run < 4 ? run : 4;
        if (used <= 2) Append(civil_.month, used);
        else MonthName(used == 3);
        break;
    case L'y':
        // Unlike in a user section, three y give the full year here, and one y gives its last
        // digit: 2024 shows as 4.
        used = run < 4 ? run : 4;
        if (used == 1) Append(static_cast<UINT>(civil_.year % 10), 1);
        else if (used == 2) Append(static_cast<UINT>(civil_.year % 100), 2);
        else Append(static_cast<UINT>(civil_.year), 4);
        break;
    // Both letters go through twelveHour_, which Locale sets for the whole pattern, so the letter
    // itself does not choose the clock here.
    case L'h': case L'H': Hour(used); break;
    case L'm': Append(time_.minute, used); break;
    case L's': Append(time_.second, used); break;
    case L't': Designator(used); break;
    default: return 0;
    }
    return used;
}

void DateLayout::Locale(LCTYPE patternType) {
    wchar_t raw[kLocaleTextSize], pattern[kLocaleTextSize];
    if (!LocaleText(patternType, raw, kLocaleTextSize)) return;
    UINT length = WithoutEra(raw, pattern);
    // Locale runs in the middle of a user section, whose own clock must come back afterwards: in
    // "ddddd hh AM/PM" the hour after the short date still counts to 12.
    bool savedBase = twelveHour_;
    twelveHour_ = wcschr(pattern, L'h') != nullptr;
    for (UINT i = 0; i < length && !ErrorPending();) {
        wchar_t c = pattern[i];
        if (c == L'\'') {
            // '' inside or outside quoted text stands for one quote.
            UINT end = i + 1;
            while (end < length && pattern[end] != L'\'') ++end;
            if (end == i + 1 && end < length) out_.Append(L'\'');
            else out_.Append(pattern + i + 1, end - i - 1);
            // Continues past the closing quote. When the quote is never closed, end equals length,
            // the rest has been written as literal text and the loop ends.
            i = end + 1;
        } else if (UINT used = LocaleSpecifier(c, RunOf(pattern + i, length - i, false))) {
            i += used;
        } else {
            out_.Append(c);
            ++i;
        }
    }
    twelveHour_ = savedBase;
}

}  // namespace

void LayoutDateSection(FormatText section, bool twelveHour, double date, FormatOutput &out) {
    DateLayout layout(date, out);
    layout.User(section, twelveHour);
    // Cuts the finished text, so a section that repeats long dates is laid out in full first and
    // shortened at its end, not refused.
    out.Truncate(kMaxDateResult);
}

}  // namespace qv::builtins
