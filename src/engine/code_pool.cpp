// CodePool: bump allocation of compiled code and run-time records, the process-wide
// list of live pools, and the engine's general Allocate and Free.
#include "engine/code_pool.h"

#include <windows.h>

#include <new>

#include "core/current.h"

namespace qv {

namespace {

// Pools are created and destroyed with contexts and modules, some of them outside the
// engine lock (a CodeUnit's creation), so the live list has a lock of its own.
CRITICAL_SECTION liveLock;
bool liveLockReady = [] {
    InitializeCriticalSection(&liveLock);
    return true;
}();
CodePool *firstLive = nullptr;
CodePool *defaultPool = nullptr;
constexpr size_t kLargestRequest = 0x7FFFFFF0;

uint32_t RoundUp4(size_t n) { return static_cast<uint32_t>((n + 3) & ~static_cast<size_t>(3)); }

}  // namespace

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

CodePool::~CodePool() {
    EnterCriticalSection(&liveLock);
    if (previousLive_) previousLive_->nextLive_ = nextLive_;
    else firstLive = nextLive_;
    if (nextLive_) nextLive_->previousLive_ = previousLive_;
    LeaveCriticalSection(&liveLock);
    while (newest_) ReleaseNewest();
    if (current::codePool == this) current::codePool = nullptr;
    if (current::runPool == this) current::runPool = nullptr;
}

// The block header and its memory are one heap allocation.
CodePool::Block *CodePool::NewBlock(uint32_t size) {
    void *raw = ::operator new(sizeof(Block) + size, std::nothrow);
    if (!raw) return nullptr;
    Block *block = static_cast<Block *>(raw);
    block->memory = reinterpret_cast<unsigned char *>(block + 1);
    block->size = size;
    block->used = 0;
    block->pool = this;
    block->older = newest_;
    block->newer = nullptr;
    if (newest_) newest_->newer = block;
    newest_ = block;
    return block;
}

void CodePool::ReleaseNewest() {
    Block *block = newest_;
    newest_ = block->older;
    if (newest_) newest_->newer = nullptr;
    ::operator delete(block);
}

void CodePool::ReleaseEmptyNewest() {
    while (newest_ && newest_->used == 0) ReleaseNewest();
}

void *CodePool::Allocate(size_t n) {
    // A size near the end of the address range would wrap the block's size.
    if (n > kLargestRequest) return nullptr;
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
    ReleaseEmptyNewest();
    if (!newest_) return;
    unsigned char *start = static_cast<unsigned char *>(p);
    uint32_t rounded = RoundUp4(n);
    if (start >= newest_->memory && start + rounded == newest_->memory + newest_->used)
        newest_->used = static_cast<uint32_t>(start - newest_->memory);
}

bool CodePool::Contains(const void *p) const {
    const unsigned char *address = static_cast<const unsigned char *>(p);
    for (const Block *block = newest_; block; block = block->older)
        if (address >= block->memory && address < block->memory + block->size) return true;
    return false;
}

uint32_t CodePool::BlockCount() const {
    uint32_t count = 0;
    for (const Block *block = newest_; block; block = block->older) ++count;
    return count;
}

uint32_t CodePool::NewestUsed() const { return newest_ ? newest_->used : 0; }

CodePool *CodePool::Owner(const void *p) {
    CodePool *owner = nullptr;
    EnterCriticalSection(&liveLock);
    for (CodePool *pool = firstLive; pool && !owner; pool = pool->nextLive_)
        if (pool->Contains(p)) owner = pool;
    LeaveCriticalSection(&liveLock);
    return owner;
}

void *Allocate(size_t n) {
    if (current::codePool) return current::codePool->Allocate(n);
    return ::operator new(n, std::nothrow);
}

// The active pool is asked first: destroying a module's code frees into the pool
// that is active for it, and the search of every live pool is the exception.
void Free(void *p, size_t n) {
    if (!p) return;
    CodePool *pool = current::codePool;
    if (!pool || !pool->Contains(p)) pool = CodePool::Owner(p);
    if (pool) pool->Free(p, n);
    else ::operator delete(p);
}

CodePool *DefaultPool() {
    if (!defaultPool) defaultPool = new (std::nothrow) CodePool(L"DEFAULT");
    return defaultPool;
}

void DestroyDefaultPool() {
    delete defaultPool;
    defaultPool = nullptr;
}

ActivePool::ActivePool(CodePool *pool) : previous_(current::codePool) {
    current::codePool = pool;
}

ActivePool::~ActivePool() { current::codePool = previous_; }

}  // namespace qv
