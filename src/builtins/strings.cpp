// The string builtins: Asc, Chr, Hex, Oct, InStr, LCase, UCase, Left, Right, Mid, Len,
// LTrim, RTrim, Trim, Space, String, Str, Val, Environ and Command.
//
// Texts are sequences of 16-bit code units, positions 1-based, comparisons binary.
// A function whose result is a Variant answers Null for a Null text argument; written
// with `$` its result is a String, whose store refuses Null (10075).
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"
#include "core/engine_context.h"
#include "engine/run_record.h"
#include "values/user_type.h"

namespace qv::builtins {

namespace {

// The text of a Variant result, or Null when the argument holds Null. False when the
// routine is done (Null stored or an error raised).
bool TakeText(Value *argument, Value *result, BSTR *text) {
    if (IsNullArgument(argument)) {
        result->StoreNull();
        return false;
    }
    *text = ArgumentText(argument);
    return !ErrorPending() && *text;
}

}  // namespace

void Asc(Token, Value *const *arguments, Value *result) {
    TextHolder text(ArgumentText(arguments[0]));
    if (ErrorPending()) return;
    result->StoreInteger(text.Length() ? static_cast<short>(text.Get()[0]) : 0);
}

void Chr(Token, Value *const *arguments, Value *result) {
    OLECHAR c = static_cast<OLECHAR>(arguments[0] ? arguments[0]->GetInteger() : 0);
    if (ErrorPending()) return;
    StoreText(result, &c, 1);
}

namespace {

// The Long as an unsigned 32-bit number in base 16 or 8, without leading zeros.
void StoreInBase(Value *result, unsigned long n, unsigned base) {
    OLECHAR digits[16];
    int at = 16;
    do {
        digits[--at] = L"0123456789ABCDEF"[n % base];
        n /= base;
    } while (n);
    StoreText(result, digits + at, static_cast<UINT>(16 - at));
}

}  // namespace

void Hex(Token, Value *const *arguments, Value *result) {
    long n = arguments[0] ? arguments[0]->GetLong() : 0;
    if (!ErrorPending()) StoreInBase(result, static_cast<unsigned long>(n), 16);
}

void Oct(Token, Value *const *arguments, Value *result) {
    long n = arguments[0] ? arguments[0]->GetLong() : 0;
    if (!ErrorPending()) StoreInBase(result, static_cast<unsigned long>(n), 8);
}

// The position (1-based) of pattern in text at or after start; 0 when none.
long FindText(const OLECHAR *text, long textLength, const OLECHAR *pattern, long patternLength,
              long start) {
    if (start < 1) start = 1;
    if (start > textLength + 1 || (start > textLength && patternLength)) return 0;
    for (long at = start - 1; at + patternLength <= textLength; ++at)
        if (wmemcmp(text + at, pattern, static_cast<size_t>(patternLength)) == 0) return at + 1;
    return 0;
}

// InStr([start,] text, pattern): with two arguments the text came to position 0. A
// start that is an omitted Optional argument passed on reaches here as null and counts
// as 1.
void InStr(Token, Value *const *arguments, Value *result) {
    bool withStart = arguments[2] != nullptr;
    Value *textArgument = withStart ? arguments[1] : arguments[0];
    Value *patternArgument = withStart ? arguments[2] : arguments[1];
    if (IsNullArgument(textArgument) || IsNullArgument(patternArgument))
        return result->StoreNull();
    long start = withStart && arguments[0] ? arguments[0]->GetLong() : 1;
    if (ErrorPending()) return;
    TextHolder text(ArgumentText(textArgument));
    TextHolder pattern(ArgumentText(patternArgument));
    if (ErrorPending() || !text.Get() || !pattern.Get()) return;
    result->StoreLong(FindText(text.Get(), static_cast<long>(text.Length()), pattern.Get(),
                               static_cast<long>(pattern.Length()), start));
}

// The text through an ANSI code page, changed by the run-time library's case rules for
// the current locale, and back. The trail byte of a double-byte character is left
// alone: it may have the value of an ASCII letter without being one.
BSTR ChangeTextCase(BSTR text, bool upper, UINT codePage) {
    UINT length = SysStringLen(text);
    if (!length) return SysAllocStringLen(nullptr, 0);
    int bytes = WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr, 0,
                                    nullptr, nullptr);
    char *ansi = static_cast<char *>(malloc(static_cast<size_t>(bytes) + 1));
    if (!ansi) return nullptr;
    WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), ansi, bytes, nullptr,
                        nullptr);
    ansi[bytes] = 0;
    for (int i = 0; i < bytes; ++i) {
        unsigned char c = static_cast<unsigned char>(ansi[i]);
        if (IsDBCSLeadByteEx(codePage, c)) {
            ++i;
            continue;
        }
        ansi[i] = static_cast<char>(upper ? toupper(c) : tolower(c));
    }
    int units = MultiByteToWideChar(codePage, 0, ansi, bytes, nullptr, 0);
    BSTR changed = SysAllocStringLen(nullptr, static_cast<UINT>(units));
    if (changed) MultiByteToWideChar(codePage, 0, ansi, bytes, changed, units);
    free(ansi);
    return changed;
}

