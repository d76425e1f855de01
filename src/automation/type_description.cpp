// The type-description compiler: lexer, the per-line grammar and the measure and fill
// passes over one block.
#include "automation/type_description.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include <vector>

namespace qv {

namespace {

// Suffix characters and "As" names of the automation types; the order is the one the
// error messages list them in.
#define QV_DESCRIPTION_TYPES(X) \
    X(L'~', L"Boolean", VT_BOOL) \
    X(L'/', L"Byte", VT_UI1)     \
    X(L'%', L"Integer", VT_I2)   \
    X(L'&', L"Long", VT_I4)      \
    X(L'!', L"Single", VT_R4)    \
    X(L'#', L"Double", VT_R8)    \
    X(L'^', L"Date", VT_DATE)    \
    X(L'@', L"Currency", VT_CY)  \
    X(L'$', L"String", VT_BSTR)  \
    X(L'*', L"Object", VT_DISPATCH) \
    X(L'+', L"Unknown", VT_UNKNOWN) \
    X(L'?', L"Variant", VT_VARIANT)

// Turns a textual interface description into METHODDATA and PARAMDATA tables, and maps between
// type characters, type names and VARTYPEs. CompileDescription runs one DescriptionParser twice
// over the same text: first without a block to add up sizes and count entries, then with a zeroed
// block to write them. Within a pass each line goes from ParseLine to the grammar methods, which
// share the position pos, and Emit stores the finished definition. The first error stops the pass
// and is recorded for DescriptionFailureText. Both passes must make the same Take calls in the
// same order.
struct TypeRow {
    wchar_t suffix;
    const wchar_t *name;
    VARTYPE type;
};

constexpr TypeRow kTypes[] = {
#define X(suffix, name, type) {suffix, name, type},
    QV_DESCRIPTION_TYPES(X)
#undef X
};

// Indexed by the numeric value of DescriptionError, so the order must match that enum.
const wchar_t *const kMessages[] = {
#define X(name, text) text,
    QV_DESCRIPTION_ERRORS(X)
#undef X
};

// Longest name or number accepted, in characters; anything longer is marked tooLong by the lexer.
constexpr size_t kMaxToken = 62;
constexpr size_t kMaxShownLine = 200;

// The length is compared first because a is a piece of the text with no terminator of its own.
// Case is ignored, so "as" matches "As".
bool SameName(const wchar_t *a, size_t length, const wchar_t *b) {
    return wcslen(b) == length && _wcsnicmp(a, b, length) == 0;
}

// Rounds up to a multiple of 8 so that each piece in the block starts aligned: 13 becomes 16,
// while 16 and 0 stay as they are.
size_t Padded(size_t bytes) { return (bytes + 7) & ~static_cast<size_t>(7); }

enum class TokenKind { End, Number, Name, Char };

struct Token {
    TokenKind kind = TokenKind::End;
    // Also set for an End token, so that an error there still has a position.
    size_t start = 0;   // offset in the text
    size_t length = 0;
    unsigned long long value = 0;
    bool tooLong = false;
};

bool IsNameStart(wchar_t c) { return c == L'_' || iswalpha(c); }
bool IsNameChar(wchar_t c) { return c == L'_' || iswalnum(c); }
// "|" separates lines just as a line break does, even after a ";", since Pass splits the text
// before comments are recognised.
bool IsLineEnd(wchar_t c) { return c == 0 || c == L'\r' || c == L'\n' || c == L'|'; }

// One parsed parameter; name is an offset and length into the text.
struct Param {
    size_t name = 0;
    size_t nameLength = 0;
    VARTYPE type = VT_EMPTY;
};

// One parsed definition, before it becomes one or two method entries.
struct Definition {
    bool explicitId = false;
    DISPID id = 0;
    size_t name = 0;
    size_t nameLength = 0;
    // VT_EMPTY means that no result type was given, which ParseProperty refuses.
    VARTYPE result = VT_EMPTY;
    bool property = false;
    bool hasPut = false;
    // The extra last parameter of the put entry; meaningful when hasPut is set.
    Param value;
    std::vector<Param> params;
};

class DescriptionParser {
public:
    DescriptionParser(const wchar_t *text, bool ansi) : text(text), ansi(ansi) {}

    // One pass over the whole text; with block null it only measures.
    bool Pass(char *block, CompiledDescription *out, DescriptionFailure *failure);

