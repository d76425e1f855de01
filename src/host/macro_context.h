// MacroContext: the execution context of one CodeUnit. It holds the run state machine
// (Command), the run driver and its turns, the condition check between steps, the
// error record and pending error, and the installed callback through which every
// notification goes. All engine code reaches the context of the operation in progress
// through CurrentMacroContext(), which only the EngineGuard switches.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <stdint.h>

#include "core/modal_record.h"
#include "host/command_codes.h"
#include "language/blocked_keywords.h"
#include "host/notification_codes.h"

namespace qv {

class CodeUnit;
class Compiler;
class CodePool;
class Arena;
class ValueStack;
class ContinuationStack;
class RunRecord;
class ErrorFrame;
class CompilePosition;
struct ModuleSet;

// What the host reads after an operation (ErrorDesc, ErrorLine, ...).
struct ErrorRecord {
    long number = 0;
    BSTR description = nullptr;
    BSTR macroName = nullptr;
    BSTR lineText = nullptr;
    long lineNumber = 0;
    long offset = -1;

    void Clear();   // number 0, empty texts, zeros, offset -1
};

// The raised error that has not been dispatched yet (number 0: none).
struct PendingError {
    int number = 0;
    BSTR text = nullptr;
    long datum = 0;

    void Clear();
};

// An expression evaluation in progress (Evaluate, watch and immediate panes, a host
// Call, a handler or fire call).
struct Evaluation {
    Evaluation *outer = nullptr;
    ErrorFrame *startFrame = nullptr;   // the top frame when the evaluation began
};

// Where the run loop of a context is.
enum class RunLoop : int {
    Outside = 0,        // no run loop of the context is on the machine stack
    BetweenSteps = 1,
    InStep = -1,
    InNestedStep = -2,  // a nested turn, while another context drives the thread
};

// How a run stops: not by itself, at the next new line of the top frame, or never, with
// every line traced; Finished once a step has reached its new line.
enum class StepMode : int { Finished = -1, Run = 0, StopAtNewLine = 1, Trace = 2 };

// What an operation in progress may leave half-done when something is thrown through it
// (see RecoverFromThrow).
struct EntryState {
    Evaluation *evaluations = nullptr;
    ModalRecord *modal = nullptr;
    RunLoop running = RunLoop::Outside;
    bool reporting = false;
    bool halting = false;
};

// Turn modes of the run driver.
enum class TurnMode : int { Normal = 0, Nested = 1, Test = -1 };

// The do-events pacing of a run.
enum class Pacing : int { Off = 0, On = 1, Due = -1 };

class MacroContext {
public:
    explicit MacroContext(CodeUnit *owner);
    ~MacroContext();

    // Caption, stacks and pools; callback is referenced. False when memory ran out.
    bool Initialise(IDispatch *defaultCallBack);

    // The state machine (codes of CommandCode); answers a CommandResult.
    CommandResult Command(CommandCode code, int argument = 0);
    bool Turn(TurnMode mode);
    void ConditionCheck();
    // The driver of a run whose pacing, step mode and target depth are set.
    void RunDriver();
    // Pops every RunRecord that lies on top of the continuation stack.
    void PopFinishedRuns();

    // Notifications and the other calls into the host; each runs in a host callback
    // scope. Notify does nothing without a callback.
    void Notify(Notification code);
    // The host's DoEvents (not while an engine dialog is open); answers whether the
    // run may go on: no condition but a yield pending and the state still active.
    bool HostDoEvents();
    void DebugPrint(const wchar_t *text, UINT length);
    // A Step reached its next line: the query command is deferred (notification 8) so
    // that the run loop returns at the end of the step in progress.
    void EndStepAfterThisStep() { Defer(CommandCode::Query, 0); }
    HWND OwnerWindow();
    BSTR ReadMacro(BSTR macroName);   // null when the macro does not exist

    // RunRecords and ModalRecords call these as they come and go.
    void RunRecordCreated(RunRecord *record);
    void RunRecordDestroyed(RunRecord *record);
    ModalRecord *PushModal();
    // Pushes a record the caller made (null: out of memory, answered as null).
    ModalRecord *PushModal(ModalRecord *record);
    void PopModal(ModalRecord *record);

