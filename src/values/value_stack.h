// ValueStack: the operand stack of evaluation, a growable array of value-object
// pointers.
//
// The capacity starts at 4 entries and doubles when full (entries are copied into the
// new array); growth is rare, so pushing costs a compare and a store. The stack holds
// temporaries, variable storage, references and constants alike: popping asks the
// value to Discard itself, which destroys a temporary (giving its Arena space back)
// and leaves everything else alone. Because every temporary is pushed as it is
// allocated and destroyed as it is popped, the stack also keeps the Arena in order.
#pragma once

#include <stdint.h>

namespace qv {

class Value;

class ValueStack {
public:
    static constexpr uint32_t kInitialCapacity = 4;

    ValueStack() = default;
    ~ValueStack();
    ValueStack(const ValueStack &) = delete;
    ValueStack &operator=(const ValueStack &) = delete;

    // False (nothing pushed) when the array cannot grow.
    bool Push(Value *value);
    // Makes room for n more entries, so pushes that follow cannot fail.
    bool Reserve(uint32_t n);
    // The k-th entry from the top (k = 1 is the top); null beyond the bottom.
    Value *Top(uint32_t k = 1) const {
        return k >= 1 && k <= depth_ ? entries_[depth_ - k] : nullptr;
    }
    // The entry at a position counted from the bottom (0), as frames address their
    // arguments from their base; null beyond the top.
    Value *At(uint32_t index) const { return index < depth_ ? entries_[index] : nullptr; }
    // Replaces the k-th entry from the top without discarding the old one.
    void Put(uint32_t k, Value *value);
    // Removes the top entry and calls its Discard; nothing on an empty stack.
    void Pop();
    void Pop(uint32_t n);
    // Pops down to the given depth (nothing when already at or below it).
    void PopTo(uint32_t depth);
    // Removes the top entry without discarding it: its new owner takes it.
    Value *Detach();

    uint32_t Depth() const { return depth_; }
    uint32_t Capacity() const { return capacity_; }
    // Gives the array back when the stack is empty (a run has ended).
    void ReleaseStorage();

private:
    bool Grow(uint32_t needed);

    Value **entries_ = nullptr;
    uint32_t depth_ = 0;
    uint32_t capacity_ = 0;
};

}  // namespace qv
