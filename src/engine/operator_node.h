// OperatorNode: an operator element of a compiled expression at run time.
//
// One shared element exists per operator kind (the parser reuses it wherever the
// operator occurs), so it holds only what all its uses have in common and its Destroy
// does nothing. A binary operator calls BinaryOp on the value second from the top (the
// left operand) with no target, telling it the left operand is on the stack; BinaryOp
// pops both and pushes the result. A unary operator calls UnaryOp on the top value,
// which changes a temporary in place or replaces anything else by a new temporary.
// Neither can suspend; both answer complete unless a condition is pending.
#pragma once

#include "engine/expr_node.h"

namespace qv {

class OperatorNode : public ExprNode {
public:
    // Operators live from library load to unload (the heap, not a module's pool).
    OperatorNode(int kind, int arity, int precedence, int token)
        : kind_(kind), arity_(arity), precedence_(precedence), token_(token) {}
    ~OperatorNode() override = default;

    void Destroy() override {}
    bool Execute() override;
    bool Step(Progress &progress) override;
    int Keyword() const override { return token_; }
    int OperatorKind() const override { return kind_; }
    int Precedence() const override { return precedence_; }
    int ElementClass() const override {
        return arity_ == 2 ? kBinaryOperatorElement : kUnaryOrSpecialElement;
    }
    int Arity() const { return arity_; }

    // Applies the operator to the operands on the current ValueStack.
    void Apply() const;

private:
    int kind_;
    int arity_;
    int precedence_;
    int token_;
};

}  // namespace qv