    size_t Size() const { return size; }
    UINT Count() const { return count; }

private:
    bool ParseLine();
    bool ParseInterfaceName();
    bool ParseDefinition();
    bool ParseId(Definition &d);
    bool ParseResultAndParams(Definition &d);
    bool ParseParamList(Definition &d, bool parenthesised);
    bool ParseParam(Param &p);
    bool ParseType(VARTYPE &type);
    bool ParseTypeName(VARTYPE &type);
    bool ParseProperty(Definition &d);
    bool CheckId(const Definition &d);
    void Emit(const Definition &d);

    Token Peek();
    // Also skips the blanks before the token. An End token has length 0, so pos cannot move past
    // the line end or the start of a comment.
    void Next() { pos = Peek().start + Peek().length; }
    bool PeekChar(wchar_t c) {
        Token t = Peek();
        return t.kind == TokenKind::Char && text[t.start] == c;
    }
    bool PeekWord(const wchar_t *word) {
        Token t = Peek();
        return t.kind == TokenKind::Name && SameName(text + t.start, t.length, word);
    }
    bool Fail(DescriptionError error, size_t at);
    bool FailHere(DescriptionError error) { return Fail(error, Peek().start); }

    void *Take(size_t bytes);
    const wchar_t *TakeName(size_t at, size_t length);

    const wchar_t *text;
    bool ansi;
    size_t pos = 0;
    size_t lineStart = 0;
    size_t lineEnd = 0;
    // Cleared by the first line that has content, so blank and comment lines may precede the
    // interface name.
    bool firstLine = true;
    DescriptionFailure *failure = nullptr;

