// The process-wide copy of the current context's ConditionFlags and its lock.
#include "core/condition_flags.h"

#include <windows.h>

namespace qv {

volatile uint8_t processConditions = 0;

namespace {

// Initialised on first use: bits may be set before any CodeUnit exists (QV_Yield, the
// out-of-memory handler), and static initialisation order across files is not fixed.
CRITICAL_SECTION &ConditionLock() {
    static CRITICAL_SECTION lock;
    static bool ready = [] {
        InitializeCriticalSection(&lock);
        return true;
    }();
    (void)ready;
    return lock;
}

uint8_t *boundBits = nullptr;

class Locked {
public:
    Locked() { EnterCriticalSection(&ConditionLock()); }
    ~Locked() { LeaveCriticalSection(&ConditionLock()); }
};

}  // namespace

void SetCondition(uint8_t bits) {
    Locked lock;
    processConditions = static_cast<uint8_t>(processConditions | bits);
    if (boundBits) *boundBits = static_cast<uint8_t>(*boundBits | bits);
}

void ClearCondition(uint8_t bits) {
    Locked lock;
    processConditions = static_cast<uint8_t>(processConditions & ~bits);
    if (boundBits) *boundBits = static_cast<uint8_t>(*boundBits & ~bits);
}

void BindConditionBits(uint8_t *contextBits) {
    Locked lock;
    boundBits = contextBits;
    // A yield asked for by another thread while no context was bound (the running one was
    // in a host callback) stays asked for, as the memory condition does: dropping it here
    // left a waiting thread waiting.
    uint8_t kept = static_cast<uint8_t>(processConditions & (kOutOfMemory | kYieldRequested));
    processConditions = static_cast<uint8_t>((contextBits ? *contextBits : 0) | kept);
}

uint8_t TakeConditions(uint8_t clearBits) {
    Locked lock;
    uint8_t bits = static_cast<uint8_t>(processConditions | (boundBits ? *boundBits : 0));
    processConditions = static_cast<uint8_t>(processConditions & ~clearBits);
    if (boundBits) *boundBits = static_cast<uint8_t>(*boundBits & ~clearBits);
    return bits;
}

}  // namespace qv
