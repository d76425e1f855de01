// The process-wide current-context pointers and their switch.
#include "core/current.h"

namespace qv {

namespace current {
// There is one set for the whole process, not one per thread, so a switch shows on every thread.
EngineContext *context = nullptr;
Compiler *compiler = nullptr;
ValueStack *valueStack = nullptr;
Arena *arena = nullptr;
ContinuationStack *continuations = nullptr;
CodePool *codePool = nullptr;
CodePool *runPool = nullptr;
}  // namespace current

// Copies the pointers only, not what they point to. A pointer added to the set must be added here
// and in SwitchCurrent, or it would not be restored.
CurrentSet SaveCurrent() {
    CurrentSet saved;
    saved.context = current::context;
    saved.compiler = current::compiler;
    saved.valueStack = current::valueStack;
    saved.arena = current::arena;
    saved.continuations = current::continuations;
    saved.codePool = current::codePool;
    saved.runPool = current::runPool;
    return saved;
}

CurrentSet SwitchCurrent(const CurrentSet &next) {
    // Saved before the first assignment. Passing the returned set back undoes the switch.
    CurrentSet previous = SaveCurrent();
    current::context = next.context;
    current::compiler = next.compiler;
    current::valueStack = next.valueStack;
    current::arena = next.arena;
    current::continuations = next.continuations;
    current::codePool = next.codePool;
    current::runPool = next.runPool;
    return previous;
}

}  // namespace qv
