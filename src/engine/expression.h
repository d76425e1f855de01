// Expression: a compiled expression, in the form chosen for its element list.
//
// The parser produces a postfix list of elements; PackExpression picks the cheapest
// form that runs it, so that short expressions are single objects and no list is
// walked for them:
// - no element (an omitted argument, an empty Print item): an Expression holding only
//   its TypeCode, which pushes a fresh default value of that type, or for type 0 the
//   missing value (a Variant of VT_ERROR with DISP_E_PARAMNOTFOUND);
// - one element: the element itself;
// - a unary operator on a simple variable: a UnaryVariableExpression;
// - a binary operator between constants and simple variables (constant-variable,
//   variable-constant, variable-variable): a BinaryOperandsExpression;
// - anything else: an Expression owning the counted element list, run as a sequence
//   whose progress state is the index of the next element, so an element that
//   suspends (a call) resumes the sequence at the element after it.
#pragma once

#include <stdint.h>

#include "engine/expr_node.h"

namespace qv {

class Expression : public ExprNode {
public:
    // Takes ownership of the elements (the array is copied; operators are shared and
    // their Destroy does nothing). Null when memory is exhausted; the elements are
    // then destroyed.
    static Expression *Create(TypeCode type, ExprNode *const *elements, uint32_t count);

    void Destroy() override;
    bool Execute() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    TypeCode TypeOf() const override { return type_; }
    // An expression as a whole is an operand of whatever contains it.
    int ElementClass() const override { return kOperandElement; }

    uint32_t Count() const { return count_; }
    ExprNode *Element(uint32_t index) const { return index < count_ ? elements_[index] : nullptr; }

protected:
    Expression(TypeCode type, ExprNode **elements, uint32_t count)
        : type_(type), elements_(elements), count_(count) {}
    ~Expression() override;

private:
    bool PushEmptyValue() const;

    TypeCode type_;
    ExprNode **elements_;
    uint32_t count_;
};

// Chooses the form of a compiled expression for its postfix element list (above) and
// takes ownership of the elements. Null when memory is exhausted.
ExprNode *PackExpression(TypeCode type, ExprNode *const *elements, uint32_t count);

// Lists a postfix element list in infix form: a binary operator as one blank, its
// token text and one blank between its operands; a unary operator as its token text
// before its operand, with one blank after Not.
void ListPostfix(TextBuffer &out, ExprNode *const *elements, uint32_t count);

}  // namespace qv
