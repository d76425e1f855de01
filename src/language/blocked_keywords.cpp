// The blocked keyword set and its text form.
#include "language/blocked_keywords.h"

#include <wchar.h>

#include "language/token_table.h"

namespace qv {

namespace {

// Hosts separate the names by single blanks; any run of blanks, tabs or line ends is
// taken as one separator so that a hand-written list cannot block the wrong words.
bool IsSeparator(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

}  // namespace

void BlockedKeywords::Put(const wchar_t *text) { Put(text, text ? wcslen(text) : 0); }

void BlockedKeywords::Put(const wchar_t *text, size_t length) {
    Clear();
    if (text == nullptr) return;
    length = wcsnlen(text, length);
    size_t i = 0;
    while (i < length) {
        while (i < length && IsSeparator(text[i])) ++i;
        size_t start = i;
        while (i < length && !IsSeparator(text[i])) ++i;
        if (i == start) continue;
        Token word = LookupKeyword(text + start, i - start);
        if (word != Token::Id) Block(word);
    }
}

BSTR BlockedKeywords::Get() const {
    UINT length = 0;
    for (int number = 0; number < kTokenCount; ++number)
        if (IsBlocked(static_cast<Token>(number)))
            length += static_cast<UINT>(wcslen(TokenText(number))) + 1;
    BSTR text = SysAllocStringLen(nullptr, length);
    if (text == nullptr) return nullptr;
    wchar_t *out = text;
    for (int number = 0; number < kTokenCount; ++number) {
        if (!IsBlocked(static_cast<Token>(number))) continue;
        for (const wchar_t *p = TokenText(number); *p != 0; ++p) *out++ = *p;
        *out++ = L' ';
    }
    *out = 0;
    return text;
}

bool BlockedKeywords::IsBlocked(Token token) const {
    unsigned number = static_cast<unsigned>(token);
    return number < kTokenCount && (bits[number / 32] & (1u << (number % 32))) != 0;
}

void BlockedKeywords::Block(Token token) {
    unsigned number = static_cast<unsigned>(token);
    if (number < kTokenCount) bits[number / 32] |= 1u << (number % 32);
}

void BlockedKeywords::Clear() {
    for (uint32_t &word : bits) word = 0;
}

}  // namespace qv
