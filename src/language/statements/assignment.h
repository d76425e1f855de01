// Assignment statements: implicit Let, Let, Set, LSet and RSet, and the parser of a
// statement that starts with a name (an assignment, a call or a member call).
#pragma once

#include "engine/expr_node.h"
#include "language/keyword_registry.h"
#include "engine/line_array.h"
#include "values/value.h"

namespace qv {

class NumberStore;

// Evaluates the value, then the target, and assigns with the mode.
class AssignmentStatement final : public Statement {
public:
    // Takes ownership of target and value.
    static AssignmentStatement *Create(ExprNode *target, ExprNode *value, AssignMode mode);
    void Destroy() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    int Keyword() const override;

private:
    AssignmentStatement(ExprNode *target, ExprNode *value, AssignMode mode);
    void Store(Value *target, Value *source) const;
    ExprNode *target_;
    ExprNode *value_;
    AssignMode mode_;
    // A number stored into a numeric variable or array element without a value object
    // for either; null when the assignment has no number form.
    NumberStore *numbers_ = nullptr;
};

// The statement that starts with a name (installed as the compiler's default
// statement parser).
Statement *ParseNameStatement();

// The Let, Set, LSet and RSet statements.
extern const HandlerFamily kAssignmentFamily;

}  // namespace qv