void LCase(Token token, Value *const *arguments, Value *result) {
    BSTR raw = nullptr;
    if (!TakeText(arguments[0], result, &raw)) return;
    TextHolder text(raw);
    StoreText(result, ChangeTextCase(text.Get(), token == Token::UCase, CP_ACP));
}

void Left(Token token, Value *const *arguments, Value *result) {
    BSTR raw = nullptr;
    if (!TakeText(arguments[0], result, &raw)) return;
    TextHolder text(raw);
    long n = arguments[1] ? arguments[1]->GetLong() : 0;
    if (ErrorPending()) return;
    long length = static_cast<long>(text.Length());
    // A negative count takes nothing.
    if (n < 0) n = 0;
    if (n > length) n = length;
    const OLECHAR *from = token == Token::Right ? text.Get() + (length - n) : text.Get();
    StoreText(result, from, static_cast<UINT>(n));
}

void Mid(Token, Value *const *arguments, Value *result) {
    if (IsNullArgument(arguments[0])) return result->StoreNull();
    long start = arguments[1] ? arguments[1]->GetLong() : 0;
    long count = arguments[2] ? arguments[2]->GetLong() : 0;
    if (ErrorPending()) return;
    if (start < 1) return RaiseError(ErrorCode::StringIndexMustGreaterThan);
    TextHolder text(ArgumentText(arguments[0]));
    if (ErrorPending() || !text.Get()) return;
    long length = static_cast<long>(text.Length());
    if (start > length) return StoreText(result, L"", 0);
    long rest = length - (start - 1);
    if (!arguments[2] || count > rest) count = rest;
    if (count < 0) count = 0;
    StoreText(result, text.Get() + (start - 1), static_cast<UINT>(count));
}

// The size Len counts for a user-defined type: every element's storage size, without
// alignment padding; fixed-length strings count their characters.
long UserTypeLength(const UserTypeLayout &layout) {
    long total = 0;
    for (int i = 0; i < layout.elementCount; ++i) {
        const UserTypeElement &element = layout.elements[i];
        long size = 0;
        if (element.userType) size = UserTypeLength(*element.userType);
        else if (IsFixedStringType(element.type)) size = FixedStringLength(element.type);
        else size = StorageSize(element.type);
        total += size * element.ElementCount();
    }
    return total;
}

void Len(Token, Value *const *arguments, Value *result) {
    Value *argument = arguments[0];
    if (!argument) return result->StoreLong(0);
    if (argument->KindFlags() & kKindUserType) {
        const UserTypeLayout *layout = argument->UserType();
        return result->StoreLong(layout ? UserTypeLength(*layout) : argument->ByteSize());
    }
    if (argument->IsNull()) return result->StoreNull();
    TextHolder text(ArgumentText(argument));
    if (!ErrorPending()) result->StoreLong(static_cast<long>(text.Length()));
}

