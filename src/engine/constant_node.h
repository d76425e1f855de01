// ConstantNode: a literal (or folded constant) in a compiled expression.
//
// The node owns its value object, whose storage kind is constant: executing the node
// pushes that very object (no copy) and completes, and popping it does nothing, so
// nothing downstream modifies or frees it.
#pragma once

#include "engine/expr_node.h"

namespace qv {

class ConstantNode : public ExprNode {
public:
    // Takes ownership of value (a value object of constant storage kind). Null when
    // memory is exhausted; value is then destroyed.
    static ConstantNode *Create(Value *value);

    bool Execute() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    uint16_t TypeOf() const override;
    Value *ConstantValue() const override { return value_; }

protected:
    explicit ConstantNode(Value *value) : value_(value) {}
    ~ConstantNode() override;

private:
    Value *value_;
};

}  // namespace qv
