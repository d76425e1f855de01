// The MacroContext's state machine (Command), the run driver, its turns and the
// condition check between steps.
#include <windows.h>

#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "engine/runtime_error.h"
#include "engine/runtime_error_frame.h"
#include "host/code_unit.h"
#include "host/engine_guard.h"
#include "host/engine_state.h"
#include "core/language_services.h"
#include "host/macro_context.h"
#include "engine/run_record.h"
#include "language/statements/stream_table.h"

namespace qv {

namespace {

constexpr DWORD kDoEventsInterval = 100;   // milliseconds between host DoEvents calls
// The condition check takes these bits; out of memory (4) and an evaluation error (8)
// stay until their own end.
constexpr uint8_t kTakenConditions = static_cast<uint8_t>(~(kOutOfMemory | kEvaluationError));

bool IsRunRecord(const Progress *record, const RunRecord *run) {
    return record && run && record->continuation == run;
}

}  // namespace

// Indexed by CommandCode: generated from the command list, each row the step of the same
// name, so row n is the step of code n as long as the list holds the codes in order.
const MacroContext::CommandStep MacroContext::kCommandSteps[] = {
#define X(name, code) &MacroContext::name,
    QV_COMMANDS(X)
#undef X
};

namespace {

constexpr int kCommandCodes[] = {
#define X(name, code) code,
    QV_COMMANDS(X)
#undef X
};

constexpr bool CodesInListOrder() {
    for (int i = 0; i < static_cast<int>(sizeof kCommandCodes / sizeof kCommandCodes[0]); ++i)
        if (kCommandCodes[i] != i) return false;
    return true;
}

static_assert(CodesInListOrder(), "the command list must hold the codes 0, 1, 2 ... in order");

}  // namespace

CommandResult MacroContext::Command(CommandCode code, int argument) {
    int index = static_cast<int>(code);
    if (index < 0 || index > static_cast<int>(CommandCode::None)) return Answer();
    if (code != CommandCode::Query && reporting) return CommandResult::Busy;
    return (this->*kCommandSteps[index])(argument);
}

CommandResult MacroContext::Answer() const {
    switch (state) {
    case RunState::Idle: return CommandResult::Idle;
    case RunState::Active: return CommandResult::Active;
    case RunState::Stopped: return CommandResult::Stopped;
    }
    return CommandResult::Idle;
}

CommandResult MacroContext::RunToDepth(int depth) {
    if (state != RunState::Active) return Answer();
    if (IsRunning()) return CommandResult::Busy;
    StepMode mode = depth < 0 ? StepMode::Trace : StepMode::Run;
    if (depth < 0) depth = 0;
    if (depth > stackDepth) return Answer();
    return StartRunLoop(depth, mode);
}

CommandResult MacroContext::StepLine(int) {
    if (state != RunState::Active) return Answer();
    if (IsRunning()) return CommandResult::Busy;
    return StartRunLoop(0, StepMode::StopAtNewLine);
}

// A run requested while another context of this thread is inside a step (the host
// reacting to a callback) is parked there, never run recursively.
CommandResult MacroContext::StartRunLoop(int depth, StepMode mode) {
    MacroContext *driving = DrivingContext();
    pacing = doEvents ? Pacing::On : Pacing::Off;
    stepMode = mode;
    targetDepth = depth;
    if (driving && driving != this && driving->InsideStep()) {
        if (mode == StepMode::StopAtNewLine || driving->waitingUnit) return CommandResult::Busy;
        driving->waitingUnit = this;
        driving->SetConditions(kDeferredCommand);
        return Answer();
    }
    RunDriver();
    return Answer();
}

void MacroContext::RunDriver() {
    running = RunLoop::BetweenSteps;
    if (pacing != Pacing::Off) RunCooperatively();
    else
        while (Turn(TurnMode::Normal)) {}
    if (currentRun) {
        PopFinishedRuns();
        if (ConditionPending()) ConditionCheck();
    }
    running = RunLoop::Outside;
}

// The contexts driving one thread share it: this one runs nested turns (each ends
// after a host DoEvents), then lets its predecessors down the chain have theirs.
void MacroContext::RunCooperatively() {
    MacroContext *previous = DrivingContext();
    SetDrivingContext(this);
    predecessor = previous;
    if (previous) previous->successor = this;
    if (!predecessor) {
        while (Turn(TurnMode::Normal)) {}
    } else {
        for (;;) {
            while (Turn(TurnMode::Nested)) {}
            if (!Turn(TurnMode::Test)) break;
            HostCallbackScope scope(*this);
            for (EngineContext *p = predecessor; p; p = p->predecessor) AsMacroContext(p)->RunAsPredecessor();
        }
    }
    SetDrivingContext(previous);
    if (previous) previous->successor = nullptr;
    predecessor = nullptr;
}

void MacroContext::RunAsPredecessor() {
    if (!owner) return;
    EngineGuard guard(*owner);
    while (Turn(TurnMode::Nested)) {}
}

void MacroContext::RunWaitingUnit() {
    MacroContext *waiting = waitingUnit;
    waitingUnit = nullptr;
    if (!waiting || !waiting->owner) return;
    HostCallbackScope scope(*this);
    EngineGuard guard(*waiting->owner);
    waiting->owner->AddRef();
    waiting->RunDriver();
    waiting->owner->Release();
}

bool MacroContext::Turn(TurnMode mode) {
    if (ConditionPending()) ConditionCheck();
    if (state != RunState::Active || stackDepth < targetDepth || stepMode == StepMode::Finished) return false;
    if (mode == TurnMode::Test) return true;
    running = mode == TurnMode::Nested ? RunLoop::InNestedStep : RunLoop::InStep;
    if (continuation) continuation->StepInnermost();
    running = RunLoop::BetweenSteps;
    if (ConditionPending()) {
        if (waitingUnit) RunWaitingUnit();
        ConditionCheck();
    }
    if (pacing == Pacing::On) {
        DWORD now = GetTickCount();
        if (now != lastTickSeen) {
            lastTickSeen = now;
            if (now - lastDoEventsTick >= kDoEventsInterval) pacing = Pacing::Due;
        }
    }
    if (pacing == Pacing::Due) {
        pacing = Pacing::On;
        HostDoEvents();
        if (ConditionPending()) ConditionCheck();
        if (mode == TurnMode::Nested) return false;
    }
    return !(stoppedByError && !Evaluating());
}

void MacroContext::ConditionCheck() {
    uint8_t bits = TakeConditions(kTakenConditions);
    if (bits & kOutOfMemory) RaiseError(ErrorCode::OutOfMemory);
    if (bits & kDeferredCommand) {
        RunLoop saved = running;
        running = RunLoop::Outside;
        if (pendingStart) {
            BSTR start = pendingStart;
            pendingStart = nullptr;
            if (Language()) Language()->StartPending(*this, start);
            SysFreeString(start);
        }
        if (pendingCommand != CommandCode::None) {
            CommandCode code = pendingCommand;
            pendingCommand = CommandCode::None;
            Command(code, pendingArgument);
        }
        running = saved;
    }
    if ((bits & (kRunTimeErrorPending | kEvaluationError)) && state != RunState::Idle)
        DispatchPendingError(*this);
    if ((bits & kYieldRequested) && owner && owner->innermostGuard) {
        AwaitLockWaiter();
        if (owner->innermostGuard->Leave()) owner->innermostGuard->Enter();
    }
}

void MacroContext::PopFinishedRuns() {
    while (continuation && currentRun &&
           IsRunRecord(continuation->Top(), currentRun))
        continuation->Pop();
}

void MacroContext::PopWholeStack() {
    if (continuation) {
        continuation->ClearPending();
        continuation->PopTo(0);
    }
}

// To defer: this context and every context that took the thread over after it (those
// with a stop) get the command for the condition check at the end of the step.
void MacroContext::Defer(CommandCode code, int argument) {
    for (MacroContext *c = this; c; c = AsMacroContext(c->successor)) {
        CommandCode deferred = c == this ? code : CommandCode::Stop;
        if (deferred != CommandCode::HaltAll && c->pendingCommand != CommandCode::None)
            continue;
        c->Notify(Notification::StepDeferred);
        c->pendingCommand = deferred;
        c->pendingArgument = c == this ? argument : 0;
        c->SetConditions(kDeferredCommand);
    }
}

CommandResult MacroContext::Unwind(int depth) {
    if (Evaluating()) return Stop(0);
    if (IsRunning()) {
        Defer(CommandCode::Unwind, depth);
        return Answer();
    }
    stoppedByError = false;
    if (depth < 0) depth = 0;
    while (stackDepth > depth && topFrame) topFrame->UnwindAndPop();
    PopFinishedRuns();
    return Answer();
}

CommandResult MacroContext::HaltAll(int) {
    if (Evaluating()) return Stop(0);
    if (hostCallbackDepth > 0 && modal && !halting) CloseInnermostModal();
    if (IsRunning()) {
        pacing = Pacing::Off;
        Defer(CommandCode::HaltAll, 0);
        return Answer();
    }
    if (state == RunState::Active) {
        state = RunState::Stopped;
        // A stopped macro may never go on (an error stop, a host that halts it):
        // what its streams buffer is on disk before the host hears of the stop.
        FlushContextStreams(this);
        Notify(Notification::Stopped);
    }
    if (hostCallbackDepth > 0) return Answer();
    stoppedByError = false;
    PopWholeStack();
    return EndCurrentRun(false);
}

// The innermost dialog is ended as if the user had cancelled it (OK when it has no
// Cancel button); the halt goes on once its message loop has returned.
void MacroContext::CloseInnermostModal() {
    if (!modal->window) return;
    halting = true;
    modal->closedByHalt = true;
    HWND window = modal->window;
    int button = GetDlgItem(window, IDCANCEL) ? IDCANCEL : IDOK;
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
    halting = false;
}

CommandResult MacroContext::EndRun(int) {
    if (!Evaluating() && IsRunning()) return Answer();
    return EndCurrentRun(true);
}

CommandResult MacroContext::Halt(int) {
    if (Evaluating()) return Stop(0);
    if (IsRunning()) {
        pacing = Pacing::Off;
        Defer(CommandCode::Halt, 0);
        return Answer();
    }
    // The halted run takes its error stop with it: an outer run it leaves stopped
    // resumes with Continue instead of reporting that error again.
    stoppedByError = false;
    return EndCurrentRun(false);
}

// Codes 4 and 5 (and 3 after popping everything): the current run and everything
// above it go; code 4 stops there when an outer run remains.
CommandResult MacroContext::EndCurrentRun(bool stopAtOuterRun) {
    if (currentRun && continuation) {
        uint32_t index = currentRun->stackIndex;
        continuation->ClearPending();
        if (index < continuation->Depth()) continuation->PopTo(index);
    }
    if (stopAtOuterRun && currentRun) return Answer();
    return StopNow(!stopAtOuterRun);
}

CommandResult MacroContext::Stop(int) {
    if (IsRunning()) {
        pacing = Pacing::Off;
        Defer(CommandCode::Stop, 0);
        return Answer();
    }
    return StopNow(false);
}

CommandResult MacroContext::StopNow(bool afterHalt) {
    if (state == RunState::Active) {
        state = RunState::Stopped;
        // A stopped macro may never go on (an error stop, a host that halts it):
        // what its streams buffer is on disk before the host hears of the stop.
        FlushContextStreams(this);
        Notify(Notification::Stopped);
    } else if (state == RunState::Idle && afterHalt) {
        Notify(Notification::HaltedIdle);
    }
    return Answer();
}

CommandResult MacroContext::Continue(int) {
    if (IsRunning()) return Answer();
    if (!Evaluating() && stoppedByError) {
        ReportError(*this);
        return Answer();
    }
    if (state == RunState::Stopped) {
        state = RunState::Active;
        Notify(Notification::Continued);
    }
    return Answer();
}

CommandResult MacroContext::Query(int) { return Answer(); }
CommandResult MacroContext::None(int) { return Answer(); }

}  // namespace qv