    // Filling: the block, the next free byte, the next entry; measuring: sizes only.
    char *block = nullptr;
    size_t used = 0;
    size_t size = 0;
    // Entries, not definitions: a property with a put counts twice. The result of the measure pass
    // sizes the method table of the fill pass.
    UINT count = 0;
    CompiledDescription *out = nullptr;
    // Ids seen so far in this pass, searched by CheckId.
    std::vector<DISPID> ids;
    std::vector<size_t> idNames;  // text offsets of the names, parallel to ids
    std::vector<size_t> idNameLengths;
};

// A number: decimal digits, or "0x" and hexadecimal digits; its value saturates past
// 32 bits so that "too big" can be told without overflow.
void ReadNumber(const wchar_t *text, size_t lineEnd, Token &t) {
    size_t at = t.start;
    // Without a hexadecimal digit after "0x", just the 0 is read as the number and the "x" starts
    // the next token.
    bool hex = text[at] == L'0' && at + 2 < lineEnd && (text[at + 1] == L'x' || text[at + 1] == L'X') &&
               iswxdigit(text[at + 2]);
    unsigned base = hex ? 16 : 10;
    size_t end = hex ? at + 2 : at;
    unsigned long long value = 0;
    for (; end < lineEnd; ++end) {
        wchar_t c = text[end];
        unsigned digit;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (hex && iswxdigit(c)) digit = towupper(c) - L'A' + 10;
        else break;
        // Once the value passes 32 bits it stops growing; the largest step, 0xFFFFFFFF * 16 + 15,
        // still fits in 64 bits. Scanning goes on so that the token covers all its digits.
        if (value <= 0xFFFFFFFFull) value = value * base + digit;
    }
    size_t digits = end - at - (hex ? 2 : 0);
    t.kind = TokenKind::Number;
    t.length = end - at;
    t.value = value;
    // Hexadecimal numbers are limited to eight digits even with leading zeros: 0x000000001 is too
    // long, though its value is 1.
    t.tooLong = value > 0xFFFFFFFFull || (hex && digits > 8) || t.length > kMaxToken;
}

// The token at the current position without consuming it; a ";" ends the line.
Token DescriptionParser::Peek() {
    Token t;
    size_t at = pos;
    while (at < lineEnd && (text[at] == L' ' || text[at] == L'\t')) ++at;
    t.start = at;
    if (at >= lineEnd || text[at] == L';') return t;
    wchar_t c = text[at];
    if (c >= L'0' && c <= L'9') {
        ReadNumber(text, lineEnd, t);
    } else if (IsNameStart(c)) {
        size_t end = at + 1;
        while (end < lineEnd && IsNameChar(text[end])) ++end;
        t.kind = TokenKind::Name;
        t.length = end - at;
        t.tooLong = t.length > kMaxToken;
    } else {
        t.kind = TokenKind::Char;
        t.length = 1;
    }
    return t;
}

// Stores a pointer into the text, not a copy, so the text must outlive the failure record. The
// result is false so that callers can return it directly.
bool DescriptionParser::Fail(DescriptionError error, size_t at) {
    failure->error = error;
    failure->line = text + lineStart;
    failure->lineLength = lineEnd - lineStart;
    failure->position = at - lineStart;
    return false;
}

// While measuring it adds to size and returns null, which callers take as a sign to write nothing.
// While filling it hands out the next padded piece of the block.
void *DescriptionParser::Take(size_t bytes) {
    size_t padded = Padded(bytes);
    if (!block) {
        size += padded;
        return nullptr;
    }
    void *piece = block + used;
    used += padded;
    return piece;
}

const wchar_t *DescriptionParser::TakeName(size_t at, size_t length) {
    // The extra character is the terminator. With two-byte characters "Item" takes 10 bytes,
    // padded to 16.
    auto *name = static_cast<wchar_t *>(Take((length + 1) * sizeof(wchar_t)));
    if (name) memcpy(name, text + at, length * sizeof(wchar_t));  // the block is zeroed
    return name;
}

bool DescriptionParser::Pass(char *fillBlock, CompiledDescription *result,
                             DescriptionFailure *failed) {
    failure = failed;
    out = result;
    block = fillBlock;
    if (block) {
        out->block = block;
        out->methods = reinterpret_cast<METHODDATA *>(block);
        // The method table comes first in the block and the names and parameters after it. count
        // still holds the total from the measure pass here, so this must come before the reset
        // below.
        used = Padded(count * sizeof(METHODDATA));
        out->count = count;
    }
    count = 0;
    pos = 0;
    firstLine = true;
    // The ids must be forgotten between passes, or the second would report each definition as a
    // duplicate of itself.
    ids.clear();
    idNames.clear();
    idNameLengths.clear();
    for (;;) {
        lineStart = pos;
        lineEnd = pos;
        while (!IsLineEnd(text[lineEnd])) ++lineEnd;
        if (!ParseLine()) return false;
        if (text[lineEnd] == 0) break;
        pos = lineEnd + 1;
    }
    // The table can be added only now, when the number of entries is known.
    if (!block) size += Padded(count * sizeof(METHODDATA));
    return true;
}

bool DescriptionParser::ParseLine() {
    if (Peek().kind == TokenKind::End) return true;  // empty or comment only
    bool first = firstLine;
    firstLine = false;
    // Later lines starting with "=" go to ParseDefinition, which rejects them for lack of a name.
    if (first && PeekChar(L'=')) return ParseInterfaceName();
    return ParseDefinition();
}

// "=" name: the interface's own name.
bool DescriptionParser::ParseInterfaceName() {
    Next();
    Token name = Peek();
    if (name.kind != TokenKind::Name || name.tooLong)
        return FailHere(DescriptionError::ExpectingIdentifier);
    Next();
    if (Peek().kind != TokenKind::End) return FailHere(DescriptionError::UnexpectedText);
    const wchar_t *stored = TakeName(name.start, name.length);
    if (block) out->interfaceName = stored;
    return true;
}

// [id ":"] name [suffix] [params] ["As" type] ["=" [value type]]
bool DescriptionParser::ParseDefinition() {
    Definition d;
    if (!ParseId(d)) return false;
    Token name = Peek();
    if (name.kind != TokenKind::Name || name.tooLong)
        return FailHere(DescriptionError::ExpectingIdentifier);
    Next();
    d.name = name.start;
    d.nameLength = name.length;
    if (!ParseResultAndParams(d)) return false;
    if (PeekChar(L'=') && !ParseProperty(d)) return false;
    // Leftover tokens are refused before an id is recorded or anything is taken from the block.
    if (Peek().kind != TokenKind::End) return FailHere(DescriptionError::UnexpectedText);
    // An explicit id wins; otherwise the id follows from the name alone, so it does not depend on
    // the order of the lines.
    if (!d.explicitId) d.id = NameDispatchId(text + d.name, d.nameLength);
    if (!CheckId(d)) return false;
    Emit(d);
    return true;
}

bool DescriptionParser::ParseId(Definition &d) {
    Token number = Peek();
    // The id is optional: without a number nothing is consumed and the line goes on with the name.
    if (number.kind != TokenKind::Number) return true;
    if (number.tooLong) return FailHere(DescriptionError::NumberTooBig);
    Next();
    if (!PeekChar(L':')) return FailHere(DescriptionError::ExpectingColon);
    Next();
    d.explicitId = true;
    // Ids above 0x7FFFFFFF become negative, so 0xFFFFFFFC gives -4, the value of DISPID_NEWENUM.
    d.id = static_cast<DISPID>(static_cast<unsigned long>(number.value));
    return true;
}

// A suffix allows a parenthesised list only; no suffix and no "As" allows a list
// without parentheses (and then no result); a parenthesised list needs a result type.
bool DescriptionParser::ParseResultAndParams(Definition &d) {
    Token t = Peek();
    bool suffix = false;
    if (t.kind == TokenKind::Char) {
        VARTYPE type = SuffixType(text[t.start]);
        // Other characters, such as "(" or "=", are left for the checks that follow.
        if (type != VT_EMPTY) {
            d.result = type;
            suffix = true;
            Next();
        }
    }
    if (PeekChar(L'(')) {
        Next();
        if (!ParseParamList(d, true)) return false;
        if (suffix) return true;
        if (!PeekWord(L"As")) return FailHere(DescriptionError::ExpectingTypeName);
        Next();
        return ParseTypeName(d.result);
    }
    if (suffix) return true;
    // Tested before the bare list, so "As" after the name introduces a result type and cannot be
    // the first parameter of such a list. "Log text$" has one parameter and no result; "Count As
    // Long" has a result and none.
    if (PeekWord(L"As")) {
        Next();
        return ParseTypeName(d.result);
    }
    if (Peek().kind == TokenKind::Name) return ParseParamList(d, false);
    return true;
}

bool DescriptionParser::ParseParamList(Definition &d, bool parenthesised) {
    if (parenthesised && PeekChar(L')')) {
        Next();
        return true;
    }
    // A comma must be followed by another parameter, so "(a%,)" fails in ParseParam.
    for (;;) {
        Param p;
        if (!ParseParam(p)) return false;
        d.params.push_back(p);
        if (PeekChar(L',')) {
            Next();
            continue;
        }
        if (!parenthesised) return true;
        if (PeekChar(L')')) {
            Next();
            return true;
        }
        // At the end of the line the closing parenthesis is missing; before any other token a
        // comma is.
        return FailHere(Peek().kind == TokenKind::End ? DescriptionError::ExpectingParen
                                                      : DescriptionError::ExpectingComma);
    }
}

// ["ByRef"] name type
bool DescriptionParser::ParseParam(Param &p) {
    bool byRef = false;
    // "ByRef x%" passes x by reference, while "ByRef%" is a parameter called ByRef, so the word is
    // taken back when no name follows it.
    if (PeekWord(L"ByRef")) {
        size_t save = pos;
        Next();
        if (Peek().kind == TokenKind::Name) byRef = true;
        else pos = save;  // a parameter named ByRef
    }
    Token name = Peek();
    if (name.kind != TokenKind::Name || name.tooLong)
        return FailHere(DescriptionError::ExpectingIdentifier);
    Next();
    p.name = name.start;
    p.nameLength = name.length;
    if (!ParseType(p.type)) return false;
    // Must precede the next line, since with VT_BYREF added the type would no longer equal
    // VT_BSTR.
    if (byRef && ansi && p.type == VT_BSTR) return FailHere(DescriptionError::AsciiByRefString);
    if (byRef) p.type |= VT_BYREF;
    return true;
}

bool DescriptionParser::ParseType(VARTYPE &type) {
    Token t = Peek();
    if (t.kind == TokenKind::Char && SuffixType(text[t.start]) != VT_EMPTY) {
        type = SuffixType(text[t.start]);
        Next();
        return true;
    }
    if (!PeekWord(L"As")) return FailHere(DescriptionError::ExpectingType);
    Next();
    return ParseTypeName(type);
}

bool DescriptionParser::ParseTypeName(VARTYPE &type) {
    Token t = Peek();
    // VT_EMPTY stands for an unknown name here; it is not in the type table, so no valid name can
    // yield it.
    type = t.kind == TokenKind::Name ? TypeNameType(text + t.start, t.length) : VARTYPE(VT_EMPTY);
    if (type == VT_EMPTY) return FailHere(DescriptionError::ExpectingTypeName);
    Next();
    return true;
}

// "=" [value type]: a property get, and with a value parameter a put of the same type.
bool DescriptionParser::ParseProperty(Definition &d) {
    if (d.result == VT_EMPTY) return FailHere(DescriptionError::UnexpectedText);
    Next();
    d.property = true;
    Token name = Peek();
    // No name after "=" makes a get alone: "Count% =" gives one entry, "Count% = n%" a get and a
    // put, and "Count% = n&" fails because the types differ.
    if (name.kind != TokenKind::Name) return true;
    if (name.tooLong) return FailHere(DescriptionError::ExpectingIdentifier);
    Next();
    d.hasPut = true;
    d.value.name = name.start;
    d.value.nameLength = name.length;
    if (!ParseType(d.value.type)) return false;
    if (d.value.type != d.result) return FailHere(DescriptionError::PutGetTypesDiffer);
    return true;
}

// Runs once per definition, not per entry, because the get and put of a property share one id. Two
// names can clash without explicit ids too: Item and Value both map to DISPID_VALUE.
bool DescriptionParser::CheckId(const Definition &d) {
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != d.id) continue;
        size_t n = idNameLengths[i] < 63 ? idNameLengths[i] : 63;
        // The earlier definition's name goes into extra, and DescriptionFailureText adds it to the
        // message.
        wmemcpy(failure->extra, text + idNames[i], n);
        failure->extra[n] = 0;
        return FailHere(DescriptionError::SameDispatchId);
    }
    ids.push_back(d.id);
    idNames.push_back(d.name);
    idNameLengths.push_back(d.nameLength);
    return true;
}

