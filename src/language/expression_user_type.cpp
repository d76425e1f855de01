// User-defined type element chains: parsing, stepping and listing.
#include "language/expression_user_type.h"

#include <vector>

#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "core/raise.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "language/evaluator.h"
#include "language/expression.h"
#include "values/temporaries.h"
#include "values/value.h"

namespace qv {

namespace {

using ElementStep = UserTypeElementNode::Access;

// Destroying allocates nothing: a destructor that ran out of memory here would end the
// process.
void DestroySteps(const ElementStep *steps, size_t count) {
    for (size_t s = 0; s < count; ++s) {
        const ElementStep &step = steps[s];
        // There is no index array when the element has no dimensions or when allocating the array
        // failed.
        if (!step.indexes) continue;
        for (int i = step.element->dimensionCount; i-- > 0;) DestroyCode(step.indexes[i]);
        Free(step.indexes, step.element->dimensionCount * sizeof(ExprNode *));
    }
}

void DestroySteps(std::vector<ElementStep> &steps) {
    DestroySteps(steps.data(), steps.size());
    steps.clear();
}

// The length test comes first, so `ab` does not match an element `abc`, and only length characters
// of name are compared. Case is ignored under the invariant locale, which keeps the result
// independent of user settings. A null layout finds nothing.
const UserTypeElement *FindElement(const UserTypeLayout *layout, const wchar_t *name, int length) {
    for (int i = 0; layout && i < layout->elementCount; ++i) {
        const OLECHAR *candidate = layout->elements[i].name;
        if (candidate && static_cast<int>(wcslen(candidate)) == length &&
            CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, candidate, length, name, length) ==
                CSTR_EQUAL)
            return &layout->elements[i];
    }
    return nullptr;
}

// The Variant type a type character declares, against the element's TypeCode.
bool TypeCharacterMatches(VARTYPE character, TypeCode type) {
    if (character == VT_EMPTY) return true;
    TypeCode element = ElementType(type);
    if (character == VT_BSTR) return element == type_code::String || IsFixedStringType(element);
    VARTYPE declared = VT_EMPTY;
    switch (element) {
    case type_code::Integer: declared = VT_I2; break;
    case type_code::Long: declared = VT_I4; break;
    case type_code::Single: declared = VT_R4; break;
    case type_code::Double: declared = VT_R8; break;
    case type_code::Currency: declared = VT_CY; break;
    default: break;
    }
    // Other element types leave declared at VT_EMPTY, which cannot equal character here because an
    // empty one returned above; a type character on them is a mismatch.
    return declared == character;
}

// `(` index `,` ... `)`: exactly the element's dimension count of Long expressions.
bool ParseIndexes(ExpressionParser &parser, const UserTypeElement *element, ElementStep *step) {
    Lexer &lexer = parser.Tokens();
    int count = element->dimensionCount;
    step->indexes = static_cast<ExprNode **>(Allocate(count * sizeof(ExprNode *)));
    if (!step->indexes) {
        parser.Report(ErrorCode::OutOfMemory);
        return false;
    }
    // The slots are nulled before the first parse, since a failure midway leaves the rest unfilled
    // while DestroySteps still walks all of them.
    for (int i = 0; i < count; ++i) step->indexes[i] = nullptr;
    // `(` is due before the first index and `,` before later ones. With two dimensions, `(1)`
    // fails on the missing `,` and `(1, 2, 3)` on the missing `)`.
    Token expected = Token::LeftParen;
    for (int i = 0; i < count; ++i) {
        if (lexer.Current() != expected) {
            parser.Report(ErrorCode::Expecting, TokenText(expected));
            return false;
        }
        lexer.Advance();
        step->indexes[i] = parser.ParseExpressionOfType(type_code::Long);
        if (!step->indexes[i]) return false;
        expected = Token::Comma;
    }
    if (lexer.Current() != Token::RightParen) {
        parser.Report(ErrorCode::Expecting, TokenText(Token::RightParen));
        return false;
    }
    lexer.Advance();
    return true;
}

}  // namespace

ExprNode *ParseUserTypeElements(ExpressionParser &parser, ExprNode *base, const UserTypeLayout *layout) {
    Lexer &lexer = parser.Tokens();
    std::vector<ElementStep> steps;
    while (layout && lexer.Current() == Token::Dot) {
        lexer.Advance();
        const UserTypeElement *element =
            IsWordToken(lexer) ? FindElement(layout, lexer.Text(), lexer.TextLength()) : nullptr;
        if (!element) {
            parser.Report(ErrorCode::TypeElementNameInvalid);
            break;
        }
        lexer.Advance();
        if (!TypeCharacterMatches(lexer.TakeTypeCharacter(), element->type)) {
            parser.Report(ErrorCode::ElementTypeDifferentType);
            break;
        }
        // The step joins the list before its indexes are parsed, so that the cleanup below also
        // reaches a half-filled index array.
        steps.push_back({element, nullptr});
        if (element->dimensionCount && !ParseIndexes(parser, element, &steps.back())) break;
        layout = element->userType;
    }
    // An early exit is recognised by Failed() alone, so whatever breaks out of the loop has to
    // report first; otherwise a node with missing indexes would be built.
    if (parser.Failed() || steps.empty()) {
        DestroySteps(steps);
        DestroyCode(base);
        if (!parser.Failed()) parser.Report(ErrorCode::TypeElementNameInvalid);
        return nullptr;
    }
    // From here the index arrays belong to the node, or Create has destroyed them along with base;
    // the vector drops only plain copies, so neither case needs cleanup here.
    UserTypeElementNode *chain = UserTypeElementNode::Create(base, steps.data(), static_cast<int>(steps.size()));
    if (!chain) parser.Report(ErrorCode::OutOfMemory);
    return chain;
}

