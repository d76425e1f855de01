// The conversion builtins CBool, CByte, CInt, CLng, CSng, CDbl, CCur, CDate, CVDate,
// CStr, CVar and CVErr, and Array, which makes a Variant array of its arguments.
//
// Each takes one Variant. An Error value converts as its code's low 16 bits; numbers with
// a fraction round half up into the integer types (2.5 gives 3, -2.5 gives -2), as
// stores into integer variables do, rather than by the platform's banker's rounding.
#include <math.h>

#include <wchar.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"
#include "core/call_out.h"

namespace qv::builtins {

namespace {

// The argument as a Variant without references; false after an error.
bool ResolvedArgument(Value *argument, VARIANT *out) {
    if (!argument) return true;
    argument->GetVariant(out);
    if (ErrorPending()) return false;
    return Resolve(out);
}

// The low 16 bits of an Error value's code.
long ErrorNumber(const VARIANT &v) { return static_cast<long>(v.scode & 0xFFFF); }

bool IsFraction(VARTYPE vt) { return vt == VT_R4 || vt == VT_R8 || vt == VT_DATE; }

}  // namespace

void CBool(Token, Value *const *arguments, Value *result) {
    VariantHolder v;
    if (!ResolvedArgument(arguments[0], &v.v)) return;
    if (v.v.vt == VT_ERROR) return result->StoreBoolean(ErrorNumber(v.v) ? VARIANT_TRUE : VARIANT_FALSE);
    VARIANT_BOOL b = VariantToBoolean(&v.v);
    if (!ErrorPending()) result->StoreBoolean(b);
}

// CByte, CInt and CLng: the integer read, with half-up rounding of fractions.
void CInteger(Token token, Value *const *arguments, Value *result) {
    VariantHolder v;
    if (!ResolvedArgument(arguments[0], &v.v)) return;
    long n = 0;
    if (v.v.vt == VT_ERROR) {
        n = ErrorNumber(v.v);
    } else if (v.v.vt == VT_BOOL && token == Token::CByte) {
        // The Byte read takes True as 255, where the Long read gives -1.
        n = v.v.boolVal ? 255 : 0;
    } else if (IsFraction(v.v.vt)) {
        double d = VariantToDouble(&v.v);
        if (ErrorPending()) return;
        if (!LongFromDouble(d, &n)) return;
    } else {
        n = VariantToLong(&v.v);
        if (ErrorPending()) return;
    }
    if (token == Token::CByte) {
        BYTE b = 0;
        if (ByteFromLong(n, &b)) result->StoreByte(b);
    } else if (token == Token::CInt) {
        short s = 0;
        if (IntegerFromLong(n, &s)) result->StoreInteger(s);
    } else {
        result->StoreLong(n);
    }
}

// CSng, CDbl, CCur, CDate and CVDate: the read of the result's type.
void CNumber(Token token, Value *const *arguments, Value *result) {
    VariantHolder v;
    if (!ResolvedArgument(arguments[0], &v.v)) return;
    if (v.v.vt == VT_ERROR) {
        long n = ErrorNumber(v.v);
        ClearOut(&v.v);
        v.v.vt = VT_I4;
        v.v.lVal = n;
    }
    switch (token) {
    case Token::CSng: {
        float f = VariantToSingle(&v.v);
        if (!ErrorPending()) result->StoreSingle(f);
        return;
    }
    case Token::CDbl: {
        double d = VariantToDouble(&v.v);
        if (!ErrorPending()) result->StoreDouble(d);
        return;
    }
    case Token::CCur: {
        CY cy = VariantToCurrency(&v.v);
        if (!ErrorPending()) result->StoreCurrency(cy);
        return;
    }
    default: {
        DATE d = VariantToDate(&v.v);
        if (!ErrorPending() && CheckDateRange(d)) result->StoreDate(d);
        return;
    }
    }
}

void CStr(Token, Value *const *arguments, Value *result) {
    VariantHolder v;
    if (!ResolvedArgument(arguments[0], &v.v)) return;
    if (v.v.vt == VT_ERROR) {
        OLECHAR text[16];
        int length = swprintf(text, 16, L"Error %ld", ErrorNumber(v.v));
        return StoreText(result, text, static_cast<UINT>(length));
    }
    BSTR text = VariantToString(&v.v);
    if (ErrorPending()) return SysFreeString(text);
    StoreText(result, text);
}

// Stores a Variant into a Variant result, taking over its contents.
void StoreVariantTaking(Value *result, VARIANT *v) {
    if (VARIANT *slot = result->VariantStorage()) {
        ClearOut(slot);
        *slot = *v;
        VariantInit(v);
        return;
    }
    result->StoreVariant(v);
    ClearOut(v);
}

void CVar(Token, Value *const *arguments, Value *result) {
    VariantHolder v;
    if (!arguments[0]) return;
    arguments[0]->GetVariant(&v.v);
    if (ErrorPending() || !Dereference(&v.v)) return;
    StoreVariantTaking(result, &v.v);
}

constexpr SCODE kErrorValueBase = static_cast<SCODE>(0x80040000);

void CVErr(Token, Value *const *arguments, Value *result) {
    VariantHolder v;
    if (!ResolvedArgument(arguments[0], &v.v)) return;
    if (v.v.vt == VT_ERROR) return result->StoreError(v.v.scode);
    VariantHolder number;
    if (!NumericValue(&v.v, &number.v)) return;
    long n = VariantToLong(&number.v);
    if (ErrorPending()) return;
    if (n < 0 || n > 65535) return RaiseError(ErrorCode::Overflow);
    result->StoreError(kErrorValueBase + n);
}

// Array(a, b, ...): 0 To n - 1 for the position n - 1 of the last argument given;
// omitted positions stay Empty, references are stored as the values they refer to.
void Array(Token, Value *const *arguments, Value *result) {
    ULONG count = 0;
    for (ULONG i = 0; i < static_cast<ULONG>(kMaxBuiltinArguments); ++i)
        if (arguments[i]) count = i + 1;
    SAFEARRAY *array = SafeArrayCreateVector(VT_VARIANT, 0, count);
    if (!array) return RaiseError(ErrorCode::AllocateMemoryMacro);
    VARIANT *elements = static_cast<VARIANT *>(array->pvData);
    for (ULONG i = 0; i < count && !ErrorPending(); ++i)
        if (arguments[i]) {
            arguments[i]->GetVariant(&elements[i]);
            if (!ErrorPending()) Dereference(&elements[i]);
        }
    VariantHolder v;
    v.v.vt = VT_ARRAY | VT_VARIANT;
    v.v.parray = array;
    if (!ErrorPending()) StoreVariantTaking(result, &v.v);
}

}  // namespace qv::builtins

