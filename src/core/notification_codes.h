// The notification codes the engine sends through the callback's Notify. They leave
// the process (hosts switch on them), so each is defined once here and never reused.
#pragma once

#define QV_NOTIFICATIONS(X) \
    X(ErrorStopped, 0)      /* a run-time error stopped the macro, syntax errors, ErrorDesc put */ \
    X(Activated, 1)         /* idle to active: the first RunRecord was created */ \
    X(Idle, 2)              /* the last RunRecord ended */ \
    X(Stopped, 3)           /* active to stopped */ \
    X(Continued, 4)         /* stopped to active */ \
    X(ErrorReady, 5)        /* the error record is ready to be read */ \
    X(DialogOpening, 6)     /* a modal dialog is about to be shown */ \
    X(DialogClosed, 7)      /* a modal dialog was closed */ \
    X(StepDeferred, 8)      /* a command was deferred, or a step finished */ \
    X(ModuleLoaded, 9) \
    X(ModuleUnloaded, 10) \
    X(HaltedIdle, 13)       /* Halt or HaltAll found or left the context idle */

namespace qv {

enum class Notification : short {
#define X(name, code) name = code,
    QV_NOTIFICATIONS(X)
#undef X
};

}  // namespace qv
