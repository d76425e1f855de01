// Number helpers of the operator routines and the unary operators on numbers.
#include "values/operators_numbers.h"

#include <fenv.h>
#include <math.h>

#include "values/float_status.h"

namespace qv {

namespace {

constexpr double kDateMin = -657434.0;  // 1 January 100
// The upper bound is exclusive because the time of day is the fraction of a date: 2958465.75 is
// still 6 p.m. on the last day, while 2958466.0 is out.
constexpr double kDateEnd = 2958466.0;  // the day after 31 December 9999

// Only an overflow keeps its identity; each other failure of a platform conversion is reported as
// TypeMismatch.
OperatorStatus FromHresult(HRESULT hr) {
    if (SUCCEEDED(hr)) return OperatorStatus::Ok;
    return hr == DISP_E_OVERFLOW ? OperatorStatus::Overflow : OperatorStatus::TypeMismatch;
}

double DoubleOf(const VARIANT &v) {
    switch (V_VT(&v)) {
    case VT_R4: return V_R4(&v);
    case VT_R8: return V_R8(&v);
    case VT_DATE: return V_DATE(&v);
    case VT_CY: {
        // Preset so that a failed conversion reads as 0, since the HRESULT is not looked at.
        double d = 0;
        VarR8FromCy(V_CY(&v), &d);
        return d;
    }
    // IntegerOf answers 0 for a type it does not know, so callers check for a numeric type
    // beforehand.
    default: return static_cast<double>(IntegerOf(v));
    }
}

// Currency does not go through the floor of ToInteger: rounding and range test are the platform's.
// A target other than Integer or Long is taken as Byte, so only those three may be passed.
OperatorStatus CurrencyToInteger(const VARIANT &in, VARTYPE to, VARIANT *out) {
    HRESULT hr = to == VT_I2    ? VarI2FromCy(V_CY(&in), &V_I2(out))
                 : to == VT_I4  ? VarI4FromCy(V_CY(&in), &V_I4(out))
                                : VarUI1FromCy(V_CY(&in), &V_UI1(out));
    V_VT(out) = to;
    OperatorStatus status = FromHresult(hr);
    return status == OperatorStatus::Ok ? status : ZeroResult(to, out, status);
}

// Doubles become integers by adding 0.5 and taking the floor, then testing the range.
OperatorStatus ToInteger(const VARIANT &in, VARTYPE to, VARIANT *out) {
    VARTYPE from = V_VT(&in);
    if (from == VT_CY) return CurrencyToInteger(in, to, out);
    // Integer sources have no fraction and need only the range test. True to Byte is -1 and
    // therefore overflows.
    if (from != VT_R4 && from != VT_R8 && from != VT_DATE) return IntegerResult(to, IntegerOf(in), out);
    double value = DoubleOf(in);
    if (isnan(value)) return ZeroResult(to, out, OperatorStatus::Invalid);
    // Halves go up, not away from zero: 2.5 gives floor(3.0) = 3, and -2.5 gives floor(-2.0) = -2.
    double rounded = floor(value + 0.5);
    // Casting a double beyond the int64_t range is undefined, so the Long range is tested before
    // the cast; infinities stop here too. Narrower types are tested by IntegerResult: 40000.0 to
    // Integer passes here and overflows there.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return ZeroResult(to, out, OperatorStatus::Overflow);
    return IntegerResult(to, static_cast<int64_t>(rounded), out);
}

OperatorStatus ToSingle(const VARIANT &in, VARIANT *out) {
    VARTYPE from = V_VT(&in);
    V_VT(out) = VT_R4;
    if (from == VT_CY) return FromHresult(VarR4FromCy(V_CY(&in), &V_R4(out)));
    if (from != VT_R8 && from != VT_DATE) {
        // A Single has 24 significant bits, so a large Long loses its low bits without an error:
        // 16777217 becomes 16777216.
        V_R4(out) = static_cast<float>(IntegerOf(in));
        return OperatorStatus::Ok;
    }
    // The flags accumulate, so they are cleared to make FloatStatus speak of this narrowing alone.
    // The volatile variable forces the conversion to happen before the flags are read; 1e300, for
    // example, sets the overflow flag and yields 0 with Overflow.
    ClearFloatStatus();
    volatile float value = static_cast<float>(DoubleOf(in));
    OperatorStatus status = FloatStatus();
    V_R4(out) = status == OperatorStatus::Ok ? value : 0.0f;
    return status;
}

OperatorStatus ToCurrency(const VARIANT &in, VARIANT *out) {
    VARTYPE from = V_VT(&in);
    V_VT(out) = VT_CY;
    if (from == VT_R4 || from == VT_R8 || from == VT_DATE) {
        OperatorStatus status = FromHresult(VarCyFromR8(DoubleOf(in), &V_CY(out)));
        return status == OperatorStatus::Ok ? status : ZeroResult(VT_CY, out, status);
    }
    // Currency is a 64-bit integer scaled by 10000, so 3 is stored as 30000. No range test is
    // needed: even the largest Long times 10000 is far below the 64-bit limit.
    V_CY(out).int64 = IntegerOf(in) * 10000;
    return OperatorStatus::Ok;
}

// Negation in the operand's type; Variant negation widens as Variant arithmetic does.
OperatorStatus Negate(const VARIANT &operand, VARIANT *result, bool widen) {
    VARTYPE type = V_VT(&operand);
    switch (type) {
    case VT_R4:
        V_VT(result) = VT_R4;
        V_R4(result) = -V_R4(&operand);
        return OperatorStatus::Ok;
    case VT_R8:
        V_VT(result) = VT_R8;
        V_R8(result) = -V_R8(&operand);
        return OperatorStatus::Ok;
    // The range of dates is not symmetric about zero, so the result is tested again: 700000 is a
    // valid date, but -700000 lies below kDateMin and overflows.
    case VT_DATE: return DateResult(-V_DATE(&operand), result);
    case VT_CY:
        // The smallest 64-bit value has no positive counterpart, so negating it would overflow.
        if (V_CY(&operand).int64 == INT64_MIN) return ZeroResult(VT_CY, result, OperatorStatus::Overflow);
        V_VT(result) = VT_CY;
        V_CY(result).int64 = -V_CY(&operand).int64;
        return OperatorStatus::Ok;
    default: break;
    }
    // -True is 1: negation of a Boolean is integer arithmetic, like + and - on Booleans.
    if (type == VT_BOOL) type = VT_I2;
    // Done in 64 bits, so that even the smallest Long can be negated before the range of the type
    // is tested.
    int64_t value = -IntegerOf(operand);
    OperatorStatus status = IntegerResult(type, value, result);
    // Each pass retries the same value one type wider. Byte 5 gives -5, which fits Integer;
    // Integer -32768 gives 32768, which fits Long; the smallest Long ends as Double 2147483648.
    // Without widen the first Overflow stands, with a zero result.
    while (status == OperatorStatus::Overflow && widen && type != VT_R8) {
        type = type == VT_UI1 ? VT_I2 : type == VT_I2 ? VT_I4 : VT_R8;
        if (type == VT_R8) {
            V_VT(result) = VT_R8;
            V_R8(result) = static_cast<double>(value);
            return OperatorStatus::Ok;
        }
        status = IntegerResult(type, value, result);
    }
    return status;
}

// Not: the bitwise complement; Byte, Boolean, Integer and Long keep their type, the
// others are done as Long.
OperatorStatus Complement(const VARIANT &operand, VARIANT *result) {
    VARTYPE type = V_VT(&operand);
    // Working on a copy lets result be the operand itself, as LogicalWithNull passes it.
    VARIANT value = operand;
    if (type != VT_BOOL && type != VT_UI1 && type != VT_I2 && type != VT_I4) {
        type = VT_I4;
        OperatorStatus status = ConvertNumber(operand, VT_I4, &value);
        if (status != OperatorStatus::Ok) return ZeroResult(VT_I4, result, status);
    }
    // The complement is taken in 64 bits and must be cut to the type's width first, or a Byte
    // would always overflow: ~5 is -6, which WrapBits turns into 250. A Double 2.5 was rounded to
    // 3 above and gives Long -4.
    return IntegerResult(type, WrapBits(type, ~IntegerOf(value)), result);
}

}  // namespace

bool IsNumericType(VARTYPE type) {
    switch (type) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BOOL:
    case VT_UI1:
        return true;
    default: return false;
    }
}

