// What the language's operators compute: the operator table (kind, arity, precedence,
// text, result-type rule, numeric routine) and the three run-time paths a BinaryOp or
// UnaryOp takes by operand class.
//
// Operands and results cross this layer as Variants. Typed numeric operands are Variants
// of a plain numeric type held by value (no contents to release), so a numeric value
// class reads its scalar into one without any conversion; String operands are BSTRs;
// everything with a Variant or object operand goes through VariantBinary. Every routine
// raises its error through RaiseError and leaves the zero value of its result type, so
// callers test ConditionPending() afterwards as after any value operation.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <stdint.h>

namespace qv {

// X(name, kind, arity, precedence, text). The order of the rows is the order in which
// the operators are registered in the keyword registry: unary rows into its unary
// table, binary rows into its binary table. Kinds are stored in compiled code and
// named by BinaryOp/UnaryOp, so they never change.
#define QV_OPERATORS(X) \
    X(UnaryPlus, 0, 1, 900, "+") \
    X(Negate, 1, 1, 900, "-") \
    X(Power, 3, 2, 800, "^") \
    X(Multiply, 4, 2, 700, "*") \
    X(Divide, 5, 2, 700, "/") \
    X(IntegerDivide, 6, 2, 600, "\\") \
    X(Mod, 7, 2, 500, "Mod") \
    X(Add, 8, 2, 400, "+") \
    X(Subtract, 9, 2, 400, "-") \
    X(Concatenate, 21, 2, 300, "&") \
    X(Equal, 14, 2, 200, "=") \
    X(NotEqual, 15, 2, 200, "<>") \
    X(Less, 10, 2, 200, "<") \
    X(Greater, 12, 2, 200, ">") \
    X(LessEqual, 11, 2, 200, "<=") \
    X(GreaterEqual, 13, 2, 200, ">=") \
    X(Like, 23, 2, 200, "Like") \
    X(Is, 22, 2, 200, "Is") \
    X(Not, 2, 1, 190, "Not") \
    X(And, 16, 2, 150, "And") \
    X(Or, 17, 2, 140, "Or") \
    X(Xor, 18, 2, 130, "Xor") \
    X(Eqv, 19, 2, 120, "Eqv") \
    X(Imp, 20, 2, 110, "Imp")

enum class OperatorKind : uint8_t {
#define X(name, kind, arity, precedence, text) name = kind,
    QV_OPERATORS(X)
#undef X
    // Internal: a `+` whose left operand is a Variant and whose right operand is a String
    // value outside a Variant; it runs as concatenation. It lists as `+`.
    VariantConcatenate = 24,
};

constexpr int kOperatorKindCount = 25;

// Outcome of one numeric step before it becomes a raised error: Variant arithmetic
// retries an overflowing step in a wider type instead of raising.
enum class OperatorStatus : uint8_t { Ok, Overflow, DivideByZero, Invalid, Underflow, TypeMismatch };

// The type a numeric operator works in, from the common type of its operands.
using ResultTypeRule = VARTYPE (*)(VARTYPE common);
// A numeric routine: both operands already hold `type`; writes the result.
using NumericRoutine = OperatorStatus (*)(VARTYPE type, const VARIANT &left, const VARIANT &right,
                                          VARIANT *result);

struct OperatorRow {
    OperatorKind kind;
    uint8_t arity;
    int16_t precedence;
    const wchar_t *text;
    ResultTypeRule resultType;  // typed numeric rule; null for Is, Like and &
    NumericRoutine numeric;     // null where the operator has no numeric meaning
};

// The row of a kind (VariantConcatenate answers the row of Add's text with &'s rules).
const OperatorRow &Operator(OperatorKind kind);
// All registered rows in registration order, ended by a row of arity 0.
const OperatorRow *OperatorRows();

bool IsComparison(OperatorKind kind);
bool IsLogical(OperatorKind kind);

// The common type of two numeric Variant types (Integer, Long, Single, Double, Currency,
// Date, Boolean, Byte) before the operator's own rule.
VARTYPE NumericCommonType(VARTYPE left, VARTYPE right);
// The result type of a typed numeric operation (comparisons answer VT_BOOL). A Single
// quotient that overflows comes back as Double from NumericBinary, so callers take the
// type of the Variant they receive.
VARTYPE NumericResultType(OperatorKind kind, VARTYPE left, VARTYPE right);

// Typed numeric rules. Operands hold a numeric type by value. Errors: 10060 to 10063.
void NumericBinary(OperatorKind kind, const VARIANT &left, const VARIANT &right, VARIANT *result);
// Unary plus, negation and Not on a numeric operand held by value.
void NumericUnary(OperatorKind kind, const VARIANT &operand, VARIANT *result);

// String rules: the left operand is a String value, the right operand made a Variant.
// Comparisons and Like give a Boolean, & and + a String, Null on the right gives Null
// (except for &). result is cleared first and may not alias right.
void StringBinary(OperatorKind kind, BSTR left, const VARIANT &right, VARIANT *result);

// Variant rules for `Is` and for any operator with a Variant or object operand. The
// operands are copied and resolved; result may be the same Variant as left (a Variant
// temporary reused in place), it is replaced only when the result is complete.
void VariantBinary(OperatorKind kind, const VARIANT &left, const VARIANT &right, VARIANT *result);
// Unary operators on a Variant: Null stays Null, otherwise its numeric value is used.
// result may be the operand itself.
void VariantUnary(OperatorKind kind, const VARIANT &operand, VARIANT *result);

// Binary text order: code unit by code unit, then by length. -1, 0 or 1.
int CompareText(const wchar_t *left, UINT leftLength, const wchar_t *right, UINT rightLength);
// Appends right to *left, reallocating it in place. False when memory ran out (raised).
bool AppendText(BSTR *left, const wchar_t *right, UINT rightLength);

// `Like`: matches text against pattern after both are turned into ANSI. A malformed
// pattern raises 10620 and answers false.
bool LikeMatch(const wchar_t *text, UINT textLength, const wchar_t *pattern, UINT patternLength);

// The error a status stands for; Ok raises nothing.
void RaiseStatus(OperatorStatus status);

}  // namespace qv