UserTypeElementNode *UserTypeElementNode::Create(ExprNode *base, const Access *steps, int count) {
    auto *copy = static_cast<Access *>(Allocate(count * sizeof(Access)));
    UserTypeElementNode *node = copy ? new UserTypeElementNode(base, copy, count) : nullptr;
    if (node) {
        for (int i = 0; i < count; ++i) copy[i] = steps[i];
        return node;
    }
    // No node exists to own anything: the copy is still unfilled and is freed as bare memory, and
    // the index expressions are destroyed through the caller's array.
    if (copy) Free(copy, count * sizeof(Access));
    DestroySteps(steps, static_cast<size_t>(count));
    DestroyCode(base);
    return nullptr;
}

UserTypeElementNode::~UserTypeElementNode() {
    DestroySteps(steps_, static_cast<size_t>(count_));
    DestroyCode(base_);
}

// The step array was allocated before the node, so it is freed after it.
void UserTypeElementNode::Destroy() {
    // Both fields are saved first because the object is gone after delete, while its destructor
    // still reads the step array to destroy the indexes.
    Access *steps = steps_;
    int count = count_;
    delete this;
    Free(steps, count * sizeof(Access));
}

TypeCode UserTypeElementNode::TypeOf() const {
    // The parser demands every index of an element with dimensions, so the chain yields a single
    // item. It also creates no node without steps, so count_ is at least 1 here.
    return WithDimensions(steps_[count_ - 1].element->type, 0);
}

int UserTypeElementNode::PositionCount() const {
    // One position for the base, then for each step one per index and one for reaching the
    // element: `v.a(i, j).b` has 1 + 3 + 1 = 5.
    int positions = 1;
    for (int i = 0; i < count_; ++i) positions += steps_[i].element->dimensionCount + 1;
    return positions;
}

// The progress state is the next position: the base, then for every step its indexes
// and the step itself, so an index that suspends (a call) resumes the chain after it.
bool UserTypeElementNode::Step(Progress &progress) {
    int positions = PositionCount();
    while (progress.state >= 0 && progress.state < positions) {
        int position = progress.state++;
        if (position == 0) {
            if (!base_->Execute()) return false;
            continue;
        }
        // The loop takes whole steps off the position until it falls inside one. For `v.a(i,
        // j).b`, position 3 becomes 2, the dimension count of `a`, so `a` is reached; position 4
        // becomes 3, loses the 3 positions of `a` and reaches `b` at 0.
        --position;
        for (int i = 0; i < count_; ++i) {
            int dimensions = steps_[i].element->dimensionCount;
            if (position < dimensions) {
                if (!steps_[i].indexes[position]->Execute()) return false;
                break;
            }
            if (position == dimensions) {
                if (!Reach(steps_[i])) return false;
                break;
            }
            position -= dimensions + 1;
        }
    }
    return StepFinished();
}

// Replaces the reference below the step's indexes by a reference to the element: the
// indexes are read last first, as Integers, checked against the declared bounds, and
// laid out with the first index varying fastest.
bool UserTypeElementNode::Reach(const Access &step) const {
    ValueStack &stack = *current::valueStack;
    const UserTypeElement *element = step.element;
    int dimensions = element->dimensionCount;
    long linear = 0;
    for (int d = dimensions; d-- > 0;) {
        long index = stack.Top(1)->GetInteger();
        stack.Pop();
        if (ConditionPending()) return false;
        if (index < element->lowerBound[d] || index > element->upperBound[d]) {
            // The index for d is already popped; the d indexes before it and the reference below
            // them remain, which makes d + 1 entries.
            stack.Pop(static_cast<uint32_t>(d) + 1);
            RaiseError(ErrorCode::ArrayIndexOutRange);
            return false;
        }
        // With bounds 0 to 2 and 0 to 3, element (1, 2) gives 0 * 4 + 2 = 2 for the last
        // dimension, then 2 * 3 + 1 = 7.
        linear = linear * (element->upperBound[d] - element->lowerBound[d] + 1) +
                 (index - element->lowerBound[d]);
    }
    // The address is read before the pop, which gives up the stack slot holding the reference.
    Value *reference = stack.Top(1);
    auto *address = static_cast<unsigned char *>(reference->Address());
    stack.Pop();
    if (!address) {
        RaiseError(ErrorCode::TypeMismatch);
        return false;
    }
    address += element->offset + linear * StorageSize(element->type);
    return PushReference(address, element->type, element->userType) != nullptr && !ConditionPending();
}

void UserTypeElementNode::List(TextBuffer &out) const {
    // The listing follows the written form, such as `v.a(1, 2).b`, with the indexes first to last.
    base_->List(out);
    for (int i = 0; i < count_; ++i) {
        out.Append(L'.');
        out.Append(steps_[i].element->name);
        int dimensions = steps_[i].element->dimensionCount;
        for (int d = 0; d < dimensions; ++d) {
            out.Append(d == 0 ? L"(" : L", ");
            steps_[i].indexes[d]->List(out);
        }
        if (dimensions) out.Append(L')');
    }
}

}  // namespace qv
