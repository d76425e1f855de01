// EngineGuard and HostCallbackScope.
#include "host/engine_guard.h"

#include <float.h>

#include "host/code_unit.h"
#include "host/engine_state.h"
#include "host/macro_context.h"

namespace qv {

namespace {

// Surrounds engine work with the engine lock, float control word, error mode and current macro
// context, putting the previous values back on leaving. Guards on one unit form a stack through
// innermostGuard. A host callback scope leaves the innermost guard and enters it again when the
// scope ends.
constexpr unsigned kFloatMask = _MCW_EM | _MCW_RC | _MCW_PC | _MCW_IC;
constexpr UINT kEngineErrorMode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

}  // namespace

unsigned EngineFloatControl() { return _MCW_EM | _RC_NEAR | _PC_53 | _IC_AFFINE; }

// The guard chain is changed only under the engine lock: another thread may be
// waiting to push its own guard on the same unit.
EngineGuard::EngineGuard(CodeUnit &unit) : unit(unit), previous(nullptr) {
    Enter();
    previous = unit.innermostGuard;
    unit.innermostGuard = this;
}

EngineGuard::~EngineGuard() {
    // A guard that was left enters again, so the unlinking below also happens under the lock.
    if (!held) Enter();
    unit.innermostGuard = previous;
    Leave();
}

void EngineGuard::Enter() {
    if (held) return;
    EnterEngineLock();
    // Every call out leaves and enters again, and setting either state costs a call into
    // the system, so each is set only where the host's differs from the engine's (the
    // engine itself changes neither).
    floatControl = _control87(0, 0) & kFloatMask;
    if (floatControl != EngineFloatControl()) _control87(EngineFloatControl(), kFloatMask);
    errorMode = GetErrorMode();
    if (errorMode != kEngineErrorMode) SetErrorMode(kEngineErrorMode);
    previousContext = CurrentMacroContext();
    SetCurrentMacroContext(unit.Context());
    if (leftInside) SwitchCurrent(inside);
    leftInside = false;
    held = true;
}

bool EngineGuard::Leave() {
    if (!held) return false;
    held = false;
    inside = SaveCurrent();
    leftInside = true;
    SetCurrentMacroContext(previousContext);
    if (errorMode != kEngineErrorMode) SetErrorMode(errorMode);
    if (floatControl != EngineFloatControl()) _control87(floatControl, kFloatMask);
    LeaveEngineLock();
    return true;
}

HostCallbackScope::HostCallbackScope(MacroContext &context)
    : context(context), guard(static_cast<EngineGuard *>(LeaveForCallOut(context))) {}

HostCallbackScope::~HostCallbackScope() { ReenterAfterCallOut(context, guard); }

void *LeaveForCallOut(EngineContext &engineContext) {
    MacroContext &context = *AsMacroContext(&engineContext);
    EngineGuard *guard = context.owner ? context.owner->innermostGuard : nullptr;
    ++context.hostCallbackDepth;
    return guard && guard->Leave() ? guard : nullptr;
}

void ReenterAfterCallOut(EngineContext &context, void *left) {
    if (left) static_cast<EngineGuard *>(left)->Enter();
    --context.hostCallbackDepth;
}

}  // namespace qv
