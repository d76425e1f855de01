// GeneralAssignment: the general form of an assignment to an expression element, the
// one ExprNode::MakeAssignment builds unless the target has a specialised form.
//
// It evaluates the target (which leaves the value object to assign to), then the value,
// and calls the target's Assign with the source and the mode; both values are popped.
// Either evaluation may suspend (a function call), so the progress state says which
// part runs next.
#pragma once

#include "engine/expr_node.h"

namespace qv {

class GeneralAssignment : public CodeObject {
public:
    // Takes ownership of target and value. Null when memory is exhausted; both are
    // then destroyed.
    static GeneralAssignment *Create(ExprNode *target, ExprNode *value, int mode);

    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;

protected:
    GeneralAssignment(ExprNode *target, ExprNode *value, int mode)
        : target_(target), value_(value), mode_(mode) {}
    ~GeneralAssignment() override;

private:
    enum State : int32_t { kTarget = 0, kValue = 1, kAssign = 2, kDone = 3 };

    ExprNode *target_;
    ExprNode *value_;
    int mode_;
};

}  // namespace qv
