// Arena: the last-in first-out allocator of run-time temporaries.
//
// A chain of ArenaBlocks, newest first, each a small header (the owning arena, the next
// older block, the bytes used) and 2000 bytes of data. Allocation bumps the newest
// block's used count (rounded up to 4 bytes); a request that does not fit chains a new
// block from the heap. Freeing subtracts the rounded size from the newest block that is
// in use, after releasing the empty blocks in front of it: nothing checks that the
// object is the newest one, because the ValueStack's discipline (a temporary is pushed
// when it is allocated and destroyed when it is popped) guarantees the order; memory
// outside that block is not this arena's newest and its free is ignored. Emptied
// blocks stay until the next free walks past them, so a value stack that moves back
// and forth across a block boundary does not allocate a block per temporary.
//
// Allocations are 4-byte aligned; the value classes may hold 8-byte numbers at a 4-byte
// boundary, which the x86 targets of this library read without penalty that matters.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace qv {

class Value;

class Arena {
public:
    static constexpr uint32_t kBlockBytes = 2000;

    Arena() = default;
    ~Arena();
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;

    // Null when n exceeds a block or the heap cannot give a new block.
    void *Allocate(size_t n);
    void Free(void *p, size_t n);
    // Releases every block; only valid when nothing allocated here is still alive.
    void Reset();

    // Bytes used in the newest block that is in use (0 when empty), and blocks chained.
    uint32_t Used() const;
    uint32_t BlockCount() const;

private:
    struct ArenaBlock {
        Arena *arena;
        ArenaBlock *older;
        uint32_t used;
        alignas(8) unsigned char data[kBlockBytes];
    };

    void ReleaseEmptyNewest();

    ArenaBlock *newest_ = nullptr;
};

// Allocates a temporary of n bytes from the current arena and pushes it at once as the
// newest operand of the current ValueStack; the caller then constructs the value in
// place (the value classes' operator new is this). Null, with nothing pushed, when
// memory is exhausted.
void *AllocateTemporary(size_t n);
// The matching release, from a temporary's operator delete.
void FreeTemporary(void *p, size_t n);

}  // namespace qv
