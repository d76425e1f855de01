// CodePool: bump allocation of compiled code and run-time records, the process-wide
// list of live pools, and the engine's general Allocate and Free.
#include "engine/code_pool.h"

#include <windows.h>

#include <initializer_list>
#include <new>

#include "core/allocation_failure.h"
#include "core/current.h"

namespace qv {

namespace {

// Pools are created and destroyed with contexts and modules, some of them outside the
// engine lock (a CodeUnit's creation), so the live list has a lock of its own.
CRITICAL_SECTION liveLock;
// The initializer runs during static initialization, and the constructor and destructor of
// CodePool both enter this lock, so no pool may be constructed by a static object that could be
// initialized earlier.
bool liveLockReady = [] {
    InitializeCriticalSection(&liveLock);
    return true;
}();
// Head of the doubly linked list of live pools, changed only under liveLock.
CodePool *firstLive = nullptr;
CodePool *defaultPool = nullptr;
constexpr size_t kLargestRequest = 0x7FFFFFF0;

// 13 becomes 16, while 16 and 0 stay as they are. Allocate and Free must round alike, because Free
// recognizes the last allocation by its rounded end.
uint32_t RoundUp4(size_t n) { return static_cast<uint32_t>((n + 3) & ~static_cast<size_t>(3)); }

constexpr unsigned kPageShift = 12;

// Address 0x12345 gives page 0x12. The index needs only the same shift everywhere, not the
// system's real page size.
uintptr_t PageOf(const void *p) { return reinterpret_cast<uintptr_t>(p) >> kPageShift; }

}  // namespace

// Linear probing with deletion by backward shift, so no tombstones build up; a page may
// have several entries (two small blocks sharing it), all in one probe run.
struct PageIndex {
    struct Entry {
        uintptr_t page;   // 0: free (page 0 is never heap memory)
        CodePool::Block *block;
    };
    static Entry *slots;
    static uint32_t capacity;   // a power of two, or 0
    static uint32_t count;

