// CodePool: the bump allocator compiled code and run-time records live in.
//
// A pool is a chain of blocks, newest first. A block has room for 4080 bytes, or for a
// larger request rounded up to 4 bytes. Requests are rounded up to 4 bytes and bumped
// from the newest block; one that does not fit chains a new block in front (a newest
// block that is still empty is released first, so a large request does not strand it).
// Freeing gives space back only when the object is the last allocation of the newest
// block; any other free is ignored and the space comes back when the whole pool is
// destroyed. Code is freed wholesale with its module, so this loses nothing there; the
// run-time pool ("STACK") relies on frames and storage blocks being freed in reverse
// order of allocation, which is how calls end.
//
// Every block is entered in a process-wide index by the memory pages it covers, so that
// freeing an object finds the block (and pool) it came from in constant time, even when
// another pool (or none) is active; memory no block covers came from the heap.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace qv {

class CodePool {
public:
    static constexpr uint32_t kBlockBytes = 4080;
    static constexpr int kTagLength = 8;

    // The tag is the first 8 characters of the name (the module's name, or "STACK").
    explicit CodePool(const wchar_t *name);
    ~CodePool();
    CodePool(const CodePool &) = delete;
    CodePool &operator=(const CodePool &) = delete;

    // Null when the heap cannot give a new block.
    void *Allocate(size_t n);
    // Gives the space back if p is the newest allocation; n is the size it was asked with.
    void Free(void *p, size_t n);
    // While set, frees are ignored altogether (the pool is about to go as a whole).
    void IgnoreFrees(bool ignore) { ignoreFrees_ = ignore; }

    bool Contains(const void *p) const;
    const wchar_t *Tag() const { return tag_; }
    uint32_t BlockCount() const;
    // Bytes used in the newest block, 0 without blocks.
    uint32_t NewestUsed() const;

    // The live pool whose blocks hold p, or null.
    static CodePool *Owner(const void *p);
    // Whether p lies in the newest block: frees come mostly in reverse order of
    // allocation, and this answers them without the page index and its lock.
    bool InNewest(const void *p) const {
        const unsigned char *address = static_cast<const unsigned char *>(p);
        return newest_ && address >= newest_->memory && address < newest_->memory + newest_->size;
    }

private:
    struct Block {
        unsigned char *memory;
        uint32_t size;
        uint32_t used;
        CodePool *pool;
        Block *older;
        Block *newer;
    };

    // The page index: entries (page, block) in an open-addressed table, one for every
    // page a block touches. Guarded by the live-pool lock.
    static bool IndexBlock(Block *block);
    static void UnindexBlock(Block *block);
    static Block *FindBlock(const void *p);

    Block *NewBlock(uint32_t size);
    void ReleaseNewest();
    void ReleaseEmptyNewest();
    void DeleteBlock(Block *block);

    Block *newest_ = nullptr;
    // The last standard block given back, kept (still indexed) for the next one needed:
    // a run pool whose use goes up and down across a block boundary (a recursion) would
    // otherwise free and allocate a block from the heap at every crossing.
    Block *spare_ = nullptr;
    bool ignoreFrees_ = false;
    wchar_t tag_[kTagLength + 1];
    CodePool *nextLive_ = nullptr;
    CodePool *previousLive_ = nullptr;
    friend struct PageIndex;
};

// The engine's general allocation entry points: from the active code pool
// (current::codePool), else the heap.
void *Allocate(size_t n);
// Frees into the pool p came from, or to the heap when no pool holds it.
void Free(void *p, size_t n);

// The engine's default pool: objects that must outlive compile pools (break points) are
// made with it active. Created on first use, destroyed with DestroyDefaultPool.
CodePool *DefaultPool();
void DestroyDefaultPool();

// Makes a pool the active one for a scope and restores the previous one after it.
class ActivePool {
public:
    explicit ActivePool(CodePool *pool);
    ~ActivePool();
    ActivePool(const ActivePool &) = delete;
    ActivePool &operator=(const ActivePool &) = delete;

private:
    CodePool *previous_;
};

}  // namespace qv
