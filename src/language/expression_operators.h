// The shared operator elements of compiled expressions: one per operator kind, made once
// and reused wherever the operator occurs, with the token tables the parser looks them
// up in (unary by token, binary by token, and by kind).
#pragma once

#include "engine/operator_node.h"
#include "core/tokens.h"
#include "values/operators.h"

namespace qv {

// An operator element that also takes part in the compile-time check: a unary operator
// pops one category and pushes what CheckUnary answers for it. (Binary operators are
// checked by CheckElements, which may exchange the element for another kind.)
class OperatorElement final : public OperatorNode {
public:
    OperatorElement(qv::OperatorKind kind, Token token);
    bool CheckType(TypeStack &types) const override;
    qv::OperatorKind Kind() const { return static_cast<qv::OperatorKind>(OperatorKind()); }
};

// The element of a token at the start of a factor (unary plus, negation, Not), or null.
OperatorElement *UnaryOperatorFor(Token token);
// The element of a token between two operands, or null.
OperatorElement *BinaryOperatorFor(Token token);
// The element of a kind (kind 24, the concatenating `+`, included).
OperatorElement *OperatorOfKind(qv::OperatorKind kind);
// The token that lists an operator kind.
Token OperatorToken(qv::OperatorKind kind);

}  // namespace qv
