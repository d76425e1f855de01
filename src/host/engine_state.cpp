// The process-wide engine state and the library's attach and detach steps.
#include "host/engine_state.h"

#include "core/engine_hooks.h"
#include "core/condition_flags.h"
#include "engine/frame.h"
#include "engine/runtime_error.h"
#include "host/code_unit.h"
#include "host/dialog_services.h"
#include "host/engine_guard.h"
#include "core/language_services.h"
#include "host/memory_reserve.h"
#include "core/library_instance.h"
#include "host/modal_frame.h"
#include "core/timer_window.h"
#include "macros/language_services.h"
#include "language/member_binding.h"
#include "language/member_call.h"
#include "language/statements/assignment.h"
#include "language/statements/declarations.h"
#include "language/statements/stream_table.h"
#include "quorvel.h"
#include "userdialog/user_dialog.h"

namespace qv {

namespace {

struct EngineState {
    bool attached = false;
    bool newerSystem = true;
    DWORD threadSlot = TLS_OUT_OF_INDEXES;
    // Serialises creation and destruction bookkeeping, which must not take the
    // engine lock (the first unit creates it, the last one deletes it).
    CRITICAL_SECTION unitsLock;
    CRITICAL_SECTION engineLock;
    bool engineLockReady = false;
    bool registryReady = false;
    long unitCount = 0;
    CodeUnit *first = nullptr;
    CodeUnit *last = nullptr;
    // Addresses of the units released most recently (a ring), so that an export called
    // with a unit after its last Release is refused instead of running freed memory.
    static constexpr int kReleasedSlots = 64;
    const void *released[kReleasedSlots] = {};
    int releasedNext = 0;
};

EngineState engine;
volatile LONG classLocks = 0;
volatile LONG fireObjects = 0;
INIT_ONCE attachOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK AttachOnce(PINIT_ONCE, PVOID instance, PVOID *) {
    // FALSE leaves attachOnce unfinished, so a later EnsureAttached tries again after a failed
    // reserve allocation.
    return ProcessAttach(static_cast<HINSTANCE>(instance)) ? TRUE : FALSE;
}

}  // namespace

// Every hook of the engine, from the layers that answer them.
EngineHooks AllHooks() {
    EngineHooks hooks = {};
    hooks.raise = RaiseInCurrentContext;
    hooks.leaveForCallOut = LeaveForCallOut;
    hooks.reenterAfterCallOut = ReenterAfterCallOut;
    hooks.defaultMemberType = ClassDefaultMemberType;
    hooks.classInterface = ClassInterface;
    hooks.openStream = OpenBinaryStream;
    hooks.indexObject = MemberCall::IndexDefault;
    hooks.lineCheck = StepCheck;
    hooks.defaultStatement = ParseNameStatement;
    hooks.objectClass = ObjectClassByName;
    hooks.objectClassName = ObjectClassName;
    hooks.language = &EngineLanguageServices();
    hooks.moduleLinks = &MacroModuleLinks();
    hooks.interactive = &ModalFrameHost();
    hooks.showDialog = ShowUserDialog;
    hooks.dialogFunction = AnswerDialogFunction;
    hooks.dialogServices = &ContextDialogs();
    return hooks;
}

bool ProcessAttach(HINSTANCE instance) {
    if (engine.attached) return true;
    SetLibraryInstance(instance);
    if (!AllocateReserve()) return false;
    engine.threadSlot = TlsAlloc();
    DWORD version = GetVersion();
    engine.newerSystem = LOBYTE(LOWORD(version)) > 3;
    InitializeCriticalSection(&engine.unitsLock);
    RegisterTimerWindowClass();
    InstallEngineHooks(AllHooks());
    engine.attached = true;
    return true;
}

void ProcessDetach() {
    if (!engine.attached) return;
    UnregisterTimerWindowClass();
    DeleteCriticalSection(&engine.unitsLock);
    FreeReserve();
    if (engine.threadSlot != TLS_OUT_OF_INDEXES) TlsFree(engine.threadSlot);
    engine.threadSlot = TLS_OUT_OF_INDEXES;
    engine.attached = false;
}

void EnsureAttached() {
    InitOnceExecuteOnce(&attachOnce, AttachOnce, LibraryInstance(), nullptr);
}

bool NewerSystem() { return engine.newerSystem; }

// A critical section is not fair: a thread that leaves it and enters again at once (the
// run loop at every yield and DoEvents) takes it back before a waiting thread wakes, so a
// host's watchdog thread could wait for ever to halt a looping macro. Waiters are counted,
// and a thread that leaves while others wait gives way until one of them has the lock
// (or a few seconds have passed).
namespace {
volatile LONG lockWaiters = 0;
volatile LONG lockAcquisitions = 0;
constexpr DWORD kGiveWayMilliseconds = 5000;   // a bound for a waiter that never runs
// How long a yield waits for the thread that asked for it to start waiting.
constexpr DWORD kYieldWaitMilliseconds = 50;
}  // namespace

void EnterEngineLock() {
    if (!TryEnterCriticalSection(&engine.engineLock)) {
        InterlockedIncrement(&lockWaiters);
        // A running macro gives the lock up at its next yield; ask for one, so a waiter
        // never depends on the host's pacing or on a yield someone else requested.
        SetCondition(kYieldRequested);
        EnterCriticalSection(&engine.engineLock);
        InterlockedDecrement(&lockWaiters);
    }
    InterlockedIncrement(&lockAcquisitions);
}

void LeaveEngineLock() {
    LONG seen = lockAcquisitions;
    bool outermost = engine.engineLock.RecursionCount == 1;
    LeaveCriticalSection(&engine.engineLock);
    if (!outermost || lockWaiters == 0) return;
    DWORD start = GetTickCount();
    while (lockAcquisitions == seen && lockWaiters > 0 && GetTickCount() - start < kGiveWayMilliseconds)
        Sleep(1);
}

void AwaitLockWaiter() {
    DWORD start = GetTickCount();
    while (lockWaiters == 0 && GetTickCount() - start < kYieldWaitMilliseconds) Sleep(1);
}

bool RegisterUnit(CodeUnit *unit) {
    EnterCriticalSection(&engine.unitsLock);
    bool ok = true;
    if (engine.unitCount == 0) {
        if (!engine.engineLockReady) InitializeCriticalSection(&engine.engineLock);
        engine.engineLockReady = true;
        LanguageServices *language = Language();
        engine.registryReady = language ? language->CreateKeywordRegistry() : false;
        ok = !language || engine.registryReady;
    }
    if (ok) {
        for (const void *&address : engine.released)
            if (address == unit) address = nullptr;   // the address is a live unit again
        unit->previousUnit = engine.last;
        unit->nextUnit = nullptr;
        if (engine.last) engine.last->nextUnit = unit;
        else engine.first = unit;
        engine.last = unit;
        ++engine.unitCount;
    }
    LeaveCriticalSection(&engine.unitsLock);
    return ok;
}

void UnregisterUnit(CodeUnit *unit) {
    EnterCriticalSection(&engine.unitsLock);
    if (unit->previousUnit) unit->previousUnit->nextUnit = unit->nextUnit;
    else if (engine.first == unit) engine.first = unit->nextUnit;
    if (unit->nextUnit) unit->nextUnit->previousUnit = unit->previousUnit;
    else if (engine.last == unit) engine.last = unit->previousUnit;
    unit->previousUnit = unit->nextUnit = nullptr;
    engine.released[engine.releasedNext] = unit;
    engine.releasedNext = (engine.releasedNext + 1) % EngineState::kReleasedSlots;
    if (--engine.unitCount == 0) {
        if (engine.registryReady && Language()) Language()->DestroyKeywordRegistry();
        engine.registryReady = false;
        DeleteCriticalSection(&engine.engineLock);
        engine.engineLockReady = false;
    }
    LeaveCriticalSection(&engine.unitsLock);
}

long LiveUnitCount() { return engine.unitCount; }

bool IsLiveUnit(const void *unit) {
    if (!unit || !engine.attached) return false;
    EnterCriticalSection(&engine.unitsLock);
    bool live = false;
    for (CodeUnit *u = engine.first; u && !live; u = u->nextUnit) live = u == unit;
    LeaveCriticalSection(&engine.unitsLock);
    return live;
}

bool IsReleasedUnit(const void *unit) {
    if (!unit || !engine.attached) return false;
    EnterCriticalSection(&engine.unitsLock);
    bool released = false;
    for (const void *address : engine.released) released = released || address == unit;
    LeaveCriticalSection(&engine.unitsLock);
    return released;
}
CodeUnit *FirstUnit() { return engine.first; }

void AddFireObject() { InterlockedIncrement(&fireObjects); }
void RemoveFireObject() { InterlockedDecrement(&fireObjects); }

MacroContext *DrivingContext() {
    if (engine.threadSlot == TLS_OUT_OF_INDEXES) return nullptr;
    return static_cast<MacroContext *>(TlsGetValue(engine.threadSlot));
}

void SetDrivingContext(MacroContext *context) {
    if (engine.threadSlot != TLS_OUT_OF_INDEXES) TlsSetValue(engine.threadSlot, context);
}

}  // namespace qv

extern "C" BOOL WINAPI QV_CodeClassLock(int n) {
    // Only the sign counts: 5 adds one lock, -5 takes one away and 0 just asks whether the library
    // is in use.
    if (n > 0) InterlockedIncrement(&qv::classLocks);
    if (n < 0) InterlockedDecrement(&qv::classLocks);
    return qv::classLocks != 0 || qv::engine.unitCount != 0 || qv::fireObjects != 0;
}

extern "C" void WINAPI QV_Yield(void) { qv::SetCondition(qv::kYieldRequested); }