// The get (or method) entry, then the put entry of a property with a value parameter.
void DescriptionParser::Emit(const Definition &d) {
    // Everything up to the block test runs in both passes, so a new Take here must not depend on
    // whether a block is present.
    const wchar_t *name = TakeName(d.name, d.nameLength);
    UINT n = static_cast<UINT>(d.params.size());
    auto *params = static_cast<PARAMDATA *>(Take(n * sizeof(PARAMDATA)));
    for (UINT i = 0; i < n; ++i) {
        const wchar_t *paramName = TakeName(d.params[i].name, d.params[i].nameLength);
        if (params) params[i] = {const_cast<OLECHAR *>(paramName), d.params[i].type};
    }
    PARAMDATA *putParams = nullptr;
    const wchar_t *valueName = nullptr;
    if (d.hasPut) {
        // The put has its own array of n + 1 parameters: the property's parameters, then the
        // value. The parameter names themselves are shared with the get entry.
        putParams = static_cast<PARAMDATA *>(Take((n + 1) * sizeof(PARAMDATA)));
        valueName = TakeName(d.value.name, d.value.nameLength);
    }
    if (block) {
        METHODDATA &m = out->methods[count];
        // count serves as both the table index and the method index, so entries are numbered in
        // the order of the text.
        m = {const_cast<OLECHAR *>(name), params, d.id, count, CC_STDCALL, n,
             d.property ? kKindGet : kKindMethod, d.result};
        if (d.hasPut) {
            for (UINT i = 0; i < n; ++i) putParams[i] = params[i];
            putParams[n] = {const_cast<OLECHAR *>(valueName), d.value.type};
            // An Object value is assigned by reference, a Variant accepts both kinds of
            // assignment, and other types use a plain put.
            WORD kind = d.value.type == VT_DISPATCH ? kKindPutRef
                        : d.value.type == VT_VARIANT ? WORD(kKindPut | kKindPutRef)
                                                     : kKindPut;
            out->methods[count + 1] = {const_cast<OLECHAR *>(name), putParams, d.id, count + 1,
                                       CC_STDCALL, n + 1, kind, VT_EMPTY};
        }
    }
    // Advances in both passes: measuring needs the total, filling the next free entry.
    count += d.hasPut ? 2 : 1;
}

}  // namespace

