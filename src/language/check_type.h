// The compile-time type check of expressions: operand categories, the three shared
// category objects that answer the result category of an operator, and the type stack
// the postfix element list is checked on.
//
// Every operand falls into one of three categories by its TypeCode: numeric (category
// bits 0x400 only), String (0x800 only, fixed-length strings included) and Variant
// (both bits: Variants and objects). Arrays and user-defined types have none and cannot
// take part in operators. The check runs once at compile time, so that the operators
// need no type tests beyond their operand classes at run time.
#pragma once

#include <stdint.h>

#include <new>
#include <vector>

#include "engine/expr_node.h"
#include "values/type_code.h"

namespace qv {

// The stack of operand categories the elements of a postfix list act on.
class TypeStack {
public:
    // Room for depth entries at once, so that no Push within it grows the stack (or
    // throws); false when memory is exhausted.
    bool Reserve(size_t depth);
    void Push(const ExprNode *category) { entries_.push_back(category); }
    // Null when empty.
    const ExprNode *Pop();
    size_t Depth() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    std::vector<const ExprNode *> entries_;
};

// The shared category objects; TypeOf answers 0x480, 0x800 and 0xC00.
const ExprNode *NumericCategory();
const ExprNode *StringCategory();
const ExprNode *VariantCategory();

// The category of an operand's TypeCode, or null for arrays, user-defined types and
// elements that yield no value.
const ExprNode *CategoryOf(TypeCode type);

// What the check of a postfix list found.
struct TypeCheck {
    bool ok = false;
    TypeCode type = 0;   // the category's TypeCode left on the stack
    bool outOfMemory = false;   // not checked: no room for the stack
};

// Offers each element in output order to the check: an operand pushes its category, a
// unary operator pops one and pushes CheckUnary's answer, a binary operator pops the
// right and the left and pushes the left's CheckBinary answer. A `+` of a Variant and a
// String value outside a Variant is replaced in the list by the concatenating operator.
TypeCheck CheckElements(ExprNode **elements, uint32_t count);

}  // namespace qv
