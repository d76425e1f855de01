// The lexer: macro source text as a stream of numbered tokens, one token of look-ahead.
//
// The lexer keeps its own zero-terminated copy of the text and scans it in place. The
// current token is its number plus its text in a fixed buffer of 256 characters, so no
// token allocates; positions are indexes into the copy. Lines end with a carriage return
// (an optional line feed after it is skipped); a blank, "_" and a carriage return
// continue a line invisibly, but the tokens after it carry the next line number, which
// keeps error positions and line arrays true to the source. Advance never leaves a line:
// at its end the token is EndOfLine until NextLine begins the next one.
//
// The lexer never fails on any input. The operations that expect something (Expect,
// NextLine, CheckBlocked, LiteralValue) report compile errors through the error sink
// with the column of the current token; the sink reads Line() and LineText() for the
// rest of the position and decides, with the per-line flag, whether to report at all.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <stddef.h>

#include <string_view>

#include "core/error_codes_enum.h"
#include "language/blocked_keywords.h"
#include "core/tokens.h"

namespace qv {

// Where the lexer's compile errors go (the compiler, or a fake in tests). The extra text
// may be null; for 10586 it is the expected token's table text.
class LexErrorSink {
public:
    virtual void LexError(int number, const wchar_t *extra, int column) = 0;

protected:
    ~LexErrorSink() = default;
};

class Lexer {
public:
    static constexpr int kTokenCapacity = 256;     // characters of token text, with its zero
    static constexpr int kMaxNameLength = 255;     // identifiers and numbers
    static constexpr int kMaxStringLength = 254;   // string content and date literal text

    explicit Lexer(LexErrorSink &sink);
    ~Lexer();
    Lexer(const Lexer &) = delete;
    Lexer &operator=(const Lexer &) = delete;

    // Copies the text (null or empty: one blank) and rewinds. A length of -1 means the
    // text is zero-terminated. False when the copy could not be allocated; the text is
    // then one blank.
    bool SetText(const wchar_t *text, ptrdiff_t length = -1);
    void Rewind();
    void Advance();
    bool Accept(Token token);
    bool Expect(Token token);     // 10586 "Expecting " with the token's text when absent

    Token Current() const { return token; }
    const wchar_t *Text() const { return tokenText; }
    int TextLength() const { return tokenLength; }
    int Line() const { return tokenLine; }
    int Column() const { return static_cast<int>(tokenStart - tokenLineStart); }
    std::wstring_view LineText() const;
    std::wstring_view RestOfLine() const;
    bool AtEnd() const;

    // Compares the characters at the scan position with the text, up to its end or a
    // carriage return; matched receives how many compared equal.
    bool MatchAhead(const wchar_t *text, int *matched = nullptr) const;

    // With the current token "#" directly followed by text and a closing "#" on the
    // line, makes the text between them a LiteralDate token.
    bool TryDateLiteral();

    void SkipRestOfLine();
    bool NextLine();              // 10576 "Unexpected text." when the line is not consumed
    void SkipToLine(int line);

    // The type declared by the previous token's adjacent character (VT_R4 "!", VT_R8
    // "#", VT_BSTR "$", VT_I2 "%", VT_I4 "&", VT_CY "@"), consumed; VT_EMPTY when none.
    VARTYPE TakeTypeCharacter();

    // Converts a literal at the current token (number, string, date, Empty, Null,
    // Nothing, True, False, Win16, Win32) and consumes it. False, with nothing consumed,
    // for any other token. A failed conversion is reported and gives Integer 0. The
    // value is overwritten, not cleared.
    bool LiteralValue(VARIANT *value);

    // The current token; reports 10540 first when it is in the blocked keyword set.
    Token CheckBlocked();
    // The set lives with its owner (the context the host configures); null blocks nothing.
    void SetBlockedKeywords(const BlockedKeywords *set) { blocked = set; }

    // The compiler marks a line once it has reported an error on it; a new line clears it.
    bool LineHasError() const { return lineHasError; }
    void MarkLineError() { lineHasError = true; }

private:
    void Report(ErrorCode code, const wchar_t *extra = nullptr);
    void InstallText(const wchar_t *text, size_t length);
    void BeginToken(Token number, size_t length);
    void Append(wchar_t c);
    void SkipBlanks();
    bool AtContinuation() const;
    void ScanOperator(wchar_t first);
    void ScanName();
    void ScanBracketedName();
    void ScanNumber();
    void ScanRadixNumber();
    void ScanDigits();
    void ScanString();
    bool NumberValue(VARIANT *value);
    bool StringValue(VARIANT *value);
    bool DateValue(VARIANT *value);
    bool ConstantValue(VARIANT *value);
    bool IsLineEnd(size_t position) const;

    LexErrorSink &sink;
    const BlockedKeywords *blocked = nullptr;

    const wchar_t *source = nullptr;  // own copy, zero-terminated
    size_t sourceLength = 0;
    size_t scan = 0;                  // next character to read
    size_t lineStart = 0;
    int lineNumber = 1;

    Token token = Token::EndOfLine;
    wchar_t tokenText[kTokenCapacity] = {};
    int tokenLength = 0;
    size_t tokenStart = 0;
    size_t tokenEnd = 0;
    size_t tokenLineStart = 0;
    int tokenLine = 1;
    wchar_t adjacent = 0;             // character right after a name or number
    wchar_t previousAdjacent = 0;
    bool lineHasError = false;
    bool inComment = false;           // a comment runs to the end of its own line
};

}  // namespace qv
