// The single-object forms of short expressions: a unary operator on a simple
// variable, and a binary operator between constants and simple variables. They run
// without walking an element list and without a progress record, since none of their
// operands can suspend.
//
// A constant operand is used in place: a constant left operand gets BinaryOp called on
// its value object with the indication that it is not on the stack, and only the right
// operand is pushed. A variable left operand is pushed as its storage (no copy) and
// popped by BinaryOp, because only the variable's element knows where the storage of
// the current activation lies.
#pragma once

#include <stdint.h>

#include "engine/expr_node.h"

namespace qv {

class UnaryVariableExpression : public ExprNode {
public:
    // Takes ownership of the variable element; the operator is shared. Null when memory
    // is exhausted (the variable element is then destroyed).
    static UnaryVariableExpression *Create(TypeCode type, ExprNode *op, ExprNode *variable);

    bool Execute() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    TypeCode TypeOf() const override { return type_; }

protected:
    UnaryVariableExpression(TypeCode type, ExprNode *op, ExprNode *variable)
        : type_(type), kind_(op->OperatorKind()), op_(op), variable_(variable) {}
    ~UnaryVariableExpression() override;

private:
    TypeCode type_;
    int kind_;
    ExprNode *op_;
    ExprNode *variable_;
};

class BinaryOperandsExpression : public ExprNode {
public:
    // left is a constant or a simple variable, right a simple variable or a constant
    // (not both constants). Takes ownership of both operand elements; the operator is
    // shared. Null when memory is exhausted (the operands are then destroyed).
    static BinaryOperandsExpression *Create(TypeCode type, ExprNode *left, ExprNode *right,
                                            ExprNode *op);

    bool Execute() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    TypeCode TypeOf() const override { return type_; }

protected:
    BinaryOperandsExpression(TypeCode type, ExprNode *left, ExprNode *right, ExprNode *op);
    ~BinaryOperandsExpression() override;

private:
    TypeCode type_;
    int kind_;
    ExprNode *op_;
    ExprNode *left_;
    ExprNode *right_;
    Value *leftConstant_;    // the left operand's value object when it is a constant
    Value *rightConstant_;
};

// Whether an element can be an operand of the compact forms.
inline bool IsSimpleOperand(const ExprNode *element) {
    return element->ConstantValue() || element->VariableSymbol();
}

}  // namespace qv
