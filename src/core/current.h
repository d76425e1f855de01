// The current context: process-wide pointers through which all engine code reaches the
// running context's stacks, allocators and compiler.
//
// Only the EngineGuard switches these (on entry it installs its unit's context and
// remembers the previous set, on exit it puts that set back), so engine code never
// needs a CodeUnit pointer. A null pointer means no context is current; the code pool
// pointer is null whenever compiled code should come from the ordinary heap.
#pragma once

namespace qv {

class Arena;
class CodePool;
class Compiler;
class ContinuationStack;
class EngineContext;
class ValueStack;

namespace current {

extern EngineContext *context;
extern Compiler *compiler;
extern ValueStack *valueStack;
extern Arena *arena;
extern ContinuationStack *continuations;
// The pool compiled code is allocated from: the module being built or destroyed, the
// engine's default pool, or null for the heap.
extern CodePool *codePool;
// The running context's run-time pool ("STACK"): run records, frames, storage blocks.
extern CodePool *runPool;

}  // namespace current

// One complete set of current pointers, so a guard can switch and restore them together.
struct CurrentSet {
    EngineContext *context = nullptr;
    Compiler *compiler = nullptr;
    ValueStack *valueStack = nullptr;
    Arena *arena = nullptr;
    ContinuationStack *continuations = nullptr;
    CodePool *codePool = nullptr;
    CodePool *runPool = nullptr;
};

// Installs the given set and answers the set that was current before.
CurrentSet SwitchCurrent(const CurrentSet &next);
CurrentSet SaveCurrent();

}  // namespace qv
