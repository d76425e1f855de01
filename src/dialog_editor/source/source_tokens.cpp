// Tokens of dialog source lines.
#include "dialog_editor/source/source_tokens.h"

#include <cwctype>

namespace qv::dialog_editor {

namespace {

// Cuts one dialog source line into tokens from left to right, without copying it. Scan skips
// separators and moves the position past one token; Peek keeps that token until Take hands it out,
// so looking twice reads nothing new. Token texts are views into the line, which must therefore
// outlive them. Unquoted is the step that makes a copy.
bool IsSeparator(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'$' || c == L'(' || c == L')' || c == L',';
}
bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

bool SourceToken::IsName(const wchar_t *keyword) const {
    if (kind != Kind::Name) return false;
    size_t i = 0;
    for (; i < text.size(); ++i)
        if (!keyword[i] || towlower(text[i]) != towlower(keyword[i])) return false;
    // The keyword must end where the name does: the name List against the keyword ListBox stops at
    // B and fails.
    return keyword[i] == 0;
}

SourceToken SourceTokens::Scan() {
    SourceToken token;
    while (at < line.size() && IsSeparator(line[at])) ++at;
    // At the line end the token stays Kind::None, however often it is asked for.
    if (at >= line.size()) return token;
    size_t start = at;
    wchar_t c = line[at];
    if (c == L'"') {
        // Two quotes inside stand for one; an unterminated string runs to the line end.
        size_t end = ++at;
        while (end < line.size()) {
            if (line[end] == L'"') {
                // Both quotes are passed at once, so "a""b" gives the text a""b.
                if (end + 1 < line.size() && line[end + 1] == L'"') end += 2;
                else break;
            } else {
                ++end;
            }
        }
        token.kind = SourceToken::Kind::String;
        token.text = line.substr(at, end - at);
        // The position stops at the line's size at most, since Rest calls substr, which throws
        // beyond it.
        at = end < line.size() ? end + 1 : end;
    } else if (IsLetter(c)) {
        while (at < line.size() && (IsLetter(line[at]) || IsDigit(line[at]) || line[at] == L'_')) ++at;
        token.kind = SourceToken::Kind::Name;
        token.text = line.substr(start, at - start);
    } else if (IsDigit(c) || (c == L'-' && at + 1 < line.size() && IsDigit(line[at + 1]))) {
        // A minus with no digit right after it does not get here; it becomes a Char token.
        if (c == L'-') ++at;
        long value = 0;
        // Digits past what a dialog unit can hold stop counting rather than overflow.
        while (at < line.size() && IsDigit(line[at])) {
            // Nine digits at most are kept, which a 32-bit long holds: 12345678901 reads as
            // 123456789, and the other digits are still passed over.
            if (value < 100000000) value = value * 10 + (line[at] - L'0');
            ++at;
        }
        token.kind = SourceToken::Kind::Number;
        token.number = c == L'-' ? -value : value;
        token.text = line.substr(start, at - start);
    } else {
        token.kind = SourceToken::Kind::Char;
        token.c = c;
        token.text = line.substr(start, 1);
        ++at;
    }
    return token;
}

const SourceToken &SourceTokens::Peek() {
    if (!hasPeeked) {
        peeked = Scan();
        hasPeeked = true;
    }
    return peeked;
}

SourceToken SourceTokens::Take() {
    SourceToken token = Peek();
    // Scan has already moved past this token, so clearing the flag is enough.
    hasPeeked = false;
    return token;
}

int SourceTokens::Number() {
    if (Peek().kind != SourceToken::Kind::Number) return 0;
    return static_cast<int>(Take().number);
}

std::wstring Unquoted(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Skips the second quote of a pair: a""b becomes a"b.
        if (text[i] == L'"' && i + 1 < text.size() && text[i + 1] == L'"') ++i;
    }
    return out;
}

}  // namespace qv::dialog_editor
