// MacroContext: the execution context of one CodeUnit, the host's side of the
// EngineContext. It holds the run state machine (Command), the run driver and its turns,
// the condition check between steps, and the installed callback through which every
// notification goes.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <stdint.h>

#include "core/engine_context.h"
#include "language/blocked_keywords.h"

namespace qv {

class CodeUnit;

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

class MacroContext final : public EngineContext {
public:
    explicit MacroContext(CodeUnit *owner);
    ~MacroContext() override;

    // Caption, stacks and pools; callback is referenced. False when memory ran out.
    bool Initialise(IDispatch *defaultCallBack);

    // The state machine (codes of CommandCode); answers a CommandResult.
    CommandResult Command(CommandCode code, int argument = 0) override;
    bool Turn(TurnMode mode);
    void ConditionCheck() override;
    // The driver of a run whose pacing, step mode and target depth are set.
    void RunDriver();
    // Pops every RunRecord that lies on top of the continuation stack.
    void PopFinishedRuns();

    // Notifications and the other calls into the host; each runs in a host callback
    // scope. Notify does nothing without a callback.
    void Notify(Notification code) override;
    bool HasCallBack() const override { return callback != nullptr; }
    // The host's DoEvents (not while an engine dialog is open); answers whether the
    // run may go on: no condition but a yield pending and the state still active.
    bool HostDoEvents();
    void DebugPrint(const wchar_t *text, UINT length) override;
    void EndStepAfterThisStep() override { Defer(CommandCode::Query, 0); }
    HWND OwnerWindow();
    BSTR ReadMacro(BSTR macroName) override;

    void RunRecordCreated(RunRecord *record) override;
    // The outermost run also takes the streams that modules it used opened.
    void RunRecordDestroyed(RunRecord *record) override;
    // ModalRecords call these as they come and go.
    ModalRecord *PushModal();
    // Pushes a record the caller made (null: out of memory, answered as null).
    ModalRecord *PushModal(ModalRecord *record);
    void PopModal(ModalRecord *record);

    // An exported operation saves this at its start; when something was thrown through
    // it, RecoverFromThrow puts back what the operation had changed, ends every run that
    // the operation itself had started (all of them when none was in progress at its
    // start), and leaves error 10001 in the error record, and pending for a run that
    // goes on.
    EntryState SaveEntryState() const;
    void RecordOutOfMemory() override;
    void RecoverFromThrow(const EntryState &entry);

    // The host's own fields; the engine's parts are EngineContext's.
    IDispatch *callback = nullptr;
    BSTR caption = nullptr;
    VARIANT_BOOL doEvents = VARIANT_TRUE;
    CodeUnit *owner;
    MacroContext *waitingUnit = nullptr;
    BlockedKeywords blockedKeywordSet;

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

// The context of the operation in progress (null outside every guard); every context
// is a MacroContext.
MacroContext *CurrentMacroContext();
inline MacroContext *AsMacroContext(EngineContext *context) { return static_cast<MacroContext *>(context); }
void SetCurrentMacroContext(MacroContext *context);

}  // namespace qv
