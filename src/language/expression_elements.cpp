// Parenthesised sub-expressions and named arguments.
#include "language/expression_elements.h"

#include <string.h>

#include "engine/code_pool.h"
#include "engine/text_buffer.h"

namespace qv {

// Implements two wrapper elements that each own one inner expression and add only their own text
// around its listing. When allocation fails, Create destroys that expression, so a caller must not
// use it after a null answer.
ParenthesizedNode *ParenthesizedNode::Create(ExprNode *inner) {
    ParenthesizedNode *node = new ParenthesizedNode(inner);
    if (!node) DestroyCode(inner);
    return node;
}

ParenthesizedNode::~ParenthesizedNode() { DestroyCode(inner_); }

void ParenthesizedNode::List(TextBuffer &out) const {
    out.Append(L'(');
    inner_->List(out);
    out.Append(L')');
}

NamedArgumentNode *NamedArgumentNode::Create(const wchar_t *name, int length, ExprNode *value) {
    size_t bytes = (static_cast<size_t>(length) + 1) * sizeof(wchar_t);
    auto *copy = static_cast<wchar_t *>(Allocate(bytes));
    NamedArgumentNode *node = copy ? new NamedArgumentNode(copy, value) : nullptr;
    if (!node) {
        // The buffer holds no text yet, so its size comes from bytes, not wcslen.
        if (copy) Free(copy, bytes);
        DestroyCode(value);
        return nullptr;
    }
    memcpy(copy, name, length * sizeof(wchar_t));
    copy[length] = 0;
    return node;
}

NamedArgumentNode::~NamedArgumentNode() {
    DestroyCode(value_);
    // Rebuilds the size allocated in Create: a 5-character name gives 6 elements both times,
    // provided it contains no embedded null.
    Free(name_, (wcslen(name_) + 1) * sizeof(wchar_t));
}

void NamedArgumentNode::List(TextBuffer &out) const {
    out.Append(name_);
    out.Append(L":=");
    value_->List(out);
}

}  // namespace qv