int64_t IntegerOf(const VARIANT &v) {
    switch (V_VT(&v)) {
    case VT_I2: return V_I2(&v);
    case VT_I4: return V_I4(&v);
    case VT_UI1: return V_UI1(&v);
    // Whatever nonzero bits a Boolean holds, it counts as -1.
    case VT_BOOL: return V_BOOL(&v) ? -1 : 0;
    // Single, Double, Date and Currency also land here and read as 0; they have to go through
    // FloatOf or ConvertNumber.
    default: return 0;
    }
}

double FloatOf(const VARIANT &v) { return DoubleOf(v); }

OperatorStatus ZeroResult(VARTYPE type, VARIANT *result, OperatorStatus status) {
    V_VT(result) = type;
    // The members of a Variant share storage, so clearing the eight bytes of the Currency member
    // zeroes each numeric type at once. Earlier contents are overwritten, not released, so result
    // must not own a string or object.
    V_CY(result).int64 = 0;
    return status;
}

OperatorStatus IntegerResult(VARTYPE type, int64_t value, VARIANT *result) {
    switch (type) {
    case VT_UI1:
        if (value < 0 || value > 255) break;
        V_VT(result) = VT_UI1;
        V_UI1(result) = static_cast<BYTE>(value);
        return OperatorStatus::Ok;
    // Boolean shares the 16-bit storage and range of Integer; the value is stored as given, not
    // normalised to -1 or 0.
    case VT_I2:
    case VT_BOOL:
        if (value < -32768 || value > 32767) break;
        V_VT(result) = type;
        V_I2(result) = static_cast<SHORT>(value);
        return OperatorStatus::Ok;
    case VT_I4:
        if (value < INT32_MIN || value > INT32_MAX) break;
        V_VT(result) = VT_I4;
        V_I4(result) = static_cast<LONG>(value);
        return OperatorStatus::Ok;
    // An unsupported type is a TypeMismatch, whereas a value out of range breaks out of the switch
    // to the Overflow below.
    default: return ZeroResult(type, result, OperatorStatus::TypeMismatch);
    }
    return ZeroResult(type, result, OperatorStatus::Overflow);
}

