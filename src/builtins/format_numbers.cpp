// Number formats: a section with digit placeholders read into items, the value turned
// into at most 16 significant decimal digits, rounded half up where the section stops
// showing digits, and the digits laid into the placeholders.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "builtins/format_support.h"
#include "engine/runtime_error.h"
#include "values/variant_conversion.h"

namespace qv::builtins {

namespace {

constexpr UINT kMaxSectionCharacters = 511;
constexpr int kMaxIntegerDigits = 100;
constexpr int kSignificantDigits = 16;
constexpr int kSeparatorSize = 8;

enum class Part : uint8_t { Integer, Fraction, Exponent };

// What a section character stands for. Grouping and scaling commas leave no item.
enum class ItemKind : uint8_t {
    Text,       // quoted text: start and length
    Char,       // a character shown as it is
    Decimal,    // a later "." : the locale's decimal separator
    Digit,      // "0" or "#" of a part
    Point,      // the decimal point
    Exponent,   // "E" or "e" with its sign: the letter, then the exponent's sign
};

struct Item {
    ItemKind kind;
    Part part;
    wchar_t c;
    uint16_t start, length;
};

struct PartShape {
    int places = 0;
    int firstZero = -1;   // placeholder index of the first "0"
    int lastZero = 0;     // placeholders up to and including the last "0"

    void Add(wchar_t c) {
        if (c == L'0') {
            if (firstZero < 0) firstZero = places;
            lastZero = places + 1;
        }
        ++places;
    }
    // From the first "0" on, the placeholders of a part read from the right are mandatory.
    int MandatoryFromRight() const { return firstZero < 0 ? 0 : places - firstZero; }
};

struct Section {
    Item items[kMaxSectionCharacters];
    int count = 0;
    PartShape parts[3];
    bool grouping = false;
    bool exponent = false;
    int scale = 0;   // a power of ten: 2 per percent sign, -3 per scaling comma

    PartShape &Shape(Part p) { return parts[static_cast<int>(p)]; }
    void Push(ItemKind kind, Part part, wchar_t c, UINT start = 0, UINT length = 0) {
        items[count++] = {kind, part, c, static_cast<uint16_t>(start), static_cast<uint16_t>(length)};
    }
};

bool IsPlaceholder(wchar_t c) { return c == L'0' || c == L'#'; }

// Reads the section into items; 10620 for a comma after the decimal point or in the
// exponent, and for an E without its sign or before any digit placeholder.
bool Analyse(FormatText format, Section &section) {
    const wchar_t *s = format.text;
    UINT length = format.length < kMaxSectionCharacters ? format.length : kMaxSectionCharacters;
    Part part = Part::Integer;
    bool seenDigit = false;
    for (UINT i = 0; i < length;) {
        wchar_t c = s[i];
        wchar_t next = i + 1 < length ? s[i + 1] : 0;
        if (c == L'"') {
            UINT end = i + 1;
            while (end < length && s[end] != L'"') ++end;
            section.Push(ItemKind::Text, part, 0, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == L'\\') {
            if (i + 1 < length) section.Push(ItemKind::Char, part, next);
            i += 2;
            continue;
        }
        ++i;
        if (IsPlaceholder(c)) {
            section.Shape(part).Add(c);
            section.Push(ItemKind::Digit, part, c);
            seenDigit = true;
        } else if (c == L'.') {
            section.Push(part == Part::Integer ? ItemKind::Point : ItemKind::Decimal, part, c);
            if (part == Part::Integer) part = Part::Fraction;
        } else if (c == L',') {
            if (part != Part::Integer) {
                RaiseError(ErrorCode::InvalidFunctionArgumentValue);
                return false;
            }
            if (!seenDigit) section.Push(ItemKind::Char, part, c);
            else if (IsPlaceholder(next)) section.grouping = true;
            else section.scale -= 3;
        } else if (c == L'E' || c == L'e') {
            if (part == Part::Exponent || !seenDigit || (next != L'+' && next != L'-')) {
                RaiseError(ErrorCode::InvalidFunctionArgumentValue);
                return false;
            }
            section.Push(ItemKind::Exponent, part, c);
            section.exponent = true;
            part = Part::Exponent;
            ++i;
        } else {
            if (c == L'%' && seenDigit && part != Part::Exponent) section.scale += 2;
            section.Push(ItemKind::Char, part, c);
        }
    }
    return true;
}

// A decimal number: digits[0].digits[1]... times ten to the power exponent; no digits
// for zero, no trailing zeros.
struct Decimal {
    uint8_t digits[kSignificantDigits + 2];
    int count = 0;
    int exponent = 0;

    int DigitAt(int power) const {
        int i = exponent - power;
        return i >= 0 && i < count ? digits[i] : 0;
    }
    void Trim() {
        while (count > 0 && digits[count - 1] == 0) --count;
    }
};

Decimal ToDecimal(double magnitude) {
    Decimal x;
    if (!(magnitude > 0)) return x;
    char text[40];
    snprintf(text, sizeof text, "%.*e", kSignificantDigits - 1, magnitude);
    const char *at = text;
    for (; *at && *at != 'e'; ++at)
        if (*at >= '0' && *at <= '9') x.digits[x.count++] = static_cast<uint8_t>(*at - '0');
    if (*at == 'e') x.exponent = atoi(at + 1);
    x.Trim();
    return x;
}

// Rounds half up, keeping the digits of powers power and above; a carry may add a digit.
void RoundAt(Decimal &x, int power) {
    int keep = x.exponent - power + 1;
    if (keep >= x.count) return;
    if (keep < 0) {
        x.count = 0;
        return;
    }
    bool up = x.digits[keep] >= 5;
    x.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && x.digits[i] == 9) x.digits[i--] = 0;
        if (i >= 0) {
            ++x.digits[i];
        } else {
            x.digits[0] = 1;
            if (x.count == 0) x.count = 1;
            ++x.exponent;
        }
    }
    x.Trim();
}

// Digits placed into one part's placeholders from the right: shown holds the digits to
// show (mandatory zeros included), most significant first.
struct Placement {
    char shown[kMaxSectionCharacters + 1];   // mandatory zeros may fill a whole section
    int length = 0;
    int places = 0;
    bool grouping = false;

