// Expression elements the parser makes itself: a parenthesised sub-expression, kept as
// one operand so that it lists with its parentheses, and a named argument of a call.
#pragma once

#include "engine/expr_node.h"

namespace qv {

// `(` expression `)`. It runs as the inner expression and, like any expression that is
// not a bare variable, passes by value.
class ParenthesizedNode final : public ExprNode {
public:
    // Takes ownership of inner; null when memory is exhausted (inner is then destroyed).
    static ParenthesizedNode *Create(ExprNode *inner);

    // The inner expression registers its own progress when it suspends, and nothing is
    // left to do here after it, so no record of this node is needed.
    bool Execute() override { return inner_->Execute(); }
    bool Step(Progress &) override { return inner_->Execute(); }
    void List(TextBuffer &out) const override;
    TypeCode TypeOf() const override { return inner_->TypeOf(); }
    Value *ConstantValue() const override { return inner_->ConstantValue(); }
    int ElementClass() const override { return kOperandElement; }
    ExprNode *Inner() const { return inner_; }

protected:
    explicit ParenthesizedNode(ExprNode *inner) : inner_(inner) {}
    ~ParenthesizedNode() override;

private:
    ExprNode *inner_;
};

// name `:=` value: the value runs as an ordinary argument; the call binds it by name.
class NamedArgumentNode final : public ExprNode {
public:
    // Copies the name; takes ownership of value. Null when memory is exhausted (value is
    // then destroyed).
    static NamedArgumentNode *Create(const wchar_t *name, int length, ExprNode *value);

    bool Execute() override { return value_->Execute(); }
    bool Step(Progress &) override { return value_->Execute(); }
    void List(TextBuffer &out) const override;
    TypeCode TypeOf() const override { return value_->TypeOf(); }
    int ElementClass() const override { return kOperandElement; }
    const wchar_t *Name() const { return name_; }
    ExprNode *Argument() const { return value_; }

protected:
    NamedArgumentNode(wchar_t *name, ExprNode *value) : name_(name), value_(value) {}
    ~NamedArgumentNode() override;

private:
    wchar_t *name_;
    ExprNode *value_;
};

}  // namespace qv