const wchar_t *DescriptionErrorMessage(DescriptionError error) {
    return kMessages[static_cast<int>(error)];
}

// On success the caller owns the block and gives it back with FreeDescription. After a failure out
// is empty; if the allocation failed, failure keeps its initial state, as no error was recorded.
bool CompileDescription(const wchar_t *text, bool ansi, CompiledDescription *out,
                        DescriptionFailure *failure) {
    *out = CompiledDescription();
    *failure = DescriptionFailure();
    if (!text) text = L"";
    DescriptionParser parser(text, ansi);
    if (!parser.Pass(nullptr, out, failure)) return false;
    // Zeroed memory supplies the terminators that TakeName does not write. The minimum of 8 bytes
    // gives even an empty description a block.
    char *block = static_cast<char *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                                parser.Size() ? parser.Size() : 8));
    if (!block) return false;
    if (!parser.Pass(block, out, failure)) {  // cannot differ from the measure pass
        HeapFree(GetProcessHeap(), 0, block);
        *out = CompiledDescription();
        return false;
    }
    return true;
}

void FreeDescription(CompiledDescription *description) {
    // One call releases everything, since the tables and names all lie in this block; the reset
    // then drops the pointers into it.
    if (description->block) HeapFree(GetProcessHeap(), 0, description->block);
    *description = CompiledDescription();
}

