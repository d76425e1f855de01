// The memory reserve and the failed-allocation handler.
#include "host/memory_reserve.h"

#include <windows.h>

#include <new>
#include <stdlib.h>

#include "core/condition_flags.h"

namespace qv {

namespace {

constexpr size_t kFirstBlockSize = 1000;
constexpr size_t kSecondBlockSize = 60000;

// Written only under the heap's failure path or at attach and detach; a released
// block counts as gone for good, so the pointers only ever go from set to null.
void *volatile firstBlock = nullptr;
void *volatile secondBlock = nullptr;
volatile LONG boxShown = 0;

void ShowOutOfMemoryBox() {
    MessageBoxW(nullptr,
                L"Out of memory.  Please shut down all applications and restart windows.",
                L"Quorvel Basic", MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
}

OutOfMemoryBox outOfMemoryBox = ShowOutOfMemoryBox;

// operator new calls this after a failed allocation and retries while it returns;
// with both blocks gone it removes itself so that the retry fails instead of looping.
void FailedAllocation() {
    if (!ReleaseReserveBlock()) std::set_new_handler(nullptr);
}

}  // namespace

bool AllocateReserve() {
    if (!firstBlock) firstBlock = malloc(kFirstBlockSize);
    if (!firstBlock) return false;
    if (!secondBlock) secondBlock = malloc(kSecondBlockSize);
    std::set_new_handler(FailedAllocation);
    return true;
}

void FreeReserve() {
    std::set_new_handler(nullptr);
    free(InterlockedExchangePointer(const_cast<void **>(&firstBlock), nullptr));
    free(InterlockedExchangePointer(const_cast<void **>(&secondBlock), nullptr));
}

bool ReleaseReserveBlock() {
    void *block = InterlockedExchangePointer(const_cast<void **>(&firstBlock), nullptr);
    if (!block) block = InterlockedExchangePointer(const_cast<void **>(&secondBlock), nullptr);
    if (!block) return false;
    free(block);
    return true;
}

bool OutOfMemory() {
    if (firstBlock) return false;
    if (!ConditionSet(kOutOfMemory)) SetCondition(kOutOfMemory);
    if (InterlockedExchange(&boxShown, 1) == 0 && outOfMemoryBox) outOfMemoryBox();
    return true;
}

OutOfMemoryBox SetOutOfMemoryBox(OutOfMemoryBox box) {
    OutOfMemoryBox previous = outOfMemoryBox;
    outOfMemoryBox = box;
    return previous;
}

}  // namespace qv
