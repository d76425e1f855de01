// The seam between the value protocol's BinaryOp/UnaryOp plumbing (value.cpp: popping
// operands, reusing temporaries, storing into targets) and the operator semantics
// (operators*.cpp: what each operator computes for each operand class). The operator
// kinds themselves are the operator table's (operators.h).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "values/operators.h"

namespace qv {

class Value;

// The semantics the operator layer supplies. Both functions receive the operands while
// they are still alive (the right operand is still on the ValueStack, nothing has been
// popped) and must not push, pop or modify them. The result goes into *result, a Variant
// the caller initialised to Empty and owns afterwards: its type is the result type
// (VT_BOOL for comparisons, VT_NULL for Null results, VT_BSTR for texts ...). On a
// run-time error the function raises it and leaves the zero value of the result type
// (or Empty) in *result. The plumbing then pops, reuses a temporary in place or pushes a
// new one, or stores into the target with the typed store of the result's type.
using BinarySemantics = void (*)(OperatorKind kind, Value *left, Value *right, VARIANT *result);
using UnarySemantics = void (*)(OperatorKind kind, Value *operand, VARIANT *result);

}  // namespace qv
