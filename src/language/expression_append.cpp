// The value of an assignment that appends to its String variable, split into the parts
// appended: the assignment then grows the variable's text where it is instead of
// building a new text and copying it back.
#include "language/expression.h"

#include "engine/compact_expression.h"
#include "engine/expression.h"
#include "language/check_type.h"
#include "values/operators.h"

namespace qv {

ExprNode *ExpressionParser::ParseAssignedValue(TypeCode type, const qv::VariableSymbol *target,
                                               AppendParts *append) {
    append->count = 0;
    append->plus = false;
    appendTarget_ = target;
    append_ = target ? append : nullptr;
    ExprNode *value = ParseExpressionOfType(type);
    appendTarget_ = nullptr;
    append_ = nullptr;
    return value;
}

// The list is `target part1 & part2 & ...` in postfix when every binary operator that
// brings the stack back to one value is an & (or a single + of a String part) and
// nothing else acts on that value. Each part is the run of elements between two such
// operators; all but the first are constants or simple variables. Answers false with the
// list untouched otherwise.
bool ExpressionParser::SplitAppend(ElementList &output) {
    if (output.size() < 3 || !appendTarget_ || output[0]->VariableSymbol() != appendTarget_) return false;
    size_t bounds[AppendParts::kMaxParts + 1];
    int count = 0, depth = 1;
    bool plus = false;
    bounds[0] = 1;
    for (size_t i = 1; i < output.size(); ++i) {
        int elementClass = output[i]->ElementClass();
        if (elementClass == kOperandElement) {
            ++depth;
            continue;
        }
        if (elementClass != kBinaryOperatorElement) {
            if (depth == 1) return false;
            continue;
        }
        if (--depth > 1) continue;
        int kind = output[i]->OperatorKind();
        if (count == AppendParts::kMaxParts) return false;
        if (kind == static_cast<int>(OperatorKind::Add)) plus = true;
        else if (kind != static_cast<int>(OperatorKind::Concatenate)) return false;
        bounds[++count] = i + 1;
    }
    if (depth != 1 || count == 0 || bounds[count] != output.size()) return false;
    // The variable's text is read once the first part has been evaluated, as the first &
    // reads it; later parts must not be able to change it, so they are simple operands.
    for (int k = 1; k < count; ++k) {
        const ExprNode *part = output[bounds[k]];
        if (bounds[k + 1] - 1 - bounds[k] != 1 || !IsSimpleOperand(part)) return false;
    }
    if (plus) {
        // + joins only Strings; a single part keeps the order of its joins.
        ExprNode **part = output.data() + 1;
        uint32_t length = static_cast<uint32_t>(bounds[1] - 2);
        TypeCode type = length == 1 ? part[0]->TypeOf() : CheckElements(part, length).type;
        if (count != 1 || type != type_code::String) return false;
    }
    append_->plus = plus;
    DestroyCode(output[0]);
    for (int k = 0; k < count; ++k) {
        DestroyCode(output[bounds[k + 1] - 1]);  // the operator; shared, so nothing happens
        if (!PackAppendPart(output.data() + bounds[k], bounds[k + 1] - 1 - bounds[k])) {
            for (size_t i = bounds[k + 1]; i < output.size(); ++i) DestroyCode(output[i]);
            output.clear();
            return true;
        }
    }
    output.clear();
    return true;
}

// Packs one part; out of memory it reports, and the parts packed so far are destroyed.
bool ExpressionParser::PackAppendPart(ExprNode **elements, size_t count) {
    uint32_t length = static_cast<uint32_t>(count);
    TypeCode type = length == 1 ? elements[0]->TypeOf() : CheckElements(elements, length).type;
    ExprNode *part = PackExpression(type, elements, length);
    if (part) {
        append_->parts[append_->count++] = part;
        return true;
    }
    Report(ErrorCode::OutOfMemory);
    while (append_->count > 0) DestroyCode(append_->parts[--append_->count]);
    return false;
}

}  // namespace qv
