// Number helpers shared by the operator routines: reading numeric Variants held by value,
// converting them to the type an operator works in, and range-checked results. Nothing
// here raises; each step answers an OperatorStatus so that Variant arithmetic can retry
// an overflowing step in a wider type.
#pragma once

#include "values/operators.h"

namespace qv {

// Byte, Boolean, Integer or Long as a 64-bit integer (Boolean as -1 or 0).
int64_t IntegerOf(const VARIANT &v);
// Single, Double or Date as a double; integers and Currency convert exactly or by the
// platform's rounding.
double FloatOf(const VARIANT &v);

// Writes the zero value of type and answers status.
OperatorStatus ZeroResult(VARTYPE type, VARIANT *result, OperatorStatus status);
// Byte, Boolean, Integer or Long from a 64-bit value, Overflow outside the type's range.
OperatorStatus IntegerResult(VARTYPE type, int64_t value, VARIANT *result);
// A Date inside 1 January 100 to 31 December 9999, else Overflow.
OperatorStatus DateResult(double value, VARIANT *result);
// Truncates bitwise results to the width of Byte, Boolean, Integer or Long.
int64_t WrapBits(VARTYPE type, int64_t value);

// The floating-point unit's status since the last ClearFloatStatus, worst first.
OperatorStatus FloatStatus();
// Status of pow from its result: domain errors, poles, overflow and underflow.
OperatorStatus PowerStatus(double base, double exponent, double value);
// Currency product: the full-width product of the scaled values divided by 10000,
// remainder discarded.
OperatorStatus CurrencyMultiply(int64_t left, int64_t right, int64_t *result);

// Numeric conversion for operands: half-up rounding to integers, range tests, Currency
// through the platform's conversions.
OperatorStatus ConvertNumber(const VARIANT &in, VARTYPE to, VARIANT *out);

// The typed numeric rules; with widen set, the Variant variant of them.
OperatorStatus ApplyNumeric(OperatorKind kind, const VARIANT &left, const VARIANT &right,
                            VARIANT *result, bool widen);
OperatorStatus ApplyUnary(OperatorKind kind, const VARIANT &operand, VARIANT *result, bool widen);

bool IsNumericType(VARTYPE type);

}  // namespace qv
