// Arena: last-in first-out allocation of run-time temporaries in 2000-byte blocks.
#include "values/arena.h"

#include <new>

#include "core/allocation_failure.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "core/raise.h"
#include "values/value_stack.h"

namespace qv {

Arena::~Arena() { Reset(); }

void Arena::Reset() {
    while (newest_) {
        ArenaBlock *older = newest_->older;
        ::operator delete(newest_);
        newest_ = older;
    }
}

void *Arena::Allocate(size_t n) {
    if (n > kBlockBytes) return nullptr;   // no temporary is this large
    if (allocation_failure::FailThisOne()) return nullptr;
    uint32_t size = static_cast<uint32_t>(n);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (newest_) {
            uint32_t end = (newest_->used + size + 3) & ~3u;
            if (end <= kBlockBytes) {
                void *p = newest_->data + newest_->used;
                newest_->used = end;
                return p;
            }
        }
        void *raw = ::operator new(sizeof(ArenaBlock), std::nothrow);
        if (!raw) return nullptr;
        ArenaBlock *block = static_cast<ArenaBlock *>(raw);
        block->arena = this;
        block->older = newest_;
        block->used = 0;
        newest_ = block;
    }
    return nullptr;
}

void Arena::ReleaseEmptyNewest() {
    while (newest_ && newest_->used == 0) {
        ArenaBlock *older = newest_->older;
        ::operator delete(newest_);
        newest_ = older;
    }
}

// Only memory of the newest block in use can be the newest allocation; anything else
// (memory of another context's arena, a pointer freed twice) is left alone rather than
// taken off the wrong count.
void Arena::Free(void *p, size_t n) {
    ReleaseEmptyNewest();
    if (!newest_) return;
    unsigned char *start = static_cast<unsigned char *>(p);
    if (start < newest_->data || start >= newest_->data + newest_->used) return;
    uint32_t rounded = (static_cast<uint32_t>(n) + 3) & ~3u;
    // An out-of-order free would otherwise wrap the count and hand out memory twice.
    newest_->used = rounded <= newest_->used ? newest_->used - rounded : 0;
}

uint32_t Arena::Used() const {
    for (const ArenaBlock *block = newest_; block; block = block->older)
        if (block->used) return block->used;
    return 0;
}

uint32_t Arena::BlockCount() const {
    uint32_t count = 0;
    for (const ArenaBlock *block = newest_; block; block = block->older) ++count;
    return count;
}

void *AllocateTemporary(size_t n) {
    ValueStack *stack = current::valueStack;
    Arena *arena = current::arena;
    if (!stack || !arena) return nullptr;
    // Room on the stack first, so a temporary is never allocated without its push.
    if (!stack->Reserve(1)) {
        RaiseError(ErrorCode::OutOfMemory);
        return nullptr;
    }
    void *p = arena->Allocate(n);
    if (!p) {
        RaiseError(ErrorCode::OutOfMemory);
        return nullptr;
    }
    stack->Push(static_cast<Value *>(p));
    return p;
}

void FreeTemporary(void *p, size_t n) {
    if (p && current::arena) current::arena->Free(p, n);
}

}  // namespace qv
