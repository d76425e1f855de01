// EngineContext: the execution context of one CodeUnit as the layers below the host see
// it. Its state is in parts, each written by one owner: the error state by the raise
// and dispatch of run-time errors, the compile state by the compiler, the run control by
// the host's state machine, the stacks and pools by the context's own making and ending,
// the module parts by the language services. Code that needs one part takes that part
// (an ErrorState &, a RunControl &), not the whole context.
//
// The host's MacroContext is the one class derived from it: the operations below that
// call into the host (commands, notifications, Debug.Print, reading macro text) are its.
// All engine code reaches the context of the operation in progress through
// CurrentContext(), which only the EngineGuard switches.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <stdint.h>

#include "core/command_codes.h"
#include "core/modal_record.h"
#include "core/notification_codes.h"

namespace qv {

class Arena;
class BlockedKeywords;
class CodePool;
class CompilePosition;
class Compiler;
class ContinuationStack;
class EngineContext;
class ErrorFrame;
class ExtensionSet;
class RunRecord;
class ValueStack;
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

// The do-events pacing of a run.
enum class Pacing : int { Off = 0, On = 1, Due = -1 };

// The error record, the pending error and where a raised error goes: written by the
// raise and dispatch of run-time errors, read by the host after each operation.
struct ErrorState {
    ErrorRecord errorRecord;
    PendingError pendingError;
    Evaluation *evaluations = nullptr;
    bool reporting = false;        // an error report to the host is in progress
    bool stoppedByError = false;

    bool Evaluating() const { return evaluations != nullptr; }
};

// The compile in progress: the compiler sets the position for the errors raised while
// it runs and counts the errors it reported.
struct CompileState {
    CompilePosition *compilePosition = nullptr;
    int errorLimit = 1;            // compile errors reported per module compile
    int compileErrorCount = 0;     // the compiler sets it to 0 at a module's start
};

// Run control: written by the host's state machine and run driver; the run loop, the
// debugger's line check and the statements that stop or end a run read it and ask for
// commands.
struct RunControl {
    RunState state = RunState::Idle;
    RunLoop running = RunLoop::Outside;
    Pacing pacing = Pacing::Off;
    StepMode stepMode = StepMode::Run;
    bool halting = false;
    CommandCode pendingCommand = CommandCode::None;
    int pendingArgument = 0;
    BSTR pendingStart = nullptr;   // macro name and command text to start
    int stackDepth = 0;
    int targetDepth = 0;
    int hostCallbackDepth = 0;
    uint8_t conditions = 0;        // the condition bits while the context is not current
    ModalRecord *modal = nullptr;
    EngineContext *predecessor = nullptr;   // drove this thread before this one
    EngineContext *successor = nullptr;     // took the thread over after this one
    DWORD lastDoEventsTick = 0;
    DWORD lastTickSeen = 0;

    bool InsideStep() const { return running == RunLoop::InStep || running == RunLoop::InNestedStep; }
    bool IsRunning() const { return running != RunLoop::Outside; }
    RunState State() const { return state; }
};

// The stacks and pools of a context, made and ended with it; the current pointers
// follow them while the context is current.
struct ContextStacks {
    CodePool *buildPool = nullptr;     // the module being built or destroyed
    CodePool *stackPool = nullptr;     // "STACK": run records and call frames
    CodePool *activePool = nullptr;
    Arena *arena = nullptr;
    ValueStack *values = nullptr;
    ContinuationStack *continuation = nullptr;
    ErrorFrame *topFrame = nullptr;
    RunRecord *currentRun = nullptr;
};

// The parts the language services make for a context, and the host's blocked keywords.
struct ContextModules {
    Compiler *compiler = nullptr;
    ModuleSet *modules = nullptr;      // the macro manager's lists
    ExtensionSet *extensions = nullptr;   // the extensions and types among them
    BlockedKeywords *blockedKeywords = nullptr;   // the context's own set
};

class EngineContext : public ErrorState,
                      public CompileState,
                      public RunControl,
                      public ContextStacks,
                      public ContextModules {
public:
    // The state machine (codes of CommandCode); answers a CommandResult.
    virtual CommandResult Command(CommandCode code, int argument = 0) = 0;
    virtual void ConditionCheck() = 0;
    // Notifications and the other calls into the host; each runs in a host callback
    // scope and does nothing without a callback.
    virtual void Notify(Notification code) = 0;
    virtual bool HasCallBack() const = 0;
    virtual void DebugPrint(const wchar_t *text, UINT length) = 0;
    virtual BSTR ReadMacro(BSTR macroName) = 0;   // null when the macro does not exist
    // A Step reached its next line: the query command is deferred (notification 8) so
    // that the run loop returns at the end of the step in progress.
    virtual void EndStepAfterThisStep() = 0;
    // Error 10001 in the error record, for an operation that ran out of memory.
    virtual void RecordOutOfMemory() = 0;
    // RunRecords call these as they come and go: the first run makes the context
    // active, the end of the last one idle.
    virtual void RunRecordCreated(RunRecord *record) = 0;
    virtual void RunRecordDestroyed(RunRecord *record) = 0;

    // Sets or clears condition bits of this context whether or not it is current.
    void SetConditions(uint8_t bits);
    void ClearConditions(uint8_t bits);
    void PushEvaluation(Evaluation &evaluation);
    void PopEvaluation(Evaluation &evaluation);

protected:
    EngineContext() = default;
    virtual ~EngineContext() = default;
};

// The context of the operation in progress (null outside every guard).
EngineContext *CurrentContext();

}  // namespace qv