void Trim(Token token, Value *const *arguments, Value *result) {
    BSTR raw = nullptr;
    if (!TakeText(arguments[0], result, &raw)) return;
    TextHolder text(raw);
    UINT first = 0, end = text.Length();
    if (token != Token::RTrim)
        while (first < end && text.Get()[first] == L' ') ++first;
    if (token != Token::LTrim)
        while (end > first && text.Get()[end - 1] == L' ') --end;
    StoreText(result, text.Get() + first, end - first);
}

namespace {

void StoreRepeated(Value *result, long n, OLECHAR c) {
    if (n < 0) n = 0;
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (!text) return RaiseError(ErrorCode::AllocateMemoryMacro);
    for (long i = 0; i < n; ++i) text[i] = c;
    result->StoreString(text);
}

}  // namespace

void Space(Token, Value *const *arguments, Value *result) {
    long n = arguments[0] ? arguments[0]->GetLong() : 0;
    if (!ErrorPending()) StoreRepeated(result, n, L' ');
}

// String(n, character): a text gives its first code unit, a number is a code.
void StringOf(Token, Value *const *arguments, Value *result) {
    long n = arguments[0] ? arguments[0]->GetLong() : 0;
    if (ErrorPending()) return;
    Value *character = arguments[1];
    if (IsNullArgument(character)) return result->StoreNull();
    OLECHAR c = 0;
    if (character && character->VarType() == VT_BSTR) {
        TextHolder text(character->GetString(false));
        if (text.Length()) c = text.Get()[0];
    } else if (character) {
        c = static_cast<OLECHAR>(character->GetLong());
    }
    if (!ErrorPending()) StoreRepeated(result, n, c);
}

void Str(Token, Value *const *arguments, Value *result) {
    Value *argument = arguments[0];
    TextHolder text(ArgumentText(argument));
    if (ErrorPending() || !text.Get()) return;
    const OLECHAR *t = text.Get();
    UINT length = text.Length();
    // " 0.5" reads " .5": the zero before the point goes.
    if (length >= 2 && t[0] == L'0' && t[1] == L'.') {
        ++t;
        --length;
    }
    bool blank = argument && argument->IsNumeric() && !(length && t[0] == L'-');
    BSTR out = SysAllocStringLen(nullptr, length + (blank ? 1 : 0));
    if (!out) return RaiseError(ErrorCode::AllocateMemoryMacro);
    if (blank) out[0] = L' ';
    wmemcpy(out + (blank ? 1 : 0), t, length);
    result->StoreString(out);
}

namespace {

constexpr int kValCapacity = 30;

bool IsValBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Collects the characters of set from text at *at into out, skipping white space,
// until another character comes or out holds kValCapacity characters; answers how
// many digits of set were taken.
int CollectDigits(const char *text, size_t *at, const char *set, char *out, int *used) {
    int digits = 0;
    for (char c; (c = text[*at]) != 0 && *used < kValCapacity; ++*at) {
        if (IsValBlank(c)) continue;
        if (!strchr(set, c)) break;
        out[(*used)++] = c;
        ++digits;
    }
    return digits;
}

// The number part of text as Val reads it; *used 0 when no digit was collected.
void ScanVal(const char *text, char *out, int *used) {
    size_t at = 0;
    while (IsValBlank(text[at])) ++at;
    *used = 0;
    if (text[at] == '&') {
        out[(*used)++] = text[at++];
        while (IsValBlank(text[at])) ++at;
        char letter = text[at];
        const char *set = letter == 'H' || letter == 'h'   ? "0123456789ABCDEFabcdef"
                          : letter == 'O' || letter == 'o' ? "01234567"
                                                           : nullptr;
        if (!set) return void(*used = 0);
        out[(*used)++] = letter;
        ++at;
        if (!CollectDigits(text, &at, set, out, used)) *used = 0;
        return;
    }
    if (!text[at] || !strchr("+-0123456789.", text[at])) return;
    if (text[at] == '+' || text[at] == '-') out[(*used)++] = text[at++];
    int digits = 0;
    bool point = false;
    for (char c; (c = text[at]) != 0 && *used < kValCapacity; ++at) {
        if (IsValBlank(c)) continue;
        if (c == '.' && !point) point = true;
        else if (c < '0' || c > '9') break;
        else ++digits;
        out[(*used)++] = c;
    }
    if (!digits) return void(*used = 0);
    if (!text[at] || !strchr("dDeE", text[at]) || *used >= kValCapacity) return;
    int mantissa = *used;
    // The platform conversion knows only E as the exponent letter: D stands for it.
    char letter = text[at++];
    out[(*used)++] = letter == 'd' || letter == 'D' ? 'E' : letter;
    while (IsValBlank(text[at])) ++at;
    if ((text[at] == '+' || text[at] == '-') && *used < kValCapacity) out[(*used)++] = text[at++];
    if (!CollectDigits(text, &at, "0123456789", out, used)) *used = mantissa;
}

}  // namespace

