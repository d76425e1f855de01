// The tolerant tokenizer of dialog source lines: blanks, tabs, "$", "(", ")" and ","
// separate tokens and are never tokens themselves, so "ListArray$()" reads as the one
// name ListArray and "10, 7" as two numbers.
#pragma once

#include <string>
#include <string_view>

namespace qv::dialog_editor {

struct SourceToken {
    enum class Kind { None, String, Name, Number, Char };
    Kind kind = Kind::None;
    std::wstring_view text;  // a string's text between its quotes, doubled quotes as they are
    wchar_t c = 0;           // Char
    long number = 0;         // Number

    bool Is(wchar_t ch) const { return kind == Kind::Char && c == ch; }
    bool IsName(const wchar_t *keyword) const;  // without regard to case
};

class SourceTokens {
public:
    explicit SourceTokens(std::wstring_view line) : line(line) {}

    const SourceToken &Peek();
    SourceToken Take();

    // The next token as a number; a missing number reads as 0 and is not taken.
    int Number();
    // The rest of the line after an apostrophe just taken, as it stands.
    std::wstring_view Rest() const { return line.substr(at); }

private:
    SourceToken Scan();

    std::wstring_view line;
    size_t at = 0;
    SourceToken peeked;
    bool hasPeeked = false;
};

// The text of a string token with its doubled quotes made single.
std::wstring Unquoted(std::wstring_view text);

}  // namespace qv::dialog_editor
