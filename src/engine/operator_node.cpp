// OperatorNode: applying an operator element to the operands on the ValueStack.
#include "engine/operator_node.h"

#include "core/condition_flags.h"
#include "core/current.h"
#include "values/value_stack.h"
#include "core/raise.h"
#include "values/value.h"

namespace qv {

// An operand missing from the stack can only come from a list that failed its compile
// check; it is a type mismatch rather than a crash.
void OperatorNode::Apply() const {
    ValueStack *stack = current::valueStack;
    qv::OperatorKind kind = static_cast<qv::OperatorKind>(kind_);
    if (arity_ == 2) {
        Value *left = stack->Top(2);
        if (!left) return RaiseError(ErrorCode::TypeMismatch);
        left->BinaryOp(kind, nullptr, true);
    } else {
        Value *operand = stack->Top(1);
        if (!operand) return RaiseError(ErrorCode::TypeMismatch);
        operand->UnaryOp(kind, nullptr);
    }
}

// An operator never suspends, so it needs no progress record of its own.
bool OperatorNode::Execute() {
    Apply();
    return StepFinished();
}

bool OperatorNode::Step(Progress &) {
    Apply();
    return StepFinished();
}

}  // namespace qv
