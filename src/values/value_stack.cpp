// ValueStack: the growable operand stack of value objects.
#include "values/value_stack.h"

#include <string.h>

#include <new>

#include "core/condition_flags.h"
#include "core/raise.h"
#include "values/value.h"

namespace qv {

ValueStack::~ValueStack() {
    PopTo(0);
    ::operator delete(entries_);
}

bool ValueStack::Grow(uint32_t needed) {
    uint32_t capacity = capacity_ ? capacity_ : kInitialCapacity;
    while (capacity < needed) {
        if (capacity > 0x3FFFFFFF / 2) return false;
        capacity *= 2;
    }
    void *raw = ::operator new(capacity * sizeof(Value *), std::nothrow);
    if (!raw) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    Value **entries = static_cast<Value **>(raw);
    if (depth_) memcpy(entries, entries_, depth_ * sizeof(Value *));
    ::operator delete(entries_);
    entries_ = entries;
    capacity_ = capacity;
    return true;
}

bool ValueStack::Reserve(uint32_t n) {
    if (n > 0x1FFFFFFF - depth_) return false;
    if (depth_ + n <= capacity_ && entries_) return true;
    return Grow(depth_ + n);
}

bool ValueStack::Push(Value *value) {
    if (depth_ == capacity_ && !Grow(depth_ + 1)) return false;
    entries_[depth_++] = value;
    return true;
}

void ValueStack::Put(uint32_t k, Value *value) {
    if (k >= 1 && k <= depth_) entries_[depth_ - k] = value;
}

// The entry leaves the stack before Discard runs, so whatever the destruction of a
// temporary does sees the stack without it.
void ValueStack::Pop() {
    if (!depth_) return;
    Value *value = entries_[--depth_];
    if (value) value->Discard();
}

void ValueStack::Pop(uint32_t n) {
    while (n-- && depth_) Pop();
}

void ValueStack::PopTo(uint32_t depth) {
    while (depth_ > depth) Pop();
}

Value *ValueStack::Detach() { return depth_ ? entries_[--depth_] : nullptr; }

void ValueStack::ReleaseStorage() {
    if (depth_) return;
    ::operator delete(entries_);
    entries_ = nullptr;
    capacity_ = 0;
}

}  // namespace qv
