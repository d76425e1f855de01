// Binary operators between typed Boolean, Integer, Long and Double values computed
// straight from the operands, without Variant copies, conversions or the operator table.
// Only results that the general rules would give without any error or status come out
// of here; everything else (an overflow, a zero divisor, a float result that is not a
// normal number) is left to the general rules, which compute it again and raise.
#include <math.h>

#include "values/float_status.h"
#include "values/operators.h"
#include "values/operators_numbers.h"
#include "values/operators_values.h"
#include "values/value.h"

namespace qv {

namespace {

struct Operand {
    VARTYPE type;
    int64_t integer;
    double real;
};

bool ReadOperand(Value *value, Operand *operand) {
    operand->type = value->VarType();
    switch (operand->type) {
    case VT_BOOL: operand->integer = value->GetBoolean(); break;
    case VT_I2: operand->integer = value->GetInteger(); break;
    case VT_I4: operand->integer = value->GetLong(); break;
    case VT_R8:
        operand->real = value->GetDouble();
        return true;
    default: return false;
    }
    operand->real = static_cast<double>(operand->integer);
    return true;
}

// A number in a Variant, read in place: by value, or through one reference to a number
// or to a Variant that holds one by value.
bool ReadVariantOperand(const VARIANT *v, Operand *operand) {
    VARTYPE type = V_VT(v);
    if (type == (VT_BYREF | VT_VARIANT)) {
        v = V_VARIANTREF(v);
        if (!v) return false;
        type = V_VT(v);
    }
    const void *data = &v->lVal;
    if (type & VT_BYREF) {
        data = v->byref;
        type &= static_cast<VARTYPE>(~VT_BYREF);
        if (!data) return false;
    }
    operand->type = type;
    switch (type) {
    case VT_BOOL: operand->integer = *static_cast<const VARIANT_BOOL *>(data) ? -1 : 0; break;
    case VT_I2: operand->integer = *static_cast<const SHORT *>(data); break;
    case VT_I4: operand->integer = *static_cast<const LONG *>(data); break;
    case VT_R8:
        operand->real = *static_cast<const double *>(data);
        return true;
    default: return false;
    }
    operand->real = static_cast<double>(operand->integer);
    return true;
}

bool ReadAnyOperand(Value *value, Operand *operand) {
    if (const VARIANT *v = value->VariantStorage()) return ReadVariantOperand(v, operand);
    return value->KindFlags() == 0 && ReadOperand(value, operand);
}

// The operand again as the numeric rules take it: a number held by value.
VARIANT AsNumber(const Operand &operand) {
    VARIANT v;
    V_VT(&v) = operand.type;
    switch (operand.type) {
    case VT_BOOL: V_BOOL(&v) = static_cast<VARIANT_BOOL>(operand.integer); break;
    case VT_I2: V_I2(&v) = static_cast<SHORT>(operand.integer); break;
    case VT_I4: V_I4(&v) = static_cast<LONG>(operand.integer); break;
    default: V_R8(&v) = operand.real; break;
    }
    return v;
}

bool SetInteger(VARTYPE type, int64_t value, VARIANT *result) {
    if (type == VT_I2 && value >= -32768 && value <= 32767) {
        V_VT(result) = VT_I2;
        V_I2(result) = static_cast<SHORT>(value);
        return true;
    }
    if (type == VT_I4 && value >= -2147483647 - 1 && value <= 2147483647) {
        V_VT(result) = VT_I4;
        V_I4(result) = static_cast<LONG>(value);
        return true;
    }
    return false;
}

// A zero result is exact for a sum or difference, and for a product or quotient only
// when an operand (the dividend) is zero; any other result must be a normal number.
bool SetDouble(double value, bool exactZero, VARIANT *result) {
    if (!(fpclassify(value) == FP_NORMAL || (value == 0 && exactZero))) return false;
    V_VT(result) = VT_R8;
    V_R8(result) = value;
    return true;
}

bool SetBoolean(bool value, VARIANT *result) {
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
}

bool IntegerArithmetic(OperatorKind kind, VARTYPE type, int64_t a, int64_t b, VARIANT *result) {
    switch (kind) {
    case OperatorKind::Add: return SetInteger(type, a + b, result);
    case OperatorKind::Subtract: return SetInteger(type, a - b, result);
    case OperatorKind::Multiply: return SetInteger(type, a * b, result);
    case OperatorKind::IntegerDivide: return b != 0 && SetInteger(type, a / b, result);
    case OperatorKind::Mod: return b != 0 && SetInteger(type, a % b, result);
    default: return false;
    }
}

// The rounded result is stored before it is classified, as the general rules store it.
bool DoubleArithmetic(OperatorKind kind, double a, double b, VARIANT *result) {
    volatile double value;
    switch (kind) {
    case OperatorKind::Add: value = a + b; return SetDouble(value, true, result);
    case OperatorKind::Subtract: value = a - b; return SetDouble(value, true, result);
    case OperatorKind::Multiply: value = a * b; return SetDouble(value, a == 0 || b == 0, result);
    case OperatorKind::Divide:
        if (b == 0 || !isfinite(a)) return false;
        value = a / b;
        return SetDouble(value, a == 0, result);
    default: return false;
    }
}

bool Compare(OperatorKind kind, const Operand &l, const Operand &r, bool real, VARIANT *result) {
    if (real && (isnan(l.real) || isnan(r.real))) return false;
    int order = real ? (l.real < r.real ? -1 : l.real > r.real)
                     : (l.integer < r.integer ? -1 : l.integer > r.integer);
    switch (kind) {
    case OperatorKind::Equal: return SetBoolean(order == 0, result);
    case OperatorKind::NotEqual: return SetBoolean(order != 0, result);
    case OperatorKind::Less: return SetBoolean(order < 0, result);
    case OperatorKind::Greater: return SetBoolean(order > 0, result);
    case OperatorKind::LessEqual: return SetBoolean(order <= 0, result);
    case OperatorKind::GreaterEqual: return SetBoolean(order >= 0, result);
    default: return false;
    }
}

// And to Imp keep Boolean, Integer and Long in their own width.
bool Logical(OperatorKind kind, VARTYPE type, int64_t a, int64_t b, VARIANT *result) {
    int64_t bits;
    switch (kind) {
    case OperatorKind::And: bits = a & b; break;
    case OperatorKind::Or: bits = a | b; break;
    case OperatorKind::Xor: bits = a ^ b; break;
    case OperatorKind::Eqv: bits = ~(a ^ b); break;
    case OperatorKind::Imp: bits = ~a | b; break;
    default: return false;
    }
    if (type == VT_BOOL) {
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = static_cast<VARIANT_BOOL>(bits);
        return true;
    }
    return SetInteger(type, type == VT_I2 ? static_cast<int16_t>(bits) : static_cast<int32_t>(bits), result);
}

bool OperandsBinary(OperatorKind kind, const Operand &l, const Operand &r, VARIANT *result);

// The binary operators with a numeric routine in the operator table: all but &, Like, Is
// and the concatenating +.
bool HasNumericRoutine(OperatorKind kind) {
    return kind != OperatorKind::Concatenate && kind != OperatorKind::Like && kind != OperatorKind::Is &&
           kind != OperatorKind::VariantConcatenate;
}

// A Double operand of \ or Mod becomes a Long by adding 0.5 and taking the floor, as the
// typed rules convert it; a value outside the Long range is left to them.
bool RoundedLong(const Operand &operand, int64_t *out) {
    if (operand.type != VT_R8) {
        *out = operand.integer;
        return true;
    }
    double rounded = floor(operand.real + 0.5);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return false;
    *out = static_cast<int64_t>(rounded);
    return true;
}

}  // namespace

bool TypedNumberBinary(OperatorKind kind, Value *left, Value *right, VARIANT *result) {
    if (left->KindFlags() != 0 || right->KindFlags() != 0) return false;
    Operand l, r;
    if (!ReadOperand(left, &l) || !ReadOperand(right, &r)) return false;
    return OperandsBinary(kind, l, r, result);
}

// For numbers the Variant rules are the typed rules with an overflowing step retried in
// a wider type; a result they would not give leaves the Variant Empty, as theirs does.
bool VariantNumberBinary(OperatorKind kind, Value *left, Value *right, VARIANT *result) {
    if (!HasNumericRoutine(kind)) return false;
    Operand l, r;
    if (!ReadAnyOperand(left, &l) || !ReadAnyOperand(right, &r)) return false;
    if (OperandsBinary(kind, l, r, result)) return true;
    VARIANT value;
    OperatorStatus status = ApplyNumeric(kind, AsNumber(l), AsNumber(r), &value, true);
    RaiseStatus(status);
    if (status == OperatorStatus::Ok || IsComparison(kind)) *result = value;
    return true;
}

namespace {

bool OperandsBinary(OperatorKind kind, const Operand &l, const Operand &r, VARIANT *result) {
    VARTYPE common = NumericCommonType(l.type, r.type);
    if (IsComparison(kind)) return Compare(kind, l, r, common == VT_R8, result);
    if (IsLogical(kind)) return common != VT_R8 && Logical(kind, common, l.integer, r.integer, result);
    if (common == VT_BOOL) return false;  // arithmetic on two Booleans is Integer; rare
    if (common == VT_R8 && (kind == OperatorKind::IntegerDivide || kind == OperatorKind::Mod)) {
        int64_t a, b;
        return RoundedLong(l, &a) && RoundedLong(r, &b) && IntegerArithmetic(kind, VT_I4, a, b, result);
    }
    if (common == VT_R8) return DoubleArithmetic(kind, l.real, r.real, result);
    if (kind == OperatorKind::Divide) {
        // Integer quotients are Single, Long ones Double.
        if (common != VT_I4) return false;
        return DoubleArithmetic(kind, l.real, r.real, result);
    }
    return IntegerArithmetic(kind, common, l.integer, r.integer, result);
}

}  // namespace

}  // namespace qv