namespace qv {

using namespace builtins;

// The conversion rows; the order is free (the registry keys rows by token).
constexpr BuiltinDescriptor kConversionRows[] = {
    {Token::CBool, type_code::Boolean, "?", kBuiltinPure, CBool, "A value converted to Boolean."},
    {Token::CByte, type_code::Byte, "?", kBuiltinPure, CInteger, "A value converted to Byte."},
    {Token::CInt, type_code::Integer, "?", kBuiltinPure, CInteger,
     "A value converted to Integer, halves rounded up."},
    {Token::CLng, type_code::Long, "?", kBuiltinPure, CInteger,
     "A value converted to Long."},
    {Token::CSng, type_code::Single, "?", kBuiltinPure, CNumber, "A value converted to Single."},
    {Token::CDbl, type_code::Double, "?", kBuiltinPure, CNumber, "A value converted to Double."},
    {Token::CCur, type_code::Currency, "?", kBuiltinPure, CNumber,
     "A value converted to Currency."},
    {Token::CDate, type_code::Date, "?", kBuiltinPure, CNumber, "A value converted to Date."},
    {Token::CVDate, type_code::Date, "?", kBuiltinPure, CNumber,
     "A value converted to Date, as CDate does."},
    {Token::CStr, type_code::String, "?", kBuiltinPure, CStr, "A value converted to String."},
    {Token::CVar, type_code::Variant, "?", kBuiltinPure, CVar, "A value converted to Variant."},
    {Token::CVErr, type_code::Variant, "?", kBuiltinPure, CVErr,
     "A Variant of the Error subtype holding a number."},
    {Token::Array, type_code::Variant, "???????????????", kBuiltinPure | OptionalArguments(0, 14),
     Array,
     "A Variant holding an array of the arguments."},
    {},
};
static_assert(BuiltinListValid(kConversionRows, false), "conversion rows are valid");

const BuiltinDescriptor *const kConversionFunctions = kConversionRows;

}  // namespace qv
