// The codes of the MacroContext's Command operation and the states it answers. A
// pending command is stored by code, so the numbers are fixed here once.
#pragma once

#define QV_COMMANDS(X) \
    X(RunToDepth, 0) \
    X(StepLine, 1) \
    X(Unwind, 2) \
    X(HaltAll, 3) \
    X(EndRun, 4) \
    X(Halt, 5) \
    X(Stop, 6) \
    X(Continue, 7) \
    X(Query, 8) \
    X(None, 9)      /* marker of an empty pending command */

namespace qv {

enum class CommandCode : int {
#define X(name, code) name = code,
    QV_COMMANDS(X)
#undef X
};

// What Command answers: the resulting state, or Busy when it refused.
enum class CommandResult : int { Idle = 0, Active = 1, Stopped = 2, Busy = 3 };

// The context's run state.
enum class RunState : int { Idle = 0, Active = 1, Stopped = -1 };

}  // namespace qv