// Marks the error position within the line: "Add(a%" lacks its parenthesis at position 6 and shows
// as "Add(a%<here>", then the message. The caller frees the returned string.
BSTR DescriptionFailureText(const DescriptionFailure &failure) {
    size_t shown = failure.lineLength < kMaxShownLine ? failure.lineLength : kMaxShownLine;
    // Long lines are cut to kMaxShownLine characters, and an error beyond the cut is marked at its
    // end.
    size_t at = failure.position < shown ? failure.position : shown;
    wchar_t buffer[kMaxShownLine + 400];
    int n = swprintf(buffer, sizeof buffer / sizeof buffer[0], L"%.*ls<here>%.*ls\n\n%ls",
                     static_cast<int>(at), failure.line ? failure.line : L"",
                     static_cast<int>(shown - at), failure.line ? failure.line + at : L"",
                     DescriptionErrorMessage(failure.error));
    if (n < 0) return nullptr;
    if (failure.extra[0])
        swprintf(buffer + n, sizeof buffer / sizeof buffer[0] - n, L" %ls", failure.extra);
    return SysAllocString(buffer);
}

// The fixed identifiers of the standard members, then a hash of the upper-cased name
// rotated within 31 bits; a hash of 0 would collide with the default member.
DISPID NameDispatchId(const wchar_t *name, size_t length) {
    if (SameName(name, length, L"_NEWENUM")) return DISPID_NEWENUM;
    if (SameName(name, length, L"EVALUATE")) return DISPID_EVALUATE;
    if (SameName(name, length, L"ITEM") || SameName(name, length, L"VALUE")) return DISPID_VALUE;
    unsigned long h = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned long c = static_cast<unsigned long>(towupper(name[i]));
        // Rotates left by 5 within 31 bits, keeping the result non-negative. For "AB" h is 65
        // after the first letter, then 2080 xor 66 = 2146; "ab" gives the same through the
        // upper-casing.
        unsigned long rotated = ((h << 5) | (h >> 26)) & 0x7FFFFFFFul;
        h = (c ^ rotated) & 0x7FFFFFFFul;
    }
    return h == 0 ? 0x40000000 : static_cast<DISPID>(h);
}

// VT_EMPTY tells the parser that the character is not a type suffix.
VARTYPE SuffixType(wchar_t suffix) {
    for (const TypeRow &row : kTypes)
        if (row.suffix == suffix) return row.type;
    return VT_EMPTY;
}

VARTYPE TypeNameType(const wchar_t *name, size_t length) {
    for (const TypeRow &row : kTypes)
        if (SameName(name, length, row.name)) return row.type;
    return VT_EMPTY;
}

// Matches plain types alone: one combined with VT_BYREF gives 0, so strip that flag first.
wchar_t TypeSuffix(VARTYPE type) {
    for (const TypeRow &row : kTypes)
        if (row.type == type) return row.suffix;
    return 0;
}

// Returns a static string that must not be freed, or null for a type outside the table.
const wchar_t *TypeName(VARTYPE type) {
    for (const TypeRow &row : kTypes)
        if (row.type == type) return row.name;
    return nullptr;
}

}  // namespace qv
