// The single-object forms of short expressions.
#include "engine/compact_expression.h"

#include "core/condition_flags.h"
#include "core/current.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "values/operators.h"
#include "values/value.h"

namespace qv {

// Takes ownership of both elements even on failure. The allocation answers null instead of
// throwing, and the elements are then destroyed here.
UnaryVariableExpression *UnaryVariableExpression::Create(TypeCode type, ExprNode *op,
                                                         ExprNode *variable) {
    UnaryVariableExpression *expression = new UnaryVariableExpression(type, op, variable);
    if (!expression) {
        DestroyCode(variable);
        DestroyCode(op);
    }
    return expression;
}

UnaryVariableExpression::~UnaryVariableExpression() {
    DestroyCode(variable_);
    DestroyCode(op_);
}

// A variable's element pushes its storage and never suspends; UnaryOp then replaces the
// storage on the stack by a new temporary holding the result.
bool UnaryVariableExpression::Execute() {
    if (!variable_->Execute()) return false;
    current::valueStack->Top()->UnaryOp(static_cast<qv::OperatorKind>(kind_), nullptr);
    return StepFinished();
}

// Nothing is kept in the record: a step evaluates the whole expression from its start.
bool UnaryVariableExpression::Step(Progress &) { return Execute(); }

// Only Not needs the space, to keep the word apart from its operand: "Not x", but "-x".
void UnaryVariableExpression::List(TextBuffer &out) const {
    op_->Name(out);
    if (kind_ == static_cast<int>(qv::OperatorKind::Not)) out.Append(L' ');
    variable_->List(out);
}

BinaryOperandsExpression *BinaryOperandsExpression::Create(TypeCode type, ExprNode *left,
                                                           ExprNode *right, ExprNode *op) {
    BinaryOperandsExpression *expression = new BinaryOperandsExpression(type, left, right, op);
    if (!expression) {
        DestroyCode(op);
        DestroyCode(right);
        DestroyCode(left);
    }
    return expression;
}

// The constants are looked up once, so Execute can skip running those elements. The pointers are
// not released here, and the operator must not be null.
BinaryOperandsExpression::BinaryOperandsExpression(TypeCode type, ExprNode *left,
                                                   ExprNode *right, ExprNode *op)
    : type_(type), kind_(op->OperatorKind()), op_(op), left_(left), right_(right),
      leftConstant_(left->ConstantValue()), rightConstant_(right->ConstantValue()) {}

BinaryOperandsExpression::~BinaryOperandsExpression() {
    DestroyCode(op_);
    DestroyCode(right_);
    DestroyCode(left_);
}

// A constant left operand is never pushed. For x + 2 both values lie on the stack and the last
// argument of BinaryOp is true; for 2 + x only x is there and it is false.
bool BinaryOperandsExpression::Execute() {
    ValueStack *stack = current::valueStack;
    Value *left = leftConstant_;
    if (!left) {
        if (!left_->Execute()) return false;
        // Must be taken before the right operand is pushed, which then becomes the top.
        left = stack->Top();
    }
    if (rightConstant_) {
        // The constant on the right is pushed directly, without running its element.
        if (!stack->Push(rightConstant_)) return false;
    } else if (!right_->Execute()) {
        return false;
    }
    left->BinaryOp(static_cast<qv::OperatorKind>(kind_), nullptr, leftConstant_ == nullptr);
    return StepFinished();
}

bool BinaryOperandsExpression::Step(Progress &) { return Execute(); }

void BinaryOperandsExpression::List(TextBuffer &out) const {
    left_->List(out);
    out.Append(L' ');
    op_->Name(out);
    out.Append(L' ');
    right_->List(out);
}

}  // namespace qv