void Val(Token, Value *const *arguments, Value *result) {
    TextHolder text(ArgumentText(arguments[0]));
    if (ErrorPending() || !text.Get()) return;
    int bytes = WideCharToMultiByte(CP_ACP, 0, text.Get(), static_cast<int>(text.Length()),
                                    nullptr, 0, nullptr, nullptr);
    char *ansi = static_cast<char *>(malloc(static_cast<size_t>(bytes) + 1));
    if (!ansi) return RaiseError(ErrorCode::AllocateMemoryMacro);
    WideCharToMultiByte(CP_ACP, 0, text.Get(), static_cast<int>(text.Length()), ansi, bytes,
                        nullptr, nullptr);
    ansi[bytes] = 0;
    char number[kValCapacity + 1];
    int used = 0;
    ScanVal(ansi, number, &used);
    free(ansi);
    if (!used) return result->StoreDouble(0.0);
    OLECHAR wide[kValCapacity + 1];
    for (int i = 0; i < used; ++i) wide[i] = static_cast<unsigned char>(number[i]);
    VariantHolder source, value;
    source.v.vt = VT_BSTR;
    source.v.bstrVal = SysAllocStringLen(wide, static_cast<UINT>(used));
    if (!source.v.bstrVal) return RaiseError(ErrorCode::AllocateMemoryMacro);
    if (!NumericValue(&source.v, &value.v)) return;
    result->StoreDouble(VariantToDouble(&value.v));
}

namespace {

// The process environment through the system rather than the run-time library's copy
// of it, so that variables the host sets after the library loaded are seen too.
BSTR EnvironmentVariable(BSTR name) {
    if (!SysStringLen(name)) return SysAllocStringLen(nullptr, 0);
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    // The value may grow between the calls: ask again with the size now needed.
    while (size) {
        BSTR value = SysAllocStringLen(nullptr, size - 1);
        if (!value) return nullptr;
        DWORD length = GetEnvironmentVariableW(name, value, size);
        if (length < size) {
            if (length == size - 1) return value;
            BSTR exact = SysAllocStringLen(value, length);
            SysFreeString(value);
            return exact;
        }
        SysFreeString(value);
        size = length;
    }
    return SysAllocStringLen(nullptr, 0);
}

// The n-th name=value entry; the entries of the hidden per-drive directories (their
// names start with "=") are not counted, as the run-time library's view leaves them out.
BSTR EnvironmentEntry(long n) {
    LPWCH block = GetEnvironmentStringsW();
    if (!block) return SysAllocStringLen(nullptr, 0);
    BSTR entry = nullptr;
    bool found = false;
    long i = 0;
    for (const WCHAR *at = block; *at && !found; at += wcslen(at) + 1) {
        if (*at == L'=' || ++i != n) continue;
        entry = SysAllocString(at);   // null when memory is short: 10011
        found = true;
    }
    FreeEnvironmentStringsW(block);
    return found ? entry : SysAllocStringLen(nullptr, 0);
}

}  // namespace

