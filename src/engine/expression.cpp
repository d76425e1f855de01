// Expression: the empty form, the element-list form, the choice of form and the infix
// listing of a postfix list.
#include "engine/expression.h"

#include <new>

#include "engine/code_pool.h"
#include "engine/compact_expression.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "engine/text_buffer.h"
#include "values/operators.h"
#include "values/temporaries.h"

namespace qv {

namespace {

bool IsUnaryOperator(const ExprNode *element) {
    return element->ElementClass() == kUnaryOrSpecialElement && element->OperatorKind() >= 0;
}

}  // namespace

Expression *Expression::Create(TypeCode type, ExprNode *const *elements, uint32_t count) {
    ExprNode **owned = nullptr;
    if (count) {
        owned = static_cast<ExprNode **>(Allocate(count * sizeof(ExprNode *)));
        if (!owned) {
            DestroyCodes(elements, count);
            return nullptr;
        }
        for (uint32_t i = 0; i < count; ++i) owned[i] = elements[i];
    }
    Expression *expression = new Expression(type, owned, count);
    if (!expression) {
        DestroyCodes(owned, count);
        Free(owned, count * sizeof(ExprNode *));
    }
    return expression;
}

// The element list is freed after the object itself: it was allocated first, and a
// pool gives space back only in reverse order of allocation.
void Expression::Destroy() {
    ExprNode **elements = elements_;
    uint32_t count = count_;
    delete this;
    if (elements) Free(elements, count * sizeof(ExprNode *));
}

Expression::~Expression() { DestroyCodes(elements_, count_); }

bool Expression::PushEmptyValue() const { return qv::PushDefault(type_) != nullptr; }

// The empty form cannot suspend, so it runs without a progress record.
bool Expression::Execute() {
    if (!count_) return PushEmptyValue() && !ConditionPending();
    return CodeObject::Execute();
}

// The state is the index of the next element; it moves on before the element runs, so
// a suspended element resumes the sequence with the element after it.
bool Expression::Step(Progress &progress) {
    if (!count_) {
        if (progress.state == kStateStart) {
            progress.state = 1;
            if (!PushEmptyValue()) return false;
        }
        return !ConditionPending();
    }
    while (progress.state >= 0 && static_cast<uint32_t>(progress.state) < count_) {
        ExprNode *element = elements_[progress.state++];
        if (!element->Execute()) return false;
    }
    return !ConditionPending();
}

void Expression::List(TextBuffer &out) const { ListPostfix(out, elements_, count_); }

ExprNode *PackExpression(TypeCode type, ExprNode *const *elements, uint32_t count) {
    if (count == 1) return elements[0];
    if (count == 2 && IsUnaryOperator(elements[1]) && elements[0]->VariableSymbol())
        return UnaryVariableExpression::Create(type, elements[1], elements[0]);
    if (count == 3 && elements[2]->ElementClass() == kBinaryOperatorElement &&
        IsSimpleOperand(elements[0]) && IsSimpleOperand(elements[1]) &&
        !(elements[0]->ConstantValue() && elements[1]->ConstantValue()))
        return BinaryOperandsExpression::Create(type, elements[0], elements[1], elements[2]);
    return Expression::Create(type, elements, count);
}

namespace {

// Joins the two top texts into "left op right" in the left one's place. A list short of
// operands (one that failed its compile check) still lists, the missing ones empty.
void ListBinary(const ExprNode *op, TextBuffer *texts, uint32_t &depth) {
    TextBuffer joined;
    if (depth >= 2) joined.Append(texts[depth - 2].Text(), texts[depth - 2].Length());
    joined.Append(L' ');
    op->Name(joined);
    joined.Append(L' ');
    if (depth >= 1) {
        joined.Append(texts[depth - 1].Text(), texts[depth - 1].Length());
        texts[depth - 1].Clear();
    }
    depth = depth >= 2 ? depth - 1 : 1;
    texts[depth - 1].Clear();
    texts[depth - 1].Append(joined.Text(), joined.Length());
}

// Puts the operator's token before the top text, with one blank after Not.
void ListUnary(const ExprNode *op, TextBuffer *texts, uint32_t &depth) {
    if (!depth) ++depth;
    TextBuffer &operand = texts[depth - 1];
    TextBuffer prefixed;
    op->Name(prefixed);
    if (op->OperatorKind() == static_cast<int>(OperatorKind::Not)) prefixed.Append(L' ');
    prefixed.Append(operand.Text(), operand.Length());
    operand.Clear();
    operand.Append(prefixed.Text(), prefixed.Length());
}

}  // namespace

// Each operand's text is built in a buffer of its own, and operators join the buffers of
// their operands; a special element acts on the value below it and lists after it.
void ListPostfix(TextBuffer &out, ExprNode *const *elements, uint32_t count) {
    if (!count) return;
    TextBuffer *texts = new (std::nothrow) TextBuffer[count];
    if (!texts) return;
    uint32_t depth = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ExprNode *element = elements[i];
        int elementClass = element->ElementClass();
        if (elementClass == kBinaryOperatorElement) ListBinary(element, texts, depth);
        else if (IsUnaryOperator(element)) ListUnary(element, texts, depth);
        else if (elementClass == kUnaryOrSpecialElement && depth) element->List(texts[depth - 1]);
        else element->List(texts[depth++]);
    }
    for (uint32_t i = 0; i < depth; ++i) out.Append(texts[i].Text(), texts[i].Length());
    delete[] texts;
}

}  // namespace qv