    // The mask works only with a power of two above 0, so callers must check or reserve capacity
    // first. The multiplier is odd, so neighbouring pages get different homes.
    static uint32_t Home(uintptr_t page) {
        return static_cast<uint32_t>(page * 2654435761u) & (capacity - 1);
    }
    // Reserve must have made room before: with no free slot the probe would never end.
    static void Put(Entry entry) {
        uint32_t i = Home(entry.page);
        while (slots[i].page) i = (i + 1) & (capacity - 1);
        slots[i] = entry;
        ++count;
    }
    // Keeps the table at most half full, which bounds the probe runs and guarantees the free slot
    // that ends them. With 511 entries in 1024 slots, 2 more make 513 * 2 = 1026, so the table
    // doubles to 2048. When memory is exhausted the old table stays in use unchanged.
    static bool Reserve(uint32_t more) {
        if ((count + more) * 2 <= capacity) return true;
        uint32_t grown = capacity ? capacity : 1024;
        while ((count + more) * 2 > grown) grown *= 2;
        auto *fresh = static_cast<Entry *>(::operator new(grown * sizeof(Entry), std::nothrow));
        if (!fresh) return false;
        for (uint32_t i = 0; i < grown; ++i) fresh[i] = Entry{0, nullptr};
        Entry *old = slots;
        uint32_t oldCapacity = capacity;
        slots = fresh;
        capacity = grown;
        // Put counts each entry again as it is moved over.
        count = 0;
        for (uint32_t i = 0; i < oldCapacity; ++i)
            if (old[i].page) Put(old[i]);
        ::operator delete(old);
        return true;
    }
    // Page and block must both match, since another block's entry for the same page has to stay.
    // An entry that is absent changes nothing.
    static void Remove(uintptr_t page, CodePool::Block *block) {
        if (!capacity) return;
        uint32_t i = Home(page);
        while (slots[i].page && !(slots[i].page == page && slots[i].block == block))
            i = (i + 1) & (capacity - 1);
        if (!slots[i].page) return;
        // Entries after the hole move back unless their home lies between hole and them.
        uint32_t hole = i;
        for (uint32_t j = (i + 1) & (capacity - 1); slots[j].page; j = (j + 1) & (capacity - 1)) {
            uint32_t home = Home(slots[j].page);
            // The second case handles a run that wraps past the table's end. With 8 slots, hole 6
            // and an entry at 1, home 7 stays, because a probe from 7 never crosses the hole; home
            // 5 moves into slot 6, since a search for it would stop at the hole.
            bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (stays) continue;
            slots[hole] = slots[j];
            hole = j;
        }
        slots[hole] = Entry{0, nullptr};
        --count;
    }
};

PageIndex::Entry *PageIndex::slots = nullptr;
uint32_t PageIndex::capacity = 0;
uint32_t PageIndex::count = 0;

// A block of 4080 bytes at 0x12FF0 ends at 0x13FDF and gets entries for pages 0x12 and 0x13. Room
// for all of them is reserved first, so a failure leaves no partial entries.
bool CodePool::IndexBlock(Block *block) {
    uintptr_t first = PageOf(block->memory), last = PageOf(block->memory + block->size - 1);
    EnterCriticalSection(&liveLock);
    bool ok = PageIndex::Reserve(static_cast<uint32_t>(last - first + 1));
    if (ok)
        for (uintptr_t page = first; page <= last; ++page) PageIndex::Put({page, block});
    LeaveCriticalSection(&liveLock);
    return ok;
}

void CodePool::UnindexBlock(Block *block) {
    uintptr_t first = PageOf(block->memory), last = PageOf(block->memory + block->size - 1);
    EnterCriticalSection(&liveLock);
    for (uintptr_t page = first; page <= last; ++page) PageIndex::Remove(page, block);
    LeaveCriticalSection(&liveLock);
}

// A matching page is not enough, as a page can also hold other blocks or plain heap memory, so the
// address is compared with the block's bounds. The block is used after the lock is left, so its
// pool must stay alive meanwhile.
CodePool::Block *CodePool::FindBlock(const void *p) {
    const unsigned char *address = static_cast<const unsigned char *>(p);
    uintptr_t page = PageOf(p);
    Block *found = nullptr;
    EnterCriticalSection(&liveLock);
    if (PageIndex::capacity)
        for (uint32_t i = PageIndex::Home(page); PageIndex::slots[i].page && !found;
             i = (i + 1) & (PageIndex::capacity - 1)) {
            Block *block = PageIndex::slots[i].block;
            if (PageIndex::slots[i].page == page && address >= block->memory &&
                address < block->memory + block->size)
                found = block;
        }
    LeaveCriticalSection(&liveLock);
    return found;
}

CodePool::CodePool(const wchar_t *name) {
    int i = 0;
    for (; name && name[i] && i < kTagLength; ++i) tag_[i] = name[i];
    tag_[i] = 0;
    EnterCriticalSection(&liveLock);
    nextLive_ = firstLive;
    if (firstLive) firstLive->previousLive_ = this;
    firstLive = this;
    LeaveCriticalSection(&liveLock);
}

// Runs no destructors of the objects inside. ReleaseNewest may park a block as the spare, so the
// spare is deleted only after the chain is empty.
CodePool::~CodePool() {
    EnterCriticalSection(&liveLock);
    if (previousLive_) previousLive_->nextLive_ = nextLive_;
    else firstLive = nextLive_;
    if (nextLive_) nextLive_->previousLive_ = previousLive_;
    LeaveCriticalSection(&liveLock);
    while (newest_) ReleaseNewest();
    if (spare_) DeleteBlock(spare_);
    if (current::codePool == this) current::codePool = nullptr;
    if (current::runPool == this) current::runPool = nullptr;
}

// The block header and its memory are one heap allocation.
CodePool::Block *CodePool::NewBlock(uint32_t size) {
    // The spare kept its memory, size, pool and index entries, so only its use count and links are
    // reset. For a larger request it stays parked.
    if (spare_ && spare_->size >= size) {
        Block *block = spare_;
        spare_ = nullptr;
        block->used = 0;
        block->older = newest_;
        block->newer = nullptr;
        if (newest_) newest_->newer = block;
        newest_ = block;
        return block;
    }
    void *raw = ::operator new(sizeof(Block) + size, std::nothrow);
    if (!raw) return nullptr;
    Block *block = static_cast<Block *>(raw);
    block->memory = reinterpret_cast<unsigned char *>(block + 1);
    block->size = size;
    block->used = 0;
    block->pool = this;
    // The block is not linked yet, so freeing it leaves the pool as it was.
    if (!IndexBlock(block)) {
        ::operator delete(raw);
        return nullptr;
    }
    block->older = newest_;
    block->newer = nullptr;
    if (newest_) newest_->newer = block;
    newest_ = block;
    return block;
}

// Needs a newest block. Only one block of the standard size is parked; a larger one, or a second
// one, goes back to the heap.
void CodePool::ReleaseNewest() {
    Block *block = newest_;
    newest_ = block->older;
    if (newest_) newest_->newer = nullptr;
    if (!spare_ && block->size == kBlockBytes) {
        spare_ = block;
        return;
    }
    DeleteBlock(block);
}

void CodePool::DeleteBlock(Block *block) {
    UnindexBlock(block);
    ::operator delete(block);
}

void CodePool::ReleaseEmptyNewest() {
    while (newest_ && newest_->used == 0) ReleaseNewest();
}

// With an empty standard block in front, a request for 5000 bytes parks that block and chains one
// of 5000. A following request for 16 finds no room there and takes the spare back.
void *CodePool::Allocate(size_t n) {
    // A size near the end of the address range would wrap the block's size.
    if (n > kLargestRequest || allocation_failure::FailThisOne()) return nullptr;
    uint32_t rounded = RoundUp4(n);
    if (!newest_ || newest_->size - newest_->used < rounded) {
        ReleaseEmptyNewest();
        if (!NewBlock(rounded > kBlockBytes ? rounded : kBlockBytes)) return nullptr;
    }
    void *p = newest_->memory + newest_->used;
    newest_->used += rounded;
    return p;
}

void CodePool::Free(void *p, size_t n) {
    if (ignoreFrees_ || !p) return;
    // Uncovers the block below an emptied one, so that its last object can be recognized as the
    // newest allocation.
    ReleaseEmptyNewest();
    if (!newest_) return;
    unsigned char *start = static_cast<unsigned char *>(p);
    uint32_t rounded = RoundUp4(n);
    // With 48 bytes used, an object of 13 bytes at offset 32 ends at 32 + 16 = 48, and the use
    // drops to 32. A wrong n misses this match and the space stays taken.
    if (start >= newest_->memory && start + rounded == newest_->memory + newest_->used)
        newest_->used = static_cast<uint32_t>(start - newest_->memory);
}

bool CodePool::Contains(const void *p) const {
    if (InNewest(p)) return true;
    const Block *block = p ? FindBlock(p) : nullptr;
    return block && block->pool == this;
}

uint32_t CodePool::BlockCount() const {
    uint32_t count = 0;
    for (const Block *block = newest_; block; block = block->older) ++count;
    return count;
}

uint32_t CodePool::NewestUsed() const { return newest_ ? newest_->used : 0; }

CodePool *CodePool::Owner(const void *p) {
    Block *block = p ? FindBlock(p) : nullptr;
    return block ? block->pool : nullptr;
}

void *Allocate(size_t n) {
    if (current::codePool) return current::codePool->Allocate(n);
    return ::operator new(n, std::nothrow);
}

// The page index names the pool whatever pool is active.
void Free(void *p, size_t n) {
    if (!p) return;
    // Tries the likeliest pools without taking the lock.
    for (CodePool *active : {current::runPool, current::codePool})
        if (active && active->InNewest(p)) return active->Free(p, n);
    // A destroyed pool has no index entries left, so its objects must be freed before it goes;
    // later their addresses would be handed to the heap.
    CodePool *pool = CodePool::Owner(p);
    if (pool) pool->Free(p, n);
    else ::operator delete(p);
}

// Null when memory is exhausted; the next call then tries again.
CodePool *DefaultPool() {
    if (!defaultPool) defaultPool = new (std::nothrow) CodePool(L"DEFAULT");
    return defaultPool;
}

void DestroyDefaultPool() {
    delete defaultPool;
    defaultPool = nullptr;
}

// A null pool sends allocations to the heap for the scope. Scopes must end in reverse order, and
// the previous pool must outlive the scope, as its pointer is put back unchecked.
ActivePool::ActivePool(CodePool *pool) : previous_(current::codePool) {
    current::codePool = pool;
}

ActivePool::~ActivePool() { current::codePool = previous_; }

}  // namespace qv
