// The numeric builtins Abs, Sgn, Int, Fix, Atn, Cos, Sin, Tan, Exp, Log, Sqr, Rnd and
// the Randomize instruction, and the colour functions QBColor and RGB.
//
// Abs, Int and Fix answer in their argument's own type (the "/" position keeps it), so
// their rows have a Variant result. The library functions report domain and range
// errors through errno or a result that is not finite; both raise 10060.
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <time.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"

namespace qv::builtins {

namespace {

// The argument as a plain Variant (references followed; objects read through their
// default property).
bool PlainArgument(Value *argument, VARIANT *out) {
    if (!argument) return true;
    argument->GetVariant(out);
    if (ErrorPending()) return false;
    return Resolve(out);
}

constexpr LONGLONG kCurrencyUnit = 10000;

bool AbsInPlace(VARIANT &v) {
    switch (v.vt) {
    case VT_EMPTY: v.vt = VT_I2; v.iVal = 0; return true;
    case VT_BOOL: v.vt = VT_I2; v.iVal = static_cast<short>(v.boolVal ? 1 : 0); return true;
    case VT_UI1: { BYTE b = v.bVal; v.vt = VT_I2; v.iVal = b; return true; }
    case VT_I2:
        if (v.iVal == -32768) return RaiseError(ErrorCode::Overflow), false;
        v.iVal = static_cast<short>(v.iVal < 0 ? -v.iVal : v.iVal);
        return true;
    case VT_I4:
        if (v.lVal == static_cast<long>(INT32_MIN)) return RaiseError(ErrorCode::Overflow), false;
        v.lVal = v.lVal < 0 ? -v.lVal : v.lVal;
        return true;
    case VT_CY:
        if (v.cyVal.int64 == INT64_MIN) return RaiseError(ErrorCode::Overflow), false;
        if (v.cyVal.int64 < 0) v.cyVal.int64 = -v.cyVal.int64;
        return true;
    case VT_R4: v.fltVal = fabsf(v.fltVal); return true;
    case VT_R8: v.dblVal = fabs(v.dblVal); return true;
    case VT_DATE: v.date = fabs(v.date); return CheckDateRange(v.date);
    default: return RaiseError(ErrorCode::TypeMismatch), false;
    }
}

// Currency on its scaled value: Int subtracts 0.9999 from a negative value, then both
// truncate to whole units toward zero.
bool WholeCurrency(LONGLONG *scaled, bool floorIt) {
    if (floorIt && *scaled < 0) {
        if (*scaled < INT64_MIN + (kCurrencyUnit - 1)) return RaiseError(ErrorCode::Overflow), false;
        *scaled -= kCurrencyUnit - 1;
    }
    *scaled = *scaled / kCurrencyUnit * kCurrencyUnit;
    return true;
}

// Fix of a negative value is minus the floor of its magnitude.
double Whole(double d, bool floorIt) { return floorIt || d >= 0 ? floor(d) : -floor(-d); }

bool WholeInPlace(VARIANT &v, bool floorIt) {
    switch (v.vt) {
    case VT_EMPTY: v.vt = VT_I2; v.iVal = 0; return true;
    case VT_BOOL: case VT_UI1: case VT_I2: case VT_I4: return true;
    case VT_CY: return WholeCurrency(&v.cyVal.int64, floorIt);
    case VT_R4: return SingleFromDouble(Whole(v.fltVal, floorIt), &v.fltVal);
    case VT_R8: v.dblVal = Whole(v.dblVal, floorIt); return true;
    case VT_DATE: v.date = Whole(v.date, floorIt); return CheckDateRange(v.date);
    default: return RaiseError(ErrorCode::TypeMismatch), false;
    }
}

}  // namespace

void Abs(Token, Value *const *arguments, Value *result) {
    VariantHolder v;
    if (!PlainArgument(arguments[0], &v.v)) return;
    if (v.v.vt == VT_NULL) return result->StoreNull();
    if (AbsInPlace(v.v)) result->StoreVariant(&v.v);
}

void Sgn(Token, Value *const *arguments, Value *result) {
    VariantHolder v;
    if (!PlainArgument(arguments[0], &v.v)) return;
    switch (v.v.vt) {
    case VT_EMPTY: return result->StoreInteger(0);
    case VT_BOOL: return result->StoreInteger(v.v.boolVal ? -1 : 0);
    case VT_NULL: return RaiseError(ErrorCode::NullValueCannotUsedHere);
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_UI1: {
        VariantHolder zero;
        zero.v.vt = VT_I2;
        HRESULT order = VarCmp(&v.v, &zero.v, kLanguageLocale, 0);
        return result->StoreInteger(order == VARCMP_LT ? -1 : order == VARCMP_GT ? 1 : 0);
    }
    default: return RaiseError(ErrorCode::TypeMismatch);
    }
}

// Int and Fix.
void Whole(Token token, Value *const *arguments, Value *result) {
    VariantHolder v;
    if (!PlainArgument(arguments[0], &v.v)) return;
    if (v.v.vt == VT_NULL) return result->StoreNull();
    if (WholeInPlace(v.v, token == Token::Int)) result->StoreVariant(&v.v);
}

namespace {

using MathFunction = double (*)(double);

// The library's function per token; the rows of MathRoutine's tokens.
struct MathEntry {
    Token token;
    MathFunction function;
};

constexpr MathEntry kMathEntries[] = {
    {Token::Atn, atan}, {Token::Cos, cos}, {Token::Sin, sin}, {Token::Tan, tan},
    {Token::Exp, exp},  {Token::Log, log}, {Token::Sqr, sqrt},
};

}  // namespace

void MathRoutine(Token token, Value *const *arguments, Value *result) {
    double x = arguments[0] ? arguments[0]->GetDouble() : 0.0;
    if (ErrorPending()) return;
    for (const MathEntry &entry : kMathEntries) {
        if (entry.token != token) continue;
        errno = 0;
        double y = entry.function(x);
        if (errno == EDOM || errno == ERANGE || !isfinite(y))
            return RaiseError(ErrorCode::ExpressionHasInvalidFloatingPoint);
        return result->StoreDouble(y);
    }
    RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
}

// One seed per thread, advanced by seed * 214013 + 2531011; the random integer is bits
// 16 to 30 of the new seed.
thread_local uint32_t randomSeed = 1;

int NextRandom() {
    randomSeed = randomSeed * 214013u + 2531011u;
    return static_cast<int>((randomSeed >> 16) & 0x7FFF);
}


void Rnd(Token, Value *const *, Value *result) {
    result->StoreDouble(static_cast<double>(NextRandom()) / 32767.0);
}

void Randomize(Token, Value *const *, Value *) {
    SeedRandom(static_cast<uint32_t>(time(nullptr)));
    NextRandom();
}

// Red in the low byte, green in the next, blue in the third.
constexpr long kQBColors[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC4C4C4,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

void QBColor(Token, Value *const *arguments, Value *result) {
    short index = arguments[0] ? arguments[0]->GetInteger() : 0;
    if (ErrorPending()) return;
    if (index < 0 || index > 15) return RaiseError(ErrorCode::InvalidFunctionArgumentValue);
    result->StoreLong(kQBColors[index]);
}

void RgbColour(Token, Value *const *arguments, Value *result) {
    long colour = 0;
    for (int i = 2; i >= 0; --i) {
        short component = arguments[i] ? arguments[i]->GetInteger() : 0;
        if (ErrorPending()) return;
        if (component < 0 || component > 255)
            return RaiseError(ErrorCode::InvalidFunctionArgumentValue);
        colour = colour * 256 + component;
    }
    result->StoreLong(colour);
}

}  // namespace qv::builtins

namespace qv {

using namespace builtins;

void SeedRandom(uint32_t seed) { randomSeed = seed; }

// The numeric and colour rows; the order is free (the registry keys rows by token).
constexpr BuiltinDescriptor kMathRows[] = {
    {Token::Abs, type_code::Variant, "/", kBuiltinPure, Abs, "The absolute value of a number."},
    {Token::Sgn, type_code::Integer, "/", kBuiltinPure, Sgn, "The sign of a number: -1, 0 or 1."},
    {Token::Int, type_code::Variant, "/", kBuiltinPure, Whole,
     "The greatest whole number not above a number."},
    {Token::Fix, type_code::Variant, "/", kBuiltinPure, Whole,
     "A number with its fraction dropped, towards zero."},
    {Token::Atn, type_code::Double, "#", kBuiltinPure, MathRoutine,
     "The arctangent of a number, in radians."},
    {Token::Cos, type_code::Double, "#", kBuiltinPure, MathRoutine,
     "The cosine of an angle in radians."},
    {Token::Sin, type_code::Double, "#", kBuiltinPure, MathRoutine,
     "The sine of an angle in radians."},
    {Token::Tan, type_code::Double, "#", kBuiltinPure, MathRoutine,
     "The tangent of an angle in radians."},
    {Token::Exp, type_code::Double, "#", kBuiltinPure, MathRoutine, "e raised to a power."},
    {Token::Log, type_code::Double, "#", kBuiltinPure, MathRoutine,
     "The natural logarithm of a number."},
    {Token::Sqr, type_code::Double, "#", kBuiltinPure, MathRoutine, "The square root of a number."},
    // Each call advances the seed: never folded.
    {Token::Rnd, type_code::Double, "#", OptionalArgument(0), Rnd,
     "The next random number, from 0 to 1 (both ends possible); the argument is ignored."},
    {Token::QBColor, type_code::Long, "%", kBuiltinPure, QBColor,
     "The RGB colour value of one of the 16 colour numbers 0 to 15."},
    {Token::RGB, type_code::Long, "%%%", kBuiltinPure, RgbColour,
     "The colour value of red, green and blue parts, each 0 to 255."},
    {},
};
static_assert(BuiltinListValid(kMathRows, false), "math rows are valid");

constexpr BuiltinDescriptor kMathInstructionRows[] = {
    {Token::Randomize, 0, "", 0, Randomize,
     "Seeds the random numbers from the clock."},
    {},
};
static_assert(BuiltinListValid(kMathInstructionRows, true), "math instruction rows are valid");

const BuiltinDescriptor *const kMathFunctions = kMathRows;
const BuiltinDescriptor *const kMathInstructions = kMathInstructionRows;

}  // namespace qv
