// The memory reserve: two blocks allocated at library load and given back, one at a
// time, when a heap allocation fails, so that the engine can still report the
// condition. Once the first block is gone the engine is in the out-of-memory state.
#pragma once

namespace qv {

// Allocates both blocks and installs the failed-allocation handler; false when the
// 1000-byte block cannot be allocated.
bool AllocateReserve();
void FreeReserve();

// What the failed-allocation handler does: gives back the next reserve block; false
// when both are gone (the allocation then fails).
bool ReleaseReserveBlock();

// The out-of-memory test of every guarded operation: false while the first block is
// present; afterwards sets ConditionFlags bit 4, shows the box once per process and
// answers true.
bool OutOfMemory();

// The box is a system-modal "Out of memory.  Please shut down all applications and
// restart windows." captioned "Quorvel Basic"; tests replace it to avoid blocking.
using OutOfMemoryBox = void (*)();
OutOfMemoryBox SetOutOfMemoryBox(OutOfMemoryBox box);

}  // namespace qv
