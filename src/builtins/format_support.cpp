// Format's output text, the AM/PM words and the locale queries.
#include "builtins/format_support.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "engine/runtime_error.h"

namespace qv::builtins {

FormatOutput::~FormatOutput() {
    if (text_ != inline_) free(text_);
}

// Capacity at least doubles: 257 characters needed from the initial 256 give 512, while a single
// append needing 2000 gets exactly 2000. A failure sticks, so later appends do nothing and the
// text keeps no gap in its middle.
bool FormatOutput::Grow(UINT needed) {
    if (failed_) return false;
    if (needed <= capacity_) return true;
    UINT capacity = capacity_ * 2 > needed ? capacity_ * 2 : needed;
    auto grown = static_cast<wchar_t *>(malloc(sizeof(wchar_t) * capacity));
    if (!grown) {
        failed_ = true;
        return false;
    }
    memcpy(grown, text_, sizeof(wchar_t) * length_);
    // The old block is freed only after its copy; the buffer inside the object did not come from
    // malloc and must not reach free.
    if (text_ != inline_) free(text_);
    text_ = grown;
    capacity_ = capacity;
    return true;
}

void FormatOutput::Append(wchar_t c) {
    if (Grow(length_ + 1)) text_[length_++] = c;
}

// The source must not lie in this object's own buffer, because Grow may free that before the copy.
void FormatOutput::Append(const wchar_t *text, UINT length) {
    if (!length || !Grow(length_ + length)) return;
    memcpy(text_ + length_, text, sizeof(wchar_t) * length);
    length_ += length;
}

void FormatOutput::Append(const wchar_t *text) { Append(text, static_cast<UINT>(wcslen(text))); }

void FormatOutput::AppendNumber(long number, int width) {
    wchar_t digits[24];
    // The width counts a minus sign too: 5 with width 2 gives 05, -5 with width 3 gives -05.
    int n = swprintf(digits, 24, L"%0*ld", width, number);
    if (n > 0) Append(digits, static_cast<UINT>(n));
}

// The buffer has no terminator, so the length is passed on.
BSTR FormatOutput::ToBstr() const {
    return failed_ ? nullptr : SysAllocStringLen(text_, length_);
}

namespace {

// The words longest first, so that AM/PM is not read as A followed by M.
struct AmPmRow {
    const wchar_t *text;
    AmPmWord word;
};
const AmPmRow kAmPmWords[] = {
    {L"AM/PM", AmPmWord::AmSlashPm},
    {L"AMPM", AmPmWord::AmPm},
    {L"A/P", AmPmWord::ASlashP},
};

}  // namespace

AmPmWord AmPmWordAt(const wchar_t *text, UINT rest, UINT *length) {
    if (!rest || (text[0] != L'A' && text[0] != L'a')) return AmPmWord::None;
    for (const AmPmRow &row : kAmPmWords) {
        UINT n = static_cast<UINT>(wcslen(row.text));
        // Comparing lengths first keeps the match inside the rest characters; *length is written
        // only on a match.
        if (n <= rest && _wcsnicmp(text, row.text, n) == 0) {
            *length = n;
            return row.word;
        }
    }
    return AmPmWord::None;
}

bool HasAmPmWord(FormatText format) {
    UINT length = 0;
    for (UINT i = 0; i < format.length; ++i)
        if (AmPmWordAt(format.text + i, format.length - i, &length) != AmPmWord::None) return true;
    return false;
}

// The size counts the terminating null, and a text that does not fit fails the query.
bool LocaleText(LCTYPE type, wchar_t *out, int size) {
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, out, size) > 0) return true;
    out[0] = 0;
    RaiseError(ErrorCode::InvalidFunctionArgumentValue);
    return false;
}

}  // namespace qv::builtins
