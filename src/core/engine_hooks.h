// EngineHooks: every operation a lower layer needs from a higher one, in one struct. The
// lower layer declares the hook's shape here and calls through it; the library's attach
// step (host/engine_state.cpp) fills in the whole struct once, before the first CodeUnit
// exists, so no hook is installed by a static constructor and all of them are listed
// in one place. A hook is null only before that; each caller says what it does then.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

class MacroContext;

struct EngineHooks {
    // Recording a raised error in the current context (engine/runtime_error).
    void (*raise)(int number, const wchar_t *text, long datum);
    // The host callback scope a call out opens (host/engine_guard): leave answers what
    // reenter takes back.
    void *(*leaveForCallOut)(MacroContext &context);
    void (*reenterAfterCallOut)(MacroContext &context, void *left);
};

void InstallEngineHooks(const EngineHooks &hooks);
const EngineHooks &Hooks();

}  // namespace qv
