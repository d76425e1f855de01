// ConstantNode: a constant element with its value object embedded.
#include "engine/constant_node.h"

#include <new>

#include "engine/code_pool.h"
#include "core/current.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "values/temporaries.h"
#include "values/value.h"

namespace qv {

namespace {

// The value object follows the node, at the node's own alignment.
constexpr size_t kValueOffset = (sizeof(ConstantNode) + 7) & ~static_cast<size_t>(7);

}  // namespace

ConstantNode *ConstantNode::Create(TypeCode type, const VARIANT &value) {
    size_t size = kValueOffset + StorageObjectSize(type);
    void *memory = Allocate(size);
    if (!memory) return nullptr;
    unsigned char *bytes = static_cast<unsigned char *>(memory);
    Value *object = ConstructStorage(bytes + kValueOffset, type, StorageKind::Constant);
    if (!object) {
        Free(memory, size);
        return nullptr;
    }
    object->StoreVariant(&value);
    return ::new (memory) ConstantNode(type, object, size);
}

ConstantNode::~ConstantNode() { value_->~Value(); }

// The node and its value are one allocation, so it is freed with its full size.
void ConstantNode::Destroy() {
    size_t size = size_;
    this->~ConstantNode();
    Free(this, size);
}

bool ConstantNode::Execute() { return current::valueStack->Push(value_); }

bool ConstantNode::Step(Progress &) { return current::valueStack->Push(value_); }

// The display form is the literal's canonical text: numbers with their type character,
// dates in "#", strings quoted with inner quotes doubled.
void ConstantNode::List(TextBuffer &out) const { value_->Print(&out); }

}  // namespace qv
