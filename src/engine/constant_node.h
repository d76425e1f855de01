// ConstantNode: a literal (or folded constant) in a compiled expression.
//
// The node carries its value object inside its own memory, as storage of constant
// kind: executing the node pushes that very object (no copy) and completes, and
// popping it does nothing, so nothing downstream modifies or frees it.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "engine/expr_node.h"

namespace qv {

class ConstantNode : public ExprNode {
public:
    // A constant of the given type holding the Variant's value, converted to the type
    // (literals of Empty, Null and Error are Variant constants); a value the type cannot
    // hold raises its error and leaves the type's zero. Null when memory is exhausted.
    static ConstantNode *Create(TypeCode type, const VARIANT &value);

    void Destroy() override;
    bool Execute() override;
    bool Step(Progress &progress) override;
    // The value's display form (numbers carry their type character, strings are quoted).
    void List(TextBuffer &out) const override;
    TypeCode TypeOf() const override { return type_; }
    Value *ConstantValue() const override { return value_; }

protected:
    ConstantNode(TypeCode type, Value *value, size_t size)
        : type_(type), size_(size), value_(value) {}
    ~ConstantNode() override;

private:
    TypeCode type_;
    size_t size_;    // the node with its embedded value
    Value *value_;
};

}  // namespace qv