    void Fill(const Decimal &x, int digitCount, int mandatory) {
        length = digitCount > mandatory ? digitCount : mandatory;
        for (int k = 0; k < length; ++k) shown[k] = static_cast<char>('0' + x.DigitAt(length - 1 - k));
    }
    void FillNumber(long n, int mandatory) {
        char text[16];
        int digits = n ? snprintf(text, sizeof text, "%ld", n) : 0;
        length = digits > mandatory ? digits : mandatory;
        for (int k = 0; k < length; ++k) shown[k] = k < length - digits ? '0' : text[k - (length - digits)];
    }
    void Digit(int k, const wchar_t *separator, FormatOutput &out) const {
        out.Append(static_cast<wchar_t>(shown[k]));
        int fromRight = length - 1 - k;
        if (grouping && fromRight > 0 && fromRight % 3 == 0) out.Append(separator);
    }
    // The placeholder index from the left: the leftmost one also shows every digit
    // beyond the placeholders.
    void Place(int index, const wchar_t *separator, FormatOutput &out) const {
        int fromRight = places - 1 - index;
        if (index == 0)
            for (int k = 0; k < length - fromRight; ++k) Digit(k, separator, out);
        else if (fromRight < length)
            Digit(length - 1 - fromRight, separator, out);
    }
    void PlaceAll(const wchar_t *separator, FormatOutput &out) const {
        for (int k = 0; k < length; ++k) Digit(k, separator, out);
    }
};

struct Layout {
    Placement integer, exponent;
    char fraction[kMaxSectionCharacters + 1];
    int fractionShown = 0;   // digits up to the last non-zero one
    int fractionMandatory = 0;
    long exponentValue = 0;
    wchar_t decimal[kSeparatorSize] = {}, thousands[kSeparatorSize] = {};
};

// The digits of the section's parts for the magnitude; 10620 beyond 100 integer digits.
bool Compose(const Section &section, double magnitude, Layout &layout) {
    const PartShape &integer = section.parts[0], &fraction = section.parts[1];
    Decimal x = ToDecimal(magnitude);
    if (x.count) x.exponent += section.scale;
    if (section.exponent) {
        int significant = integer.places + fraction.places;
        if (x.count) {
            RoundAt(x, x.exponent - significant + 1);
            layout.exponentValue = x.exponent - (integer.places - 1);
            x.exponent = integer.places - 1;
        }
    } else {
        RoundAt(x, -fraction.places);
    }
    int integerDigits = x.count && x.exponent >= 0 ? x.exponent + 1 : 0;
    if (integerDigits > kMaxIntegerDigits) {
        RaiseError(ErrorCode::InvalidFunctionArgumentValue);
        return false;
    }
    layout.integer.places = integer.places;
    layout.integer.grouping = section.grouping;
    layout.integer.Fill(x, integerDigits, integer.MandatoryFromRight());
    for (int k = 0; k < fraction.places; ++k) {
        layout.fraction[k] = static_cast<char>('0' + x.DigitAt(-1 - k));
        if (layout.fraction[k] != '0') layout.fractionShown = k + 1;
    }
    layout.fractionMandatory = fraction.lastZero;
    const PartShape &exponent = section.parts[2];
    layout.exponent.places = exponent.places;
    long e = layout.exponentValue < 0 ? -layout.exponentValue : layout.exponentValue;
    layout.exponent.FillNumber(e, exponent.MandatoryFromRight());
    return true;
}

void Emit(const Section &section, FormatText format, const Layout &layout, FormatOutput &out) {
    int index[3] = {};
    for (int i = 0; i < section.count; ++i) {
        const Item &item = section.items[i];
        switch (item.kind) {
        case ItemKind::Text: out.Append(format.text + item.start, item.length); break;
        case ItemKind::Char: out.Append(item.c); break;
        case ItemKind::Decimal: out.Append(layout.decimal); break;
        case ItemKind::Point:
            // Without integer placeholders the integer digits stand before the point.
            if (!layout.integer.places) layout.integer.PlaceAll(layout.thousands, out);
            out.Append(layout.decimal);
            break;
        case ItemKind::Exponent:
            out.Append(item.c);
            out.Append(layout.exponentValue < 0 ? L'-' : L'+');
            break;
        case ItemKind::Digit: {
            int k = index[static_cast<int>(item.part)]++;
            if (item.part == Part::Integer) layout.integer.Place(k, layout.thousands, out);
            else if (item.part == Part::Exponent) layout.exponent.Place(k, L"", out);
            else if (k < layout.fractionShown) out.Append(static_cast<wchar_t>(layout.fraction[k]));
            else if (k < layout.fractionMandatory) out.Append(L'0');
            break;
        }
        }
    }
}

}  // namespace

