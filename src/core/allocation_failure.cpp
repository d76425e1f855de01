// The injection counters and the library's operator new and delete, which ask them.
// The failure injected here never calls the new-handler: the memory reserve stays, so
// the engine reports an ordinary 10001 rather than entering the out-of-memory state.
#include "core/allocation_failure.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

namespace qv::allocation_failure {

namespace {

volatile LONG armed = 0;
volatile LONG failAt = 0;
volatile LONG counted = 0;
volatile LONG live = 0;
volatile LONG outside = 0;   // call outs in progress
void *failedStack[13];

// Where each counted block that is still live was made, for a test to print a leak.
constexpr LONG kTracedBlocks = 4096;
constexpr int kTracedFrames = 10;
void *tracedStacks[kTracedBlocks][kTracedFrames];
volatile LONG nextTrace = 0;

}  // namespace

void FailNth(long n) {
    InterlockedExchange(&counted, 0);
    if (!armed) {
        InterlockedExchange(&nextTrace, 0);
        memset(tracedStacks, 0, sizeof tracedStacks);
    }
    InterlockedExchange(&failAt, n);
    InterlockedExchange(&armed, 1);
}

void Disarm() {
    InterlockedExchange(&armed, 0);
    InterlockedExchange(&failAt, 0);
    InterlockedExchange(&outside, 0);
}

long Allocations() { return counted; }
long LiveBlocks() { return live; }

void **LastFailedStack() { return failedStack; }

void LeaveEngine() {
    if (armed) InterlockedIncrement(&outside);
}

void EnterEngine() {
    if (outside > 0) InterlockedDecrement(&outside);
}

bool FailThisOne() {
    if (!armed || outside > 0) return false;
    LONG number = InterlockedIncrement(&counted);
    if (failAt <= 0 || number != failAt) return false;
    RtlCaptureStackBackTrace(0, 12, failedStack, nullptr);
    return true;
}

// The operator new blocks carry a word in front saying whether they were counted, so a
// block made before arming and freed while armed does not unbalance the count. The
// word is a double wide, which keeps malloc's alignment.
void DeleteBlock(void *p) {
    if (!p) return;
    void *raw = static_cast<char *>(p) - sizeof(double);
    LONG *header = static_cast<LONG *>(raw);
    if (header[0]) {
        InterlockedDecrement(&live);
        if (header[1] >= 0 && header[1] < kTracedBlocks) tracedStacks[header[1]][0] = nullptr;
    }
    free(raw);
}

void *Counted(void *raw) {
    LONG *header = static_cast<LONG *>(raw);
    header[0] = armed != 0;
    header[1] = -1;
    if (header[0]) {
        InterlockedIncrement(&live);
        LONG slot = InterlockedIncrement(&nextTrace) - 1;
        if (slot < kTracedBlocks) {
            header[1] = slot;
            RtlCaptureStackBackTrace(0, kTracedFrames, tracedStacks[slot], nullptr);
        }
    }
    return static_cast<char *>(raw) + sizeof(double);
}

void PrintLiveBlocks() {
    LONG end = nextTrace < kTracedBlocks ? nextTrace : kTracedBlocks;
    for (LONG i = 0; i < end; ++i) {
        if (!tracedStacks[i][0]) continue;
        fprintf(stderr, "live block made at");
        for (int k = 0; k < kTracedFrames && tracedStacks[i][k]; ++k)
            fprintf(stderr, " %p", tracedStacks[i][k]);
        fprintf(stderr, "\n");
    }
}

// The standard loop: a failed allocation (not an injected one) calls the new-handler,
// which gives back memory or removes itself, and tries again.
void *NewBlock(size_t bytes) {
    if (FailThisOne()) return nullptr;
    for (;;) {
        void *raw = malloc(bytes + sizeof(double));
        if (raw) return Counted(raw);
        std::new_handler handler = std::get_new_handler();
        if (!handler) return nullptr;
        handler();
    }
}

}  // namespace qv::allocation_failure

namespace {

void *Throwing(size_t bytes) {
    void *p = qv::allocation_failure::NewBlock(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void *NotThrowing(size_t bytes) noexcept { return qv::allocation_failure::NewBlock(bytes ? bytes : 1); }

}  // namespace

void *operator new(size_t bytes) { return Throwing(bytes); }
void *operator new[](size_t bytes) { return Throwing(bytes); }
void *operator new(size_t bytes, const std::nothrow_t &) noexcept { return NotThrowing(bytes); }
void *operator new[](size_t bytes, const std::nothrow_t &) noexcept { return NotThrowing(bytes); }
void operator delete(void *p) noexcept { qv::allocation_failure::DeleteBlock(p); }
void operator delete[](void *p) noexcept { qv::allocation_failure::DeleteBlock(p); }
void operator delete(void *p, size_t) noexcept { qv::allocation_failure::DeleteBlock(p); }
void operator delete[](void *p, size_t) noexcept { qv::allocation_failure::DeleteBlock(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept {
    qv::allocation_failure::DeleteBlock(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
    qv::allocation_failure::DeleteBlock(p);
}