    bool Evaluating() const { return evaluations != nullptr; }
    bool InsideStep() const { return running == RunLoop::InStep || running == RunLoop::InNestedStep; }
    bool IsRunning() const { return running != RunLoop::Outside; }
    RunState State() const { return state; }
    void PushEvaluation(Evaluation &evaluation);
    void PopEvaluation(Evaluation &evaluation);

    // Sets or clears condition bits of this context whether or not it is current.
    void SetConditions(uint8_t bits);
    void ClearConditions(uint8_t bits);

    // An exported operation saves this at its start; when something was thrown through
    // it, RecoverFromThrow puts back what the operation had changed, ends every run that
    // the operation itself had started (all of them when none was in progress at its
    // start), and leaves error 10001 in the error record, and pending for a run that
    // goes on.
    EntryState SaveEntryState() const;
    // Error 10001 in the error record, for an operation that ran out of memory.
    void RecordOutOfMemory();
    void RecoverFromThrow(const EntryState &entry);

    // Fields (see the table of the context in the design notes of README.md).
    IDispatch *callback = nullptr;
    BSTR caption = nullptr;
    VARIANT_BOOL doEvents = VARIANT_TRUE;
    CodeUnit *owner;
    Compiler *compiler = nullptr;
    CodePool *buildPool = nullptr;     // the module being built or destroyed
    CodePool *stackPool = nullptr;     // "STACK": run records and call frames
    CodePool *activePool = nullptr;
    Arena *arena = nullptr;
    CommandCode pendingCommand = CommandCode::None;
    int pendingArgument = 0;
    BSTR pendingStart = nullptr;       // macro name and command text to start
    MacroContext *waitingUnit = nullptr;
    RunState state = RunState::Idle;
    int hostCallbackDepth = 0;
    RunLoop running = RunLoop::Outside;
    Pacing pacing = Pacing::Off;
    StepMode stepMode = StepMode::Run;
    bool halting = false;
    ModalRecord *modal = nullptr;
    Evaluation *evaluations = nullptr;
    bool reporting = false;
    bool stoppedByError = false;
    ErrorRecord errorRecord;
    PendingError pendingError;
    uint8_t conditions = 0;
    int stackDepth = 0;
    int targetDepth = 0;
    MacroContext *predecessor = nullptr;   // drove this thread before this one
    MacroContext *successor = nullptr;     // took the thread over after this one
    RunRecord *currentRun = nullptr;
    ErrorFrame *topFrame = nullptr;
    ContinuationStack *continuation = nullptr;
    ValueStack *values = nullptr;
    ModuleSet *modules = nullptr;          // the macro manager's lists
    CompilePosition *compilePosition = nullptr;
    int errorLimit = 1;                    // compile errors reported per module compile
    int compileErrorCount = 0;             // the compiler sets it to 0 at a module's start
    BlockedKeywords blockedKeywords;
    DWORD lastDoEventsTick = 0;
    DWORD lastTickSeen = 0;

private:
    using CommandStep = CommandResult (MacroContext::*)(int argument);
    static const CommandStep kCommandSteps[];

    CommandResult RunToDepth(int depth);
    CommandResult StepLine(int argument);
    CommandResult Unwind(int depth);
    CommandResult HaltAll(int argument);
    CommandResult EndRun(int argument);
    CommandResult Halt(int argument);
    CommandResult Stop(int argument);
    CommandResult Continue(int argument);
    CommandResult Query(int argument);
    CommandResult None(int argument);   // the empty pending command

    CommandResult StartRunLoop(int depth, StepMode mode);
    CommandResult EndCurrentRun(bool stopAtOuterRun);
    CommandResult StopNow(bool afterHalt);
    void Defer(CommandCode code, int argument);
    CommandResult Answer() const;
    void RunCooperatively();
    void RunAsPredecessor();
    void RunWaitingUnit();
    void CloseInnermostModal();
    void PopWholeStack();
};

// The context of the operation in progress (null outside every guard).
MacroContext *CurrentMacroContext();
void SetCurrentMacroContext(MacroContext *context);

}  // namespace qv
