// Format(value [, format]): a value's text laid out by a named format or by a user
// format of up to four sections.
//
// The characters of a user format decide its flavour (string, number or date/time),
// the value decides the section. Separators, names and patterns come from the user's
// locale, so Format is never folded at compile time: a compiled module may run after
// the host changed the locale. The layouts themselves live in format_numbers.cpp and
// format_dates.cpp.
#include <math.h>
#include <wchar.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"
#include "builtins/calendar.h"
#include "builtins/format_support.h"
#include "values/text_forms.h"

namespace qv::builtins {

namespace {

constexpr int kMaxSections = 4;

struct Sections {
    FormatText part[kMaxSections];
    int count = 0;

    FormatText Get(int i) const { return i < count ? part[i] : FormatText{}; }
};

// Splits at ";" outside quoted text and not after a backslash; a fifth section and
// beyond are not read. 10620 for a quote that is never closed.
bool SplitSections(FormatText format, Sections &sections) {
    UINT start = 0;
    for (UINT i = 0; i < format.length; ++i) {
        wchar_t c = format.text[i];
        if (c == L'"') {
            while (++i < format.length && format.text[i] != L'"') {}
            if (i >= format.length) {
                RaiseError(ErrorCode::InvalidFunctionArgumentValue);
                return false;
            }
        } else if (c == L'\\') {
            ++i;
        } else if (c == L';' && sections.count < kMaxSections) {
            sections.part[sections.count++] = {format.text + start, i - start};
            start = i + 1;
        }
    }
    if (sections.count < kMaxSections)
        sections.part[sections.count++] = {format.text + start, format.length - start};
    return true;
}

enum class Flavour { Number, String, Date };

bool OneOf(wchar_t c, const wchar_t *set) { return c && wcschr(set, c); }

// The first character outside quoted text and escapes that decides; a number format
// when none does.
Flavour FlavourOf(FormatText format) {
    UINT length = 0;
    for (UINT i = 0; i < format.length; ++i) {
        wchar_t c = format.text[i];
        if (c == L'"') {
            while (++i < format.length && format.text[i] != L'"') {}
        } else if (c == L'\\') {
            ++i;
        } else if (OneOf(c, L"@&<>!")) {
            return Flavour::String;
        } else if (OneOf(c, L"#0.Ee")) {
            return Flavour::Number;
        } else if (OneOf(c, L"CDWMQYHNSTcdwmqyhnst") ||
                   AmPmWordAt(format.text + i, format.length - i, &length) != AmPmWord::None) {
            return Flavour::Date;
        }
    }
    return Flavour::Number;
}

bool IsNullOrEmpty(const VARIANT &v) { return v.vt == VT_NULL || v.vt == VT_EMPTY; }

// The value's general text: "" for Null and Empty, True or False, else its String
// conversion.
BSTR GeneralText(const VARIANT &v) {
    if (IsNullOrEmpty(v)) return SysAllocStringLen(nullptr, 0);
    if (v.vt == VT_BOOL) return SysAllocString(v.boolVal ? L"True" : L"False");
    return VariantToString(&v);
}

void AppendGeneral(const VARIANT &v, FormatOutput &out) {
    TextHolder text(GeneralText(v));
    if (!ErrorPending()) out.Append(text.Get(), text.Length());
}

// The value as a date without raising: false when it cannot be one.
bool AsDate(const VARIANT &v, double *date) {
    VariantHolder converted;
    HRESULT hr = VariantChangeTypeEx(&converted.v, const_cast<VARIANT *>(&v), kLanguageLocale,
                                     VARIANT_NOUSEROVERRIDE, VT_DATE);
    if (SUCCEEDED(hr)) {
        *date = converted.v.date;
    } else if (v.vt == VT_BSTR && NumberFromString(v.bstrVal, &converted.v)) {
        *date = VariantToDouble(&converted.v);
    } else {
        return false;
    }
    return calendar::InRange(*date);
}

void LayoutNumber(FormatText section, double magnitude, bool minus, FormatOutput &out) {
    if (!HasDigitPlaceholder(section)) return AppendLiteralSection(section, out);
    LayoutNumberSection(section, magnitude, minus, out);
}

// Positive values take section 1, negative ones section 2 without a sign of their own,
// zero section 3, Null and Empty section 4; a missing section falls back to section 1.
void FormatNumber(const Sections &sections, const VARIANT &v, FormatOutput &out) {
    if (IsNullOrEmpty(v)) {
        FormatText section = sections.Get(3);
        if (section.length) LayoutNumber(section, 0.0, false, out);
        return;
    }
    if (!VariantIsNumeric(&v)) return AppendGeneral(v, out);
    VariantHolder number;
    if (!NumericValue(&v, &number.v)) return;
    double d = VariantToDouble(&number.v);
    if (ErrorPending()) return;
    FormatText section = sections.Get(d > 0 ? 0 : d < 0 ? 1 : 2);
    bool minus = false;
    if (!section.length) {
        section = sections.Get(0);
        minus = d < 0;
    }
    if (section.length) LayoutNumber(section, fabs(d), minus, out);
}

// @ and & take the value's characters from the right (from the left after "!"), @
// writing a blank where there is none; < and > change the case of the whole value.
void LayoutString(FormatText section, BSTR text, FormatOutput &out) {
    UINT placeholders = 0;
    bool fromLeft = false;
    wchar_t caseChange = 0;
    for (UINT i = 0; i < section.length; ++i) {
        wchar_t c = section.text[i];
        if (c == L'"') while (++i < section.length && section.text[i] != L'"') {}
        else if (c == L'\\') ++i;
        else if (c == L'@' || c == L'&') ++placeholders;
        else if (c == L'!') fromLeft = true;
        else if (c == L'<' || c == L'>') caseChange = c;
    }
    UINT n = SysStringLen(text), next = 0;
    if (caseChange == L'<') CharLowerBuffW(text, n);
    if (caseChange == L'>') CharUpperBuffW(text, n);
    if (!fromLeft && n > placeholders) {
        out.Append(text, n - placeholders);
        next = n - placeholders;
    }
    UINT remaining = placeholders;
    for (UINT i = 0; i < section.length; ++i) {
        wchar_t c = section.text[i];
        if (UINT after = AppendQuotedOrEscaped(section, i, out); after != i) {
            i = after - 1;   // the loop steps past the last character taken
        } else if (c == L'@' || c == L'&') {
            bool take = fromLeft ? next < n : n - next == remaining;
            if (take) out.Append(text[next++]);
            else if (c == L'@') out.Append(L' ');
            --remaining;
        } else if (c != L'!' && c != L'<' && c != L'>') {
            out.Append(c);
        }
    }
    if (fromLeft && next < n) out.Append(text + next, n - next);
}

// The empty text and Null or Empty take section 2, any other text section 1.
void FormatString(const Sections &sections, const VARIANT &v, FormatOutput &out) {
    TextHolder text(GeneralText(v));
    if (ErrorPending() || !text.Get()) return;
    FormatText section = sections.Get(text.Length() && !IsNullOrEmpty(v) ? 0 : 1);
    if (section.length) LayoutString(section, text.Get(), out);
}

void FormatDate(const Sections &sections, bool twelveHour, const VARIANT &v, FormatOutput &out) {
    if (IsNullOrEmpty(v)) return;
    double date = 0;
    if (!AsDate(v, &date)) return AppendGeneral(v, out);
    FormatText section = sections.Get(0);
    if (section.length) LayoutDateSection(section, twelveHour, date, out);
}

void FormatUser(FormatText format, const VARIANT &v, FormatOutput &out) {
    Sections sections;
    if (!SplitSections(format, sections)) return;
    switch (FlavourOf(format)) {
    case Flavour::String: return FormatString(sections, v, out);
    case Flavour::Date: return FormatDate(sections, HasAmPmWord(format), v, out);
    case Flavour::Number: return FormatNumber(sections, v, out);
    }
}

// The named formats: a user format they stand for, or a rule of their own.
enum class NamedKind { User, Refused, General, Words };

struct NamedFormat {
    const wchar_t *name;
    NamedKind kind;
    const wchar_t *format;   // User: the format; Words: the word for zero
    const wchar_t *other;    // Words: the word for any other number
};

// Names are compared whole and without regard to case; the order is free.
const NamedFormat kNamedFormats[] = {
    {L"General Date", NamedKind::User, L"c", nullptr},
    {L"Long Date", NamedKind::User, L"dddddd", nullptr},
    {L"Medium Date", NamedKind::Refused, nullptr, nullptr},
    {L"Short Date", NamedKind::User, L"ddddd", nullptr},
    {L"Long Time", NamedKind::User, L"ttttt", nullptr},
    {L"Medium Time", NamedKind::User, L"hh:mm AMPM", nullptr},
    {L"Short Time", NamedKind::User, L"hh:mm", nullptr},
    {L"General Number", NamedKind::General, nullptr, nullptr},
    {L"Currency", NamedKind::User, L"$#,##0.00;($#,##0.00)", nullptr},
    {L"Fixed", NamedKind::User, L"0.00", nullptr},
    {L"Standard", NamedKind::User, L"#,##0.00", nullptr},
    {L"Percent", NamedKind::User, L"0.00%", nullptr},
    {L"Scientific", NamedKind::User, L"0.00E+00", nullptr},
    {L"Yes/No", NamedKind::Words, L"No", L"Yes"},
    {L"True/False", NamedKind::Words, L"False", L"True"},
    {L"On/Off", NamedKind::Words, L"Off", L"On"},
};

const NamedFormat *FindNamed(FormatText format) {
    for (const NamedFormat &named : kNamedFormats)
        if (TextIsName(format.text, format.length, named.name))
            return &named;
    return nullptr;
}

// Yes/No and its kind: "" for Null and Empty, the value's own text when it is no number.
void FormatWords(const NamedFormat &named, const VARIANT &v, FormatOutput &out) {
    if (IsNullOrEmpty(v)) return;
    if (!VariantIsNumeric(&v)) return AppendGeneral(v, out);
    VariantHolder number;
    if (!NumericValue(&v, &number.v)) return;
    double d = VariantToDouble(&number.v);
    if (!ErrorPending()) out.Append(d == 0 ? named.format : named.other);
}

void FormatValue(const VARIANT &v, FormatText format, FormatOutput &out) {
    if (!format.length) return AppendGeneral(v, out);
    const NamedFormat *named = FindNamed(format);
    if (!named) return FormatUser(format, v, out);
    switch (named->kind) {
    case NamedKind::User:
        return FormatUser({named->format, static_cast<UINT>(wcslen(named->format))}, v, out);
    case NamedKind::Refused: return RaiseError(ErrorCode::InvalidFunctionArgumentValue);
    case NamedKind::General: return AppendGeneral(v, out);
    case NamedKind::Words: return FormatWords(*named, v, out);
    }
}

}  // namespace

void Format(Token, Value *const *arguments, Value *result) {
    VariantHolder value;
    if (arguments[0]) {
        arguments[0]->GetVariant(&value.v);
        if (ErrorPending() || !Resolve(&value.v)) return;
    }
    TextHolder format(arguments[1] ? arguments[1]->GetString(true) : nullptr);
    if (ErrorPending()) return;
    FormatOutput out;
    FormatValue(value.v, {format.Get(), format.Length()}, out);
    if (!ErrorPending()) StoreText(result, out.ToBstr());
}

}  // namespace qv::builtins

namespace qv {

using namespace builtins;

// Format depends on the user's locale: never folded.
constexpr BuiltinDescriptor kFormatRows[] = {
    {Token::Format, type_code::String, "?$", OptionalArgument(1), Format,
     "A value as text laid out by a named or user-defined format."},
    {},
};
static_assert(BuiltinListValid(kFormatRows, false), "format rows are valid");

const BuiltinDescriptor *const kFormatFunctions = kFormatRows;

}  // namespace qv
