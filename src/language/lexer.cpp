// The lexer: scanning of tokens, lines and continuations, and the conversion of literal
// tokens to Variant values.
#include "language/lexer.h"

#include <new>
#include <string.h>
#include <wchar.h>

#include "core/characters.h"
#include "core/call_out.h"
#include "core/condition_flags.h"
#include "language/literal_conversion.h"
#include "language/token_table.h"

namespace qv {

namespace {

constexpr wchar_t kCarriageReturn = L'\r';
constexpr wchar_t kLineFeed = L'\n';
constexpr wchar_t kQuote = L'"';
constexpr wchar_t kOneBlank[] = L" ";

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool IsNameCharacter(wchar_t c) { return IsLetter(c) || IsDigit(c) || c == L'_'; }
bool IsExponentLetter(wchar_t c) { return c == L'D' || c == L'E' || c == L'd' || c == L'e'; }
bool IsRadixLetter(wchar_t c) { return c == L'H' || c == L'O' || c == L'h' || c == L'o'; }
wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }

// Type-declaration characters and the type each declares; the order is irrelevant.
struct TypeCharacter {
    wchar_t character;
    VARTYPE type;
};
constexpr TypeCharacter kTypeCharacters[] = {
    {L'!', VT_R4}, {L'#', VT_R8}, {L'$', VT_BSTR}, {L'%', VT_I2}, {L'&', VT_I4}, {L'@', VT_CY},
};

VARTYPE TypeOfCharacter(wchar_t c) {
    for (const TypeCharacter &entry : kTypeCharacters)
        if (c != 0 && entry.character == c) return entry.type;
    return VT_EMPTY;
}

// Keywords that stand for a constant value; the order is irrelevant.
struct ConstantKeyword {
    Token token;
    VARTYPE type;
    VARIANT_BOOL flag;
};
constexpr ConstantKeyword kConstantKeywords[] = {
    {Token::Empty, VT_EMPTY, VARIANT_FALSE},   {Token::Null, VT_NULL, VARIANT_FALSE},
    {Token::Nothing, VT_DISPATCH, VARIANT_FALSE}, {Token::False, VT_BOOL, VARIANT_FALSE},
    {Token::Win16, VT_BOOL, VARIANT_FALSE},    {Token::True, VT_BOOL, VARIANT_TRUE},
    {Token::Win32, VT_BOOL, VARIANT_TRUE},
};

int RadixDigit(wchar_t c, bool hexadecimal) {
    if (c >= L'0' && c <= (hexadecimal ? L'9' : L'7')) return c - L'0';
    if (hexadecimal && c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

void SetSmallest(VARIANT *value, int32_t number) {
    if (number == static_cast<int16_t>(number)) {
        V_VT(value) = VT_I2;
        V_I2(value) = static_cast<SHORT>(number);
    } else {
        V_VT(value) = VT_I4;
        V_I4(value) = number;
    }
}

// &H and &O numbers: 4 or 3 bits per digit into an unsigned 32-bit value; a digit that
// would push set bits out of the top ends the accumulation, and anything left over makes
// the constant invalid. The result is an Integer when it survives 16-bit sign extension.
ErrorCode RadixValue(const wchar_t *text, VARIANT *value) {
    bool hexadecimal = Upper(text[1]) == L'H';
    unsigned bits = hexadecimal ? 4 : 3;
    uint32_t topBits = hexadecimal ? 0xF0000000u : 0xE0000000u;
    const wchar_t *p = text + 2;
    if (RadixDigit(*p, hexadecimal) < 0) return ErrorCode::InvalidNumericConstant;
    uint32_t number = 0;
    for (int digit; *p != 0 && (digit = RadixDigit(*p, hexadecimal)) >= 0; ++p) {
        if (number & topBits) break;
        number = (number << bits) | static_cast<uint32_t>(digit);
    }
    if (*p != 0) return ErrorCode::InvalidNumericConstant;
    SetSmallest(value, static_cast<int32_t>(number));
    return ErrorCode::None;
}

// A text of digits only whose value fits in 32 signed bits; false leaves the conversion
// to the text rules (points, exponents, too many digits).
bool DecimalValue(const wchar_t *text, VARIANT *value) {
    uint32_t number = 0;
    for (const wchar_t *p = text; *p != 0; ++p) {
        if (!IsDigit(*p)) return false;
        uint32_t digit = static_cast<uint32_t>(*p - L'0');
        if (number > 214748364u || (number == 214748364u && digit > 7)) return false;
        number = number * 10 + digit;
    }
    SetSmallest(value, static_cast<int32_t>(number));
    return true;
}

void SetErrorValue(VARIANT *value) {
    ClearOut(value);
    V_VT(value) = VT_I2;
    V_I2(value) = 0;
}

}  // namespace

Lexer::Lexer(LexErrorSink &sink) : sink(sink) { SetText(nullptr); }

Lexer::~Lexer() {
    if (source != kOneBlank) delete[] source;
}

// --- Text and position ---------------------------------------------------------------

bool Lexer::SetText(const wchar_t *text, ptrdiff_t length) {
    size_t count = 0;
    if (text != nullptr)
        count = length < 0 ? wcslen(text) : wcsnlen(text, static_cast<size_t>(length));
    bool copied = true;
    if (count == 0) {
        InstallText(kOneBlank, 1);
    } else {
        wchar_t *copy = new (std::nothrow) wchar_t[count + 1];
        if (copy == nullptr) {
            copied = false;
            InstallText(kOneBlank, 1);
        } else {
            wmemcpy(copy, text, count);
            copy[count] = 0;
            InstallText(copy, count);
        }
    }
    Rewind();
    return copied;
}

// The one-blank text is shared constant data, never freed.
void Lexer::InstallText(const wchar_t *text, size_t length) {
    if (source != kOneBlank) delete[] source;
    source = text;
    sourceLength = length;
}

void Lexer::Rewind() {
    scan = 0;
    lineStart = 0;
    lineNumber = 1;
    adjacent = 0;
    inComment = false;
    SkipBlanks();
    Advance();
    previousAdjacent = 0;
    lineHasError = false;
}

bool Lexer::IsLineEnd(size_t position) const {
    return source[position] == kCarriageReturn || source[position] == 0;
}

std::wstring_view Lexer::LineText() const {
    size_t end = tokenLineStart;
    while (!IsLineEnd(end)) ++end;
    return std::wstring_view(source + tokenLineStart, end - tokenLineStart);
}

std::wstring_view Lexer::RestOfLine() const {
    size_t end = tokenStart;
    while (!IsLineEnd(end)) ++end;
    return std::wstring_view(source + tokenStart, end - tokenStart);
}

// An engine halted by an unrecoverable condition has nothing more to compile.
bool Lexer::AtEnd() const {
    if (ConditionSet(kOutOfMemory)) return true;
    return token == Token::EndOfLine && tokenLength == 0 && tokenLineStart == sourceLength;
}

bool Lexer::MatchAhead(const wchar_t *text, int *matched) const {
    int count = 0;
    // A mismatch stops at the terminating zero of the source, so nothing beyond it is read.
    while (text[count] != 0 && text[count] != kCarriageReturn &&
           source[scan + count] == text[count])
        ++count;
    if (matched) *matched = count;
    return text[count] == 0 || text[count] == kCarriageReturn;
}

// --- Blanks and continuations ----------------------------------------------------------

// " _" right before a carriage return continues the line; a tab before the "_" does not,
// and neither does a "_" at the very start of the text. Inside a comment it is comment
// text: otherwise the next line of code would vanish into the comment, depending only on
// how many tokens of the comment the lexer happened to scan.
bool Lexer::AtContinuation() const {
    return !inComment && scan > 0 && source[scan - 1] == L' ' && source[scan] == L'_' &&
           source[scan + 1] == kCarriageReturn;
}

void Lexer::SkipBlanks() {
    for (;;) {
        while (IsBlank(source[scan])) ++scan;
        if (!AtContinuation()) return;
        scan += 2;
        if (source[scan] == kLineFeed) ++scan;
        ++lineNumber;
        lineStart = scan;
    }
}

// --- Scanning --------------------------------------------------------------------------

void Lexer::BeginToken(Token number, size_t length) {
    token = number;
    tokenLength = 0;
    for (size_t i = 0; i < length; ++i) Append(source[scan + i]);
    tokenText[tokenLength] = 0;
    scan += length;
}

void Lexer::Append(wchar_t c) {
    if (tokenLength >= kTokenCapacity - 1) return;
    tokenText[tokenLength++] = c;
    tokenText[tokenLength] = 0;
}

void Lexer::Advance() {
    previousAdjacent = adjacent;
    adjacent = 0;
    tokenLine = lineNumber;
    tokenLineStart = lineStart;
    tokenStart = scan;
    // A line is left only by NextLine, so the end of a line repeats as EndOfLine.
    if (IsLineEnd(scan)) {
        BeginToken(Token::EndOfLine, 0);
        tokenEnd = scan;
        return;
    }
    wchar_t c = source[scan];
    Token kind = CharacterClass(c);
    switch (kind) {
    case Token::Operator: ScanOperator(c); break;
    case Token::LiteralNumber: ScanNumber(); break;
    case Token::LiteralString: ScanString(); break;
    case Token::Ampersand:
        if (IsRadixLetter(source[scan + 1])) ScanRadixNumber();
        else BeginToken(kind, 1);
        break;
    case Token::Dot:
        if (IsDigit(source[scan + 1])) ScanNumber();
        else BeginToken(kind, 1);
        break;
    case Token::Id:
        if (c == L'[') ScanBracketedName();
        else ScanName();
        break;
    default: BeginToken(kind, 1); break;
    }
    tokenEnd = scan;
    if (token == Token::Apostrophe || token == Token::Rem) inComment = true;
    SkipBlanks();
}

// ":" ":=", "<" "<=" "<>", ">" ">=": the second character is taken only when the pair
// is an operator of the table, so "=<" stays two tokens.
void Lexer::ScanOperator(wchar_t first) {
    wchar_t second = source[scan + 1];
    Token single = Token::Other;
    for (int number = static_cast<int>(Token::Bang); number <= static_cast<int>(Token::Semicolon);
         ++number) {
        const wchar_t *text = TokenText(number);
        if (text[0] != first) continue;
        if (text[1] == 0) {
            single = static_cast<Token>(number);
        } else if (text[1] == second) {
            BeginToken(static_cast<Token>(number), 2);
            return;
        }
    }
    BeginToken(single, 1);
}

void Lexer::ScanName() {
    token = Token::Id;
    tokenLength = 0;
    tokenText[0] = 0;
    while (tokenLength < kMaxNameLength && IsNameCharacter(source[scan])) Append(source[scan++]);
    adjacent = source[scan];
    token = LookupKeyword(tokenText, static_cast<size_t>(tokenLength));
}

// [name]: "]]" stands for "]" and "[[" for "["; the line end closes the name silently.
void Lexer::ScanBracketedName() {
    tokenLength = 0;
    tokenText[0] = 0;
    ++scan;
    bool closed = false;
    while (!IsLineEnd(scan)) {
        wchar_t c = source[scan];
        bool doubled = (c == L']' || c == L'[') && source[scan + 1] == c;
        if (c == L']' && !doubled) {
            ++scan;
            closed = true;
            break;
        }
        if (tokenLength == kMaxNameLength) break;
        Append(c);
        scan += doubled ? 2 : 1;
    }
    if (closed && tokenLength == 0) {
        Append(L'[');
        Append(L']');
    }
    adjacent = source[scan];
    token = LookupKeyword(tokenText, static_cast<size_t>(tokenLength));
}

void Lexer::ScanDigits() {
    while (tokenLength < kMaxNameLength && IsDigit(source[scan])) Append(source[scan++]);
}

// Digits, an optional fraction and an optional D or E exponent; a leading point is
// stored with a "0" before it. Whatever exceeds 255 characters starts the next token.
void Lexer::ScanNumber() {
    token = Token::LiteralNumber;
    tokenLength = 0;
    tokenText[0] = 0;
    if (source[scan] == L'.') Append(L'0');
    else ScanDigits();
    if (source[scan] == L'.' && tokenLength < kMaxNameLength) {
        Append(source[scan++]);
        ScanDigits();
    }
    if (IsExponentLetter(source[scan]) && tokenLength < kMaxNameLength) {
        Append(source[scan++]);
        if ((source[scan] == L'+' || source[scan] == L'-') && tokenLength < kMaxNameLength)
            Append(source[scan++]);
        ScanDigits();
    }
    adjacent = source[scan];
}

// &H and &O: the letter as written, then every letter and digit in upper case; the
// digits are checked when the value is computed.
void Lexer::ScanRadixNumber() {
    token = Token::LiteralNumber;
    tokenLength = 0;
    Append(source[scan++]);
    Append(source[scan++]);
    while (tokenLength < kMaxNameLength && (IsLetter(source[scan]) || IsDigit(source[scan])))
        Append(Upper(source[scan++]));
    adjacent = source[scan];
}

// The text keeps the opening quote and holds at most 254 content characters; two quotes
// stand for one. A closing quote right after the 254th character still closes the
// string, so a string of exactly that length leaves no stray quote behind.
void Lexer::ScanString() {
    token = Token::LiteralString;
    tokenLength = 0;
    Append(source[scan++]);
    int content = 0;
    while (!IsLineEnd(scan)) {
        wchar_t c = source[scan];
        bool doubled = c == kQuote && source[scan + 1] == kQuote;
        if (c == kQuote && !doubled) {
            ++scan;
            break;
        }
        if (content == kMaxStringLength) break;
        Append(c);
        scan += doubled ? 2 : 1;
        ++content;
    }
}

bool Lexer::TryDateLiteral() {
    // A blank after the "#" (scan moved beyond the token's end) means a stream number.
    if (token != Token::Hash || scan != tokenEnd) return false;
    size_t length = 0;
    while (source[scan + length] != L'#') {
        if (IsLineEnd(scan + length) || length == kMaxStringLength) return false;
        ++length;
    }
    BeginToken(Token::LiteralDate, length);
    ++scan;
    tokenEnd = scan;
    SkipBlanks();
    return true;
}

// --- Lines -----------------------------------------------------------------------------

void Lexer::SkipRestOfLine() {
    while (!IsLineEnd(scan)) ++scan;
    Advance();
}

bool Lexer::NextLine() {
    if (token != Token::EndOfLine) {
        Report(ErrorCode::UnexpectedText);
        SkipRestOfLine();
    }
    if (source[scan] == kCarriageReturn) {
        ++scan;
        if (source[scan] == kLineFeed) ++scan;
        ++lineNumber;
    }
    lineStart = scan;
    inComment = false;
    SkipBlanks();
    Advance();
    lineHasError = false;
    return !AtEnd();
}

void Lexer::SkipToLine(int line) {
    while (tokenLine < line) {
        SkipRestOfLine();
        if (!NextLine()) return;
    }
}

// --- Parser helpers --------------------------------------------------------------------

bool Lexer::Accept(Token expected) {
    if (token != expected) return false;
    Advance();
    return true;
}

bool Lexer::Expect(Token expected) {
    if (Accept(expected)) return true;
    Report(ErrorCode::Expecting, TokenText(expected));
    return false;
}

Token Lexer::CheckBlocked() {
    if (blocked != nullptr && blocked->IsBlocked(token))
        Report(ErrorCode::ThisLanguageFeatureHasBeen);
    return token;
}

VARTYPE Lexer::TakeTypeCharacter() {
    VARTYPE type = TypeOfCharacter(previousAdjacent);
    // The adjacent character is the current token only when it was scanned alone: "&"
    // followed by H or O begins a number instead.
    if (type == VT_EMPTY || tokenLength != 1 || tokenText[0] != previousAdjacent) return VT_EMPTY;
    Advance();
    return type;
}

void Lexer::Report(ErrorCode code, const wchar_t *extra) {
    sink.LexError(static_cast<int>(code), extra, Column());
}

// --- Literal values --------------------------------------------------------------------

bool Lexer::LiteralValue(VARIANT *value) {
    InitVariant(value);
    if (token == Token::LiteralNumber) return NumberValue(value);
    if (token == Token::LiteralString) return StringValue(value);
    if (token == Token::Hash) return DateValue(value);
    return ConstantValue(value);
}

bool Lexer::StringValue(VARIANT *value) {
    BSTR text = SysAllocStringLen(tokenText + 1, static_cast<UINT>(tokenLength - 1));
    if (text == nullptr) {
        Report(ErrorCode::OutOfMemory);
        SetErrorValue(value);
    } else {
        V_VT(value) = VT_BSTR;
        V_BSTR(value) = text;
    }
    Advance();
    return true;
}

bool Lexer::DateValue(VARIANT *value) {
    if (!TryDateLiteral()) return false;
    ErrorCode error = LiteralTextToVariant(tokenText, VT_DATE, value);
    if (error != ErrorCode::None) {
        Report(error);
        SetErrorValue(value);
    }
    Advance();
    return true;
}

bool Lexer::ConstantValue(VARIANT *value) {
    for (const ConstantKeyword &constant : kConstantKeywords) {
        if (constant.token != token) continue;
        V_VT(value) = constant.type;
        if (constant.type == VT_BOOL) V_BOOL(value) = constant.flag;
        if (constant.type == VT_DISPATCH) V_DISPATCH(value) = nullptr;
        Advance();
        return true;
    }
    return false;
}

// The value is computed and any error reported while the number is still the current
// token, so the error carries the number's own line and column; a continuation after
// the number cannot move it. The type character, if any, directly follows the number.
bool Lexer::NumberValue(VARIANT *value) {
    VARTYPE type = TypeOfCharacter(adjacent);
    if (adjacent == L'&' && IsRadixLetter(source[tokenEnd + 1])) type = VT_EMPTY;
    ErrorCode error = ErrorCode::None;
    bool computed = true;
    if (tokenText[0] == L'&') error = RadixValue(tokenText, value);
    else computed = DecimalValue(tokenText, value);
    if (error == ErrorCode::None) {
        if (type == VT_BSTR) error = ErrorCode::TypeMismatch;
        else if (!computed) error = LiteralTextToVariant(tokenText, type, value);
        else if (type != VT_EMPTY) error = ChangeLiteralType(value, type);
    }
    if (error != ErrorCode::None) {
        Report(error);
        SetErrorValue(value);
    }
    Advance();
    TakeTypeCharacter();
    return true;
}

}  // namespace qv
