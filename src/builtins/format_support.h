// What the parts of Format share: views of format sections, the output text, the
// user's locale information and the date/time layout that serves both user formats
// and the locale's own date patterns.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv::builtins {

// A run of format characters inside the format text.
struct FormatText {
    const wchar_t *text = nullptr;
    UINT length = 0;
};

// Format's result as it is built: short results stay in the object, longer ones grow
// on the heap. Failed once memory ran out; the text is then incomplete.
class FormatOutput {
public:
    FormatOutput() = default;
    ~FormatOutput();
    FormatOutput(const FormatOutput &) = delete;
    FormatOutput &operator=(const FormatOutput &) = delete;

    void Append(wchar_t c);
    void Append(const wchar_t *text, UINT length);
    void Append(const wchar_t *text);
    // The number with at least width digits, leading zeros added.
    void AppendNumber(long number, int width);
    UINT Length() const { return length_; }
    void Truncate(UINT length) {
        if (length < length_) length_ = length;
    }
    bool Failed() const { return failed_; }
    // A new automation string of the text; null when memory is short.
    BSTR ToBstr() const;

private:
    bool Grow(UINT needed);

    static constexpr UINT kInline = 256;
    wchar_t inline_[kInline];
    wchar_t *text_ = inline_;
    UINT length_ = 0;
    UINT capacity_ = kInline;
    bool failed_ = false;
};

// The AM/PM words of date formats, compared without regard to case: AM/PM, AMPM, A/P.
enum class AmPmWord { None, AmSlashPm, AmPm, ASlashP };
// The word that starts at text (rest characters available), and its length in *length.
AmPmWord AmPmWordAt(const wchar_t *text, UINT rest, UINT *length);
// Whether any of the words occurs anywhere in the text: the hour base is then 12.
bool HasAmPmWord(FormatText format);

// A text of the user's locale (LOCALE_USER_DEFAULT); 10620 raised when the query fails.
bool LocaleText(LCTYPE type, wchar_t *out, int size);

constexpr UINT kMaxDateResult = 255;

// A date/time format section laid out for date (an OLE date in the engine's range).
// twelveHour: the hour base of the whole format. Raises 10620 for a run of t other than
// five and for a failing locale query.
void LayoutDateSection(FormatText section, bool twelveHour, double date, FormatOutput &out);

// A number format section (one with digit placeholders) laid out for magnitude, the
// absolute value; minus puts "-" first. Raises 10620 for a misplaced "," or "E" and for
// an integer part of more than 100 digits.
void LayoutNumberSection(FormatText section, double magnitude, bool minus, FormatOutput &out);
// Whether a number section has a digit placeholder outside quoted text and escapes;
// one without is shown as it stands.
bool HasDigitPlaceholder(FormatText section);
// At a quote or a backslash of a section: appends the quoted text without its quotes, or
// the escaped character, and answers the index after it; any other character answers i.
UINT AppendQuotedOrEscaped(FormatText section, UINT i, FormatOutput &out);
// A section shown as it stands: quoted text without its quotes, escaped characters
// without their backslash.
void AppendLiteralSection(FormatText section, FormatOutput &out);

}  // namespace qv::builtins
