// ExprNode: an element of a compiled expression (an operand or an operator), and the
// operations the parser, the type check and the assignment statement ask of it.
//
// At run time an element keeps the ValueStack effect fixed: an operand pushes exactly
// one value object, a unary operator replaces the top value by its result, a binary
// operator replaces the two top values by one. A whole expression therefore leaves one
// new value, which its consumer pops. The compile-time operations come after the ten
// CodeObject operations, in the order every element class shares.
#pragma once

#include <stdint.h>

#include "engine/code_object.h"

namespace qv {

class TypeStack;
class Value;
class VariableSymbol;

// The element classes that ElementClass answers.
enum ElementClassCode : int {
    kUnaryOrSpecialElement = 0,
    kBinaryOperatorElement = 1,
    kOperandElement = 2,
};

class ExprNode : public CodeObject {
public:
    // 11. Kept in its slot; answers -1.
    virtual int Reserved11() const;
    // 12. The statement that assigns value (an expression) to this element as a target
    //     with the given assignment mode; by default the general form, which evaluates
    //     the target, then the value, and calls the target's Assign. The statement takes
    //     ownership of this element and of value; null when memory is exhausted.
    virtual CodeObject *MakeAssignment(int mode, ExprNode *value);
    // 13. Kept in its slot; answers true.
    virtual bool Reserved13() const;
    // 14. Kept in its slot; answers false.
    virtual bool Reserved14() const;
    // 15. The value object of a constant element (a literal, a named constant).
    virtual Value *ConstantValue() const;
    // 16. The symbol of an element that is a simple variable reference.
    virtual qv::VariableSymbol *VariableSymbol() const;
    // 17. The compile-time type check: an operand pushes its category, an operator pops
    //     its operands' categories and pushes its result's; false on a mismatch.
    virtual bool CheckType(TypeStack &types) const;
    // 18. Category objects only: the result category of binary operator kind with this
    //     as left and right as right operand, or null.
    virtual const ExprNode *CheckBinary(int kind, const ExprNode *right) const;
    // 19. The same for a unary operator.
    virtual const ExprNode *CheckUnary(int kind) const;
    // 20. The operator kind, -1 for operands.
    virtual int OperatorKind() const;
    // 21. The operator precedence, 0 for operands.
    virtual int Precedence() const;
    // 22. 0 unary operators and special elements, 1 binary operators, 2 operands.
    virtual int ElementClass() const;
    // 23. Kept in its slot; no effect.
    virtual void Reserved23();
    // 24. Called on the target of an assignment before the statement is made: an element
    //     that reads where it could store (an indexed Variant, which may hold an object
    //     at run time) prepares to be stored into. By default nothing.
    virtual void MarkAssignmentTarget();
    // 25. Conditions: an element that computes its truth value without pushing a value
    //     answers it (kTruthTrue or kTruthFalse, kTruthFailed with an error pending);
    //     every other element answers kTruthPushed, and the condition is executed and
    //     its value taken from the stack.
    virtual int DirectTruth();
    // 26. An element of an array variable: the variable, with its index elements and
    //     their count in *indexes and *count; null for every other element.
    virtual qv::VariableSymbol *IndexedArray(ExprNode *const **indexes, uint32_t *count) const;
};

constexpr int kTruthFalse = 0;
constexpr int kTruthTrue = 1;
constexpr int kTruthFailed = -1;
constexpr int kTruthPushed = -2;

}  // namespace qv