bool HasDigitPlaceholder(FormatText section) {
    for (UINT i = 0; i < section.length; ++i) {
        wchar_t c = section.text[i];
        if (c == L'"') {
            while (++i < section.length && section.text[i] != L'"') {}
        } else if (c == L'\\') {
            ++i;
        } else if (IsPlaceholder(c)) {
            return true;
        }
    }
    return false;
}

UINT AppendQuotedOrEscaped(FormatText section, UINT i, FormatOutput &out) {
    wchar_t c = section.text[i];
    if (c == L'"') {
        UINT end = i + 1;
        while (end < section.length && section.text[end] != L'"') ++end;
        out.Append(section.text + i + 1, end - i - 1);
        return end + 1;
    }
    if (c == L'\\') {
        if (i + 1 < section.length) out.Append(section.text[i + 1]);
        return i + 2;
    }
    return i;
}

void AppendLiteralSection(FormatText section, FormatOutput &out) {
    for (UINT i = 0; i < section.length;) {
        UINT after = AppendQuotedOrEscaped(section, i, out);
        if (after == i) out.Append(section.text[i++]);
        else i = after;
    }
}

void LayoutNumberSection(FormatText format, double magnitude, bool minus, FormatOutput &out) {
    Section section;
    Layout layout;
    if (!Analyse(format, section) || !Compose(section, magnitude, layout)) return;
    if (!LocaleText(LOCALE_SDECIMAL, layout.decimal, kSeparatorSize) ||
        (section.grouping && !LocaleText(LOCALE_STHOUSAND, layout.thousands, kSeparatorSize)))
        return;
    if (minus) out.Append(L'-');
    Emit(section, format, layout, out);
}

}  // namespace qv::builtins
