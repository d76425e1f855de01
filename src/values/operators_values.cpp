// Operand classes to operator paths, for BinaryOp, UnaryOp and constant folding.
#include "values/operators_values.h"

#include "core/call_out.h"
#include "core/raise.h"
#include "values/operators.h"
#include "values/operators_numbers.h"
#include "values/value.h"

namespace qv {

namespace {

// An operand in Variant form: a Variant class lends its own Variant, anything else is
// read into a private copy, released with the operand.
class VariantOperand {
public:
    explicit VariantOperand(Value *value) {
        InitVariant(&own_);
        view_ = value->VariantStorage();
        if (!view_) {
            value->GetVariant(&own_);
            view_ = &own_;
        }
    }
    ~VariantOperand() { ClearOut(&own_); }
    VariantOperand(const VariantOperand &) = delete;
    VariantOperand &operator=(const VariantOperand &) = delete;
    const VARIANT &operator*() const { return *view_; }

private:
    VARIANT own_;
    const VARIANT *view_;
};

// A typed number read by value; anything else reads as Empty, which the numeric rules
// refuse with 10080.
VARIANT NumberOf(Value *value) {
    VARIANT v;
    InitVariant(&v);
    if (IsNumericType(value->VarType())) value->GetVariant(&v);
    if (!IsNumericType(V_VT(&v))) {
        ClearOut(&v);
        InitVariant(&v);
    }
    return v;
}

}  // namespace

bool OperatesOnVariant(Value *operand) { return (operand->KindFlags() & kKindVariantOrObject) != 0; }

bool OperatesOnVariants(OperatorKind kind, Value *left, Value *right) {
    return kind == OperatorKind::Is || OperatesOnVariant(left) || OperatesOnVariant(right);
}

void ApplyBinaryOperator(OperatorKind kind, Value *left, Value *right, VARIANT *result) {
    // & of a number joins texts as the Variant rules do; the numeric rules know no &.
    bool joinsNumber = kind == OperatorKind::Concatenate && left->VarType() != VT_BSTR;
    if (joinsNumber || OperatesOnVariants(kind, left, right)) {
        VariantOperand l(left), r(right);
        VariantBinary(kind, *l, *r, result);
        return;
    }
    if (left->VarType() == VT_BSTR) {
        VariantOperand r(right);
        BSTR text = left->GetString(false);
        StringBinary(kind, text, *r, result);
        SysFreeString(text);
        return;
    }
    VARIANT l = NumberOf(left), r = NumberOf(right);
    NumericBinary(kind, l, r, result);
}

void ApplyUnaryOperator(OperatorKind kind, Value *operand, VARIANT *result) {
    if (OperatesOnVariant(operand)) {
        VariantOperand v(operand);
        VariantUnary(kind, *v, result);
        return;
    }
    VARIANT v = NumberOf(operand);
    NumericUnary(kind, v, result);
}

}  // namespace qv
