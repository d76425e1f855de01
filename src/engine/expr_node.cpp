// ExprNode: the defaults of the expression element operations.
#include "engine/expr_node.h"

#include "engine/general_assignment.h"

namespace qv {

int ExprNode::Reserved11() const { return -1; }

CodeObject *ExprNode::MakeAssignment(int mode, ExprNode *value) {
    return GeneralAssignment::Create(this, value, mode);
}

bool ExprNode::Reserved13() const { return true; }

bool ExprNode::Reserved14() const { return false; }

Value *ExprNode::ConstantValue() const { return nullptr; }

qv::VariableSymbol *ExprNode::VariableSymbol() const { return nullptr; }

// An element without a type check of its own has no category, which fails the check.
bool ExprNode::CheckType(TypeStack &) const { return false; }

const ExprNode *ExprNode::CheckBinary(int, const ExprNode *) const { return nullptr; }

const ExprNode *ExprNode::CheckUnary(int) const { return nullptr; }

int ExprNode::OperatorKind() const { return -1; }

int ExprNode::Precedence() const { return 0; }

int ExprNode::ElementClass() const { return kOperandElement; }

void ExprNode::Reserved23() {}
void ExprNode::MarkAssignmentTarget() {}
int ExprNode::DirectTruth() { return kTruthPushed; }
qv::VariableSymbol *ExprNode::IndexedArray(ExprNode *const **, uint32_t *) const { return nullptr; }

}  // namespace qv
