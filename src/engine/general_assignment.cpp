// GeneralAssignment: evaluate the target, evaluate the value, assign.
#include "engine/general_assignment.h"

#include "core/condition_flags.h"
#include "core/current.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "values/value.h"

namespace qv {

GeneralAssignment *GeneralAssignment::Create(ExprNode *target, ExprNode *value, int mode) {
    GeneralAssignment *assignment = new GeneralAssignment(target, value, mode);
    if (!assignment) {
        DestroyCode(target);
        DestroyCode(value);
    }
    return assignment;
}

GeneralAssignment::~GeneralAssignment() {
    DestroyCode(value_);
    DestroyCode(target_);
}

// The state moves on before each part runs, so a part that suspends resumes with the
// part after it; kDone keeps a record that was left waiting on a condition from
// assigning twice.
bool GeneralAssignment::Step(Progress &progress) {
    switch (progress.state) {
    case kTarget:
        progress.state = kValue;
        if (!target_->Execute()) return false;
        [[fallthrough]];
    case kValue:
        progress.state = kAssign;
        if (!value_->Execute()) return false;
        [[fallthrough]];
    case kAssign: {
        progress.state = kDone;
        ValueStack *stack = current::valueStack;
        Value *source = stack->Top(1);
        Value *target = stack->Top(2);
        if (source && target) target->Assign(source, static_cast<AssignMode>(mode_));
        stack->Pop(2);
        return StepFinished();
    }
    default:
        return true;
    }
}

void GeneralAssignment::List(TextBuffer &out) const {
    target_->List(out);
    out.Append(L" = ");
    value_->List(out);
}

}  // namespace qv
