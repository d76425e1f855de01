// EngineGuard: what every CodeUnit operation holds for its duration. It takes the
// process-wide engine lock, gives the engine its floating-point control word and
// system error mode, and makes the unit's context the current one; leaving undoes all
// of it in reverse order. HostCallbackScope releases the innermost guard of a context
// around a call into code that may call back (the host, boxes, dialogs, servers); the
// door out of the engine (core/call_out.h) opens the same scope for every call out.
#pragma once

#include <windows.h>

#include "core/current.h"

namespace qv {

class CodeUnit;
class EngineContext;
class MacroContext;

class EngineGuard {
public:
    explicit EngineGuard(CodeUnit &unit);
    ~EngineGuard();
    EngineGuard(const EngineGuard &) = delete;
    EngineGuard &operator=(const EngineGuard &) = delete;

    // Leave and re-enter while the guard stays on its unit's chain (host callbacks).
    // Leave answers whether the guard was held, so that a scope re-enters only what it
    // left.
    bool Leave();
    void Enter();

private:
    CodeUnit &unit;
    EngineGuard *previous;
    MacroContext *previousContext = nullptr;
    // The current pointers as the engine had them when the guard left for a call out:
    // a compile in progress has its module's pool (and maybe a nested compiler) current,
    // which the context alone does not name.
    CurrentSet inside;
    bool leftInside = false;
    unsigned floatControl = 0;
    UINT errorMode = 0;
    bool held = false;
};

// Host callback scope: counts the context's host-callback depth and leaves the owner's
// innermost guard for the scope's lifetime. Without a guard only the depth counts.
class HostCallbackScope {
public:
    explicit HostCallbackScope(MacroContext &context);
    ~HostCallbackScope();
    HostCallbackScope(const HostCallbackScope &) = delete;
    HostCallbackScope &operator=(const HostCallbackScope &) = delete;

private:
    MacroContext &context;
    EngineGuard *guard;   // the guard left, null when none was held
};

// The scope's two halves, as the door out of the engine is given them at library load:
// Leave answers the guard it left (null when none was held).
void *LeaveForCallOut(EngineContext &context);
void ReenterAfterCallOut(EngineContext &context, void *left);

// The engine's floating-point control word: all exceptions masked, round to nearest,
// 53-bit precision, affine infinity.
unsigned EngineFloatControl();

}  // namespace qv
