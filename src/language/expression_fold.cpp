// Constant folding of a checked postfix list: constants followed by an operator are
// replaced by one constant holding the result, computed by the run-time operations.
#include "engine/constant_node.h"
#include "core/call_out.h"
#include "language/evaluator_capture.h"
#include "language/expression.h"
#include "values/operators_values.h"
#include "values/value.h"

namespace qv {

namespace {

bool IsConstant(const ExprNode *element) { return element->ConstantValue() != nullptr; }

}  // namespace

// The scan moves back after a binary fold, so that the new constant can fold with a
// constant before it (1 + 2 + x has nothing to fold; 1 + (2 + 3) folds twice).
void ExpressionParser::FoldConstants(ElementList &output) {
    size_t i = 0;
    while (i < output.size()) {
        ExprNode *element = output[i];
        int arity = element->OperatorKind() < 0 ? 0
                    : element->ElementClass() == kBinaryOperatorElement ? 2 : 1;
        bool foldable = arity > 0 && i >= static_cast<size_t>(arity) && IsConstant(output[i - 1]) &&
                        (arity == 1 || IsConstant(output[i - 2]));
        if (!foldable) {
            ++i;
            continue;
        }
        // A failed fold has reported its error; the rest of the list stays as it is.
        if (!FoldAt(output, i)) return;
        i = i + 1 - arity;
    }
}

// Replaces the operator at index and its constant operands by the result constant.
bool ExpressionParser::FoldAt(ElementList &output, size_t index) {
    ExprNode *op = output[index];
    auto kind = static_cast<OperatorKind>(op->OperatorKind());
    bool binary = op->ElementClass() == kBinaryOperatorElement;
    size_t first = binary ? index - 2 : index - 1;
    Value *left = output[first]->ConstantValue();
    VARIANT result;
    InitVariant(&result);
    bool inVariant;
    {
        CompileTimeErrors step;
        if (binary) {
            Value *right = output[index - 1]->ConstantValue();
            inVariant = OperatesOnVariants(kind, left, right);
            ApplyBinaryOperator(kind, left, right, &result);
        } else {
            inVariant = OperatesOnVariant(left);
            ApplyUnaryOperator(kind, left, &result);
        }
        int number = step.Take();
        if (number) {
            ClearOut(&result);
            Report(number);
            return false;
        }
    }
    TypeCode type = inVariant ? type_code::Variant : ConstantTypeOf(V_VT(&result));
    ExprNode *constant = ConstantNode::Create(type, result);
    ClearOut(&result);
    if (!constant) {
        Report(ErrorCode::OutOfMemory);
        return false;
    }
    for (size_t i = first; i <= index; ++i) DestroyCode(output[i]);
    output.erase(output.begin() + first + 1, output.begin() + index + 1);
    output[first] = constant;
    return true;
}

}  // namespace qv