void Environ(Token, Value *const *arguments, Value *result) {
    Value *argument = arguments[0];
    if (argument && argument->VarType() == VT_BSTR) {
        TextHolder name(argument->GetString(false));
        if (!ErrorPending()) StoreText(result, EnvironmentVariable(name.Get()));
        return;
    }
    long n = argument ? argument->GetLong() : 0;
    if (ErrorPending()) return;
    if (n <= 0) return RaiseError(ErrorCode::InvalidFunctionArgumentValue);
    StoreText(result, EnvironmentEntry(n));
}

void Command(Token, Value *const *, Value *result) {
    EngineContext *context = CurrentContext();
    BSTR text = context && context->currentRun ? context->currentRun->commandText : nullptr;
    StoreText(result, text, SysStringLen(text));
}

}  // namespace qv::builtins

namespace qv {

using namespace builtins;

// The string rows; the order is free (the registry keys rows by token).
constexpr BuiltinDescriptor kStringRows[] = {
    {Token::Asc, type_code::Integer, "$", kBuiltinPure, Asc,
     "The character code of the first character of a string."},
    {Token::Chr, type_code::String, "%", kBuiltinPure, Chr,
     "The one-character string of a character code."},
    {Token::Hex, type_code::String, "&", kBuiltinPure, Hex,
     "A whole number written in hexadecimal digits."},
    {Token::Oct, type_code::String, "&", kBuiltinPure, Oct,
     "A whole number written in octal digits."},
    {Token::InStr, type_code::Variant, "?SS", kBuiltinPure | OptionalArgument(2), InStr,
     "Where one string first occurs in another, searching from an optional start; 0 when it does not."},
    {Token::LCase, type_code::Variant, "S", kBuiltinPure, LCase, "A string in lower case."},
    {Token::UCase, type_code::Variant, "S", kBuiltinPure, LCase, "A string in upper case."},
    {Token::Left, type_code::Variant, "S&", kBuiltinPure, Left,
     "The first n characters of a string."},
    {Token::Right, type_code::Variant, "S&", kBuiltinPure, Left,
     "The last n characters of a string."},
    {Token::Mid, type_code::Variant, "S&&", kBuiltinPure | OptionalArgument(2), Mid,
     "Part of a string: from a start position, the rest or a given number of characters."},
    {Token::Len, type_code::Variant, "S", kBuiltinPure, Len,
     "The number of characters of a string."},
    {Token::LTrim, type_code::Variant, "S", kBuiltinPure, Trim,
     "A string without its leading blanks."},
    {Token::RTrim, type_code::Variant, "S", kBuiltinPure, Trim,
     "A string without its trailing blanks."},
    {Token::Trim, type_code::Variant, "S", kBuiltinPure, Trim,
     "A string without its leading and trailing blanks."},
    {Token::Space, type_code::String, "&", kBuiltinPure, Space, "A string of n blanks."},
    {Token::String, type_code::Variant, "&?", kBuiltinPure, StringOf,
     "A string of n copies of one character, given by its code or as a string's first character."},
    {Token::Str, type_code::String, "/", kBuiltinPure, Str,
     "The text of a number, with a leading blank when it is not negative."},
    {Token::Val, type_code::Double, "$", kBuiltinPure, Val,
     "The number a string starts with; 0 when it starts with none."},
    // The environment and the command text belong to the run, not to the compile.
    {Token::Environ, type_code::String, "?", 0, Environ,
     "An environment variable: its value by name, or NAME=value by position."},
    {Token::Command, type_code::String, "", 0, Command,
     "The command text the host started the macro with."},
    {},
};
static_assert(BuiltinListValid(kStringRows, false), "string rows are valid");

const BuiltinDescriptor *const kStringFunctions = kStringRows;

}  // namespace qv