OperatorStatus DateResult(double value, VARIANT *result) {
    V_VT(result) = VT_DATE;
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
    // well.
    if (!(value >= kDateMin && value < kDateEnd)) {
        V_DATE(result) = 0;
        return OperatorStatus::Overflow;
    }
    V_DATE(result) = value;
    return OperatorStatus::Ok;
}

// High bits are dropped and the sign follows the new top bit, except for Byte: 40000 as Integer
// becomes -25536. Types other than Byte and Long are cut to 16 bits.
int64_t WrapBits(VARTYPE type, int64_t value) {
    if (type == VT_UI1) return value & 0xFF;
    if (type == VT_I4) return static_cast<int32_t>(value);
    return static_cast<int16_t>(value);
}

OperatorStatus FloatStatus() {
    int flags = ReadFloatStatus(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
    if (flags & FE_INVALID) return OperatorStatus::Invalid;
    if (flags & FE_DIVBYZERO) return OperatorStatus::DivideByZero;
    if (flags & FE_OVERFLOW) return OperatorStatus::Overflow;
    if (flags & FE_UNDERFLOW) return OperatorStatus::Underflow;
    return OperatorStatus::Ok;
}

// The library's pow reports through errno and its result more reliably than through the
// unit's flags, which its internal steps may leave behind; only an underflowed result
// consults them.
OperatorStatus PowerStatus(double base, double exponent, double value) {
    if (isnan(base) || isnan(exponent)) return OperatorStatus::Invalid;
    if (isnan(value)) return OperatorStatus::Invalid;
    // An infinite result is an error only when both operands were finite: 0 ^ -1 is a division by
    // zero, 10 ^ 400 an overflow.
    if (isinf(value) && isfinite(base) && isfinite(exponent))
        return base == 0 ? OperatorStatus::DivideByZero : OperatorStatus::Overflow;
    bool tiny = value == 0 || fpclassify(value) == FP_SUBNORMAL;
    // A zero from a nonzero base, such as 2 ^ -2000, is an underflow whatever the flags say; a
    // subnormal result counts only if the flag is set. A zero base is left out because 0 ^ 2 is
    // exactly 0.
    if (tiny && base != 0 && (ReadFloatStatus(FE_UNDERFLOW) || value == 0)) return OperatorStatus::Underflow;
    return OperatorStatus::Ok;
}

// Both factors carry the scale 10000, so the product carries it twice and is divided once: 1.5 *
// 2.5 is 15000 * 25000 = 375000000, divided to 37500, which is 3.75.
OperatorStatus CurrencyMultiply(int64_t left, int64_t right, int64_t *result) {
    bool negative = (left < 0) != (right < 0);
    // Magnitudes are formed by unsigned subtraction, which is defined even for INT64_MIN and gives
    // 2^63. Dividing magnitudes also makes the result truncate towards zero for both signs.
    uint64_t a = left < 0 ? 0 - static_cast<uint64_t>(left) : static_cast<uint64_t>(left);
    uint64_t b = right < 0 ? 0 - static_cast<uint64_t>(right) : static_cast<uint64_t>(right);
    // The 128-bit product as four 32-bit words, most significant first.
    uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Three terms below 2^32 cannot overflow 64 bits; what exceeds 32 bits is the carry added into
    // high.
    uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    uint64_t low = (middle << 32) | (p00 & 0xFFFFFFFF);
    uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    uint32_t words[4] = {static_cast<uint32_t>(high >> 32), static_cast<uint32_t>(high),
                         static_cast<uint32_t>(low >> 32), static_cast<uint32_t>(low)};
    uint64_t remainder = 0;
    // Long division by word: the remainder stays below 10000, so each partial quotient fits its
    // 32-bit word again.
    for (uint32_t &word : words) {
        uint64_t part = (remainder << 32) | word;
        word = static_cast<uint32_t>(part / 10000);
        remainder = part % 10000;
    }
    *result = 0;
    if (words[0] != 0 || words[1] != 0) return OperatorStatus::Overflow;
    uint64_t quotient = (static_cast<uint64_t>(words[2]) << 32) | words[3];
    // The negative side reaches one further than the positive, so a quotient of exactly 2^63 is
    // valid only with a minus sign.
    uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    if (quotient > limit) return OperatorStatus::Overflow;
    *result = negative ? static_cast<int64_t>(0 - quotient) : static_cast<int64_t>(quotient);
    return OperatorStatus::Ok;
}

OperatorStatus ConvertNumber(const VARIANT &in, VARTYPE to, VARIANT *out) {
    if (V_VT(&in) == to) {
        *out = in;
        return OperatorStatus::Ok;
    }
    switch (to) {
    case VT_I2: case VT_I4: case VT_UI1: return ToInteger(in, to, out);
    case VT_R4: return ToSingle(in, out);
    case VT_R8:
        V_VT(out) = VT_R8;
        V_R8(out) = DoubleOf(in);
        return OperatorStatus::Ok;
    case VT_DATE: return DateResult(DoubleOf(in), out);
    case VT_CY: return ToCurrency(in, out);
    case VT_BOOL:
        V_VT(out) = VT_BOOL;
        // Tested without rounding, so 0.4 becomes True although it would become 0 as an Integer.
        V_BOOL(out) = DoubleOf(in) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return OperatorStatus::Ok;
    default: return ZeroResult(to, out, OperatorStatus::TypeMismatch);
    }
}

OperatorStatus ApplyUnary(OperatorKind kind, const VARIANT &operand, VARIANT *result, bool widen) {
    if (!IsNumericType(V_VT(&operand))) return ZeroResult(VT_I2, result, OperatorStatus::TypeMismatch);
    switch (kind) {
    // The operand keeps its type, so a Boolean stays Boolean here, while Negate turns it into an
    // Integer.
    case OperatorKind::UnaryPlus: *result = operand; return OperatorStatus::Ok;
    case OperatorKind::Negate: return Negate(operand, result, widen);
    case OperatorKind::Not: return Complement(operand, result);
    default: return ZeroResult(VT_I2, result, OperatorStatus::TypeMismatch);
    }
}

}  // namespace qv
