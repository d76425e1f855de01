// The operator semantics on value objects: which of the three paths an operator takes
// by its operands' classes (Variant or object, String, numbers), with the operands read
// in the form that path works on. BinaryOp and UnaryOp of every value class reach these
// through the seam of operator_kind.h; constant folding calls them directly.
#pragma once

#include "values/operator_kind.h"

namespace qv {

// Either operand a Variant or object class (or the operator `Is`): the Variant rules,
// and a result held in a Variant.
bool OperatesOnVariants(OperatorKind kind, Value *left, Value *right);
bool OperatesOnVariant(Value *operand);

// The BinarySemantics and UnarySemantics of the seam: the operands stay untouched; the
// result goes into *result (initialised by the caller), errors are raised.
void ApplyBinaryOperator(OperatorKind kind, Value *left, Value *right, VARIANT *result);
void ApplyUnaryOperator(OperatorKind kind, Value *operand, VARIANT *result);

// The typed fast path: both operands typed Boolean, Integer, Long or Double values (no
// Variant), an operator whose result follows without any error or status. Writes the
// result and answers true; false leaves *result untouched for the general rules.
bool TypedNumberBinary(OperatorKind kind, Value *left, Value *right, VARIANT *result);

// The Variant rules' fast path: both operands hold Boolean, Integer, Long or Double
// numbers, in a Variant (by value or by one reference) or typed, and the operator has a
// numeric routine. The result is computed as the Variant rules compute numbers (a step
// that overflows retried in a wider type), without copying or resolving the operands;
// errors are raised. False leaves *result untouched for the general rules.
bool VariantNumberBinary(OperatorKind kind, Value *left, Value *right, VARIANT *result);

}  // namespace qv
