// The three-line keyword text: reserved words, extension words, non-reserved keywords.
#include "language/keyword_list.h"

#include <wchar.h>

#include "core/tokens.h"

namespace qv {

namespace {

// Builds the keyword text in two passes over the same words: the first adds up the lengths, the
// second copies the words into a BSTR of exactly that size. The token ranges come from the token
// table, the middle line from the caller's list. Nothing checks bounds while copying, so both
// passes must agree on every blank and line end.
constexpr int kFirstReserved = static_cast<int>(Token::And);
constexpr int kLastReserved = static_cast<int>(Token::Xor);
constexpr int kFirstKeyword = static_cast<int>(Token::Abs);
constexpr int kLastKeyword = static_cast<int>(Token::CallersLine);

size_t RangeLength(int first, int last) {
    size_t length = 0;
    for (int number = first; number <= last; ++number) length += wcslen(TokenText(number)) + 1;
    return length;
}

wchar_t *Write(wchar_t *out, const wchar_t *text, size_t length) {
    wmemcpy(out, text, length);
    return out + length;
}

wchar_t *WriteRange(wchar_t *out, int first, int last) {
    for (int number = first; number <= last; ++number) {
        const wchar_t *text = TokenText(number);
        out = Write(out, text, wcslen(text));
        *out++ = L' ';
    }
    return Write(out, L"\r\n", 2);
}

}  // namespace

BSTR KeywordListText(std::span<const std::wstring_view> extensionWords) {
    // The 3 * 2 covers three CR LF pairs. Extension words "ab" and "c" add 3 + 2, so with its CR
    // LF their line takes 7 characters.
    size_t length = RangeLength(kFirstReserved, kLastReserved) +
                    RangeLength(kFirstKeyword, kLastKeyword) + 3 * 2;
    for (std::wstring_view word : extensionWords) length += word.size() + 1;
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (text == nullptr) return nullptr;
    wchar_t *out = WriteRange(text, kFirstReserved, kLastReserved);
    for (std::wstring_view word : extensionWords) {
        out = Write(out, word.data(), word.size());
        *out++ = L' ';
    }
    out = Write(out, L"\r\n", 2);
    out = WriteRange(out, kFirstKeyword, kLastKeyword);
    *out = 0;
    return text;
}

}  // namespace qv
