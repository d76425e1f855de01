// The builtin descriptor: one row per builtin function or instruction, and the checks
// that keep the rows sound at compile time.
//
// A builtin is not a code object of its own: its row names the token, the result type
// (0 for an instruction), one signature character per argument, the flags (bit 15
// pure, so calls with constant arguments fold at compile time; bit i argument i may be
// omitted), the routine and a one-line description for the reference. The routine
// receives the row's token (one routine may serve several builtins), the argument
// values in signature order (null for an omitted or missing argument) and the result
// value (null for an instruction). It reads with the typed reads of the Value protocol
// and answers through the result's typed stores; errors are raised, never thrown, and
// leave the result at its default. Each family file holds a zero-terminated row list;
// BuiltinListValid runs under static_assert there, so a row with too many arguments,
// an unknown signature character or an optional bit beyond its argument count does not
// compile.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "core/tokens.h"
#include "values/type_code.h"

namespace qv {

class Value;
struct BuiltinRegistration;

constexpr int kMaxBuiltinArguments = 15;
constexpr uint16_t kBuiltinPure = 0x8000;
constexpr uint16_t kBuiltinOptionalMask = 0x7FFF;

// The bit that lets argument i be omitted.
constexpr uint16_t OptionalArgument(int i) { return static_cast<uint16_t>(1u << i); }
// Arguments first to last (inclusive) may be omitted.
constexpr uint16_t OptionalArguments(int first, int last) {
    uint16_t bits = 0;
    for (int i = first; i <= last; ++i) bits |= OptionalArgument(i);
    return bits;
}

using BuiltinRoutine = void (*)(Token token, Value *const *arguments, Value *result);

struct BuiltinDescriptor {
    Token token;              // EndOfLine (0) ends a list
    TypeCode result;          // 0: an instruction
    const char *arguments;    // one signature character per argument
    uint16_t flags;
    BuiltinRoutine routine;   // null: raises 10901 when called
    // One line for the language reference (docs/reference/builtins.md, made by
    // tools/qvdocs); a row without one fails the reference test by the builtin's name.
    const char *description;

    constexpr bool Pure() const { return (flags & kBuiltinPure) != 0; }
    constexpr bool Optional(int i) const { return (flags & OptionalArgument(i)) != 0; }
    constexpr int ArgumentCount() const {
        int n = 0;
        while (arguments && arguments[n]) ++n;
        return n;
    }
};

// The signature characters and the TypeCode each stands for: '/' any numeric type,
// '?' Variant, 'S' string category (String, fixed-length string or Variant, never
// converted), 's' one-dimensional String array, '~' Boolean, and the type characters
// '%' Integer, '&' Long, '!' Single, '#' Double, '@' Currency, '$' String.
#define QV_BUILTIN_ARGUMENT_KINDS(X) \
    X('/', type_code::AnyNumeric) \
    X('?', type_code::Variant) \
    X('S', type_code::String) \
    X('s', WithDimensions(type_code::String, 1)) \
    X('~', type_code::Boolean) \
    X('%', type_code::Integer) \
    X('&', type_code::Long) \
    X('!', type_code::Single) \
    X('#', type_code::Double) \
    X('@', type_code::Currency) \
    X('$', type_code::String)

// The TypeCode of a signature character; 0 for a character that is none.
constexpr TypeCode ArgumentKindType(char c) {
#define X(character, type) \
    if (c == character) return type;
    QV_BUILTIN_ARGUMENT_KINDS(X)
#undef X
    return 0;
}

constexpr bool BuiltinRowValid(const BuiltinDescriptor &row, bool instruction) {
    int count = row.ArgumentCount();
    if (count > kMaxBuiltinArguments) return false;
    for (int i = 0; i < count; ++i)
        if (!ArgumentKindType(row.arguments[i])) return false;
    if ((row.flags & kBuiltinOptionalMask) >> count) return false;
    if (instruction != (row.result == 0)) return false;
    return row.routine != nullptr;
}

// Every row valid and the list ended by a row of token 0.
template <size_t N>
constexpr bool BuiltinListValid(const BuiltinDescriptor (&rows)[N], bool instruction) {
    if (N == 0 || rows[N - 1].token != Token::EndOfLine) return false;
    for (size_t i = 0; i + 1 < N; ++i)
        if (rows[i].token == Token::EndOfLine || !BuiltinRowValid(rows[i], instruction))
            return false;
    return true;
}

// Calls a row's routine: 10901 "Builtin function is null." without a routine, 10900
// "The built-in instruction can't have a result." when an instruction row is given a
// result. arguments holds ArgumentCount entries.
void CallBuiltin(const BuiltinDescriptor &row, Value *const *arguments, Value *result);

// The routine of rows whose builtin is not built: raises 10902 "Builtin
// function/instruction is not implemented.".
void NotImplemented(Token token, Value *const *arguments, Value *result);

}  // namespace qv
