// Progress: the record of one activation of a code object on the ContinuationStack.
//
// The record, not the code object, holds where an activation stands, so one compiled
// object can be active several times at once (recursion). State 0 is the start; a Step
// may keep any non-negative private state while it waits, or hand the record to
// another object by replacing the continuation (states -2 and -3 tell that object how
// it was entered); -1 marks a finished object, popped without being stepped.
#pragma once

#include <stdint.h>

namespace qv {

class CodeObject;

enum ProgressState : int32_t {
    kStateStart = 0,
    kStateFinished = -1,
    kStateNextBranch = -2,   // a jump to the next branch of an If or Select Case chain
    kStateReentered = -3,    // a construct's line entered from the construct itself
};

struct Progress {
    CodeObject *continuation;
    int32_t state;
};

}  // namespace qv
