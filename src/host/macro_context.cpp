// MacroContext: lifetime, notifications and the other calls into the host, run and
// modal records, condition bits. The state machine and the run driver are in
// run_control.cpp.
#include "host/macro_context.h"

#include <new>

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "core/current.h"
#include "engine/runtime_error.h"
#include "values/value_stack.h"
#include "values/arena.h"
#include "engine/code_pool.h"
#include "host/callback_calls.h"
#include "host/code_unit.h"
#include "host/engine_guard.h"
#include "core/language_services.h"
#include "engine/run_record.h"
#include "language/statements/stream_table.h"

namespace qv {

namespace {

// Ties a CodeUnit's execution state to its host: it owns the engine stacks and pools, tracks
// nested runs, evaluations and dialogs as linked chains, and carries calls to the host's callback
// object. Those calls share one pattern: hold an extra reference on the callback, leave the engine
// guard through HostCallbackScope, call, re-enter, release. The host can change the state
// meanwhile, so code after such a call reads it afresh. SetCurrentMacroContext hands the context's
// parts to the engine as one set.
constexpr wchar_t kDefaultCaption[] = L"Quorvel Basic";

}  // namespace

MacroContext::MacroContext(CodeUnit *owner) : owner(owner) { blockedKeywords = &blockedKeywordSet; }

bool MacroContext::Initialise(IDispatch *defaultCallBack) {
    caption = SysAllocString(kDefaultCaption);
    continuation = new (std::nothrow) ContinuationStack;
    values = new (std::nothrow) ValueStack;
    arena = new (std::nothrow) Arena;
    stackPool = new (std::nothrow) CodePool(L"STACK");
    // A failure leaves the members made so far to the destructor, where deleting null does
    // nothing. The callback is not set yet, so no reference is owed.
    if (!caption || !continuation || !values || !arena || !stackPool) return false;
    callback = defaultCallBack;
    if (callback) callback->AddRef();
    LanguageServices *language = Language();
    return !language || language->CreateContextParts(*this);
}

// The owner has halted everything under its guard before this runs.
MacroContext::~MacroContext() {
    if (Language() && (compiler || modules)) Language()->DestroyContextParts(*this);
    CloseContextStreams(this);
    ReleaseOut(callback);
    delete continuation;
    delete values;
    delete arena;
    delete stackPool;
    errorRecord.Clear();
    pendingError.Clear();
    SysFreeString(caption);
    SysFreeString(pendingStart);
    if (current::context == this) SetCurrentMacroContext(nullptr);
}

EntryState MacroContext::SaveEntryState() const {
    EntryState entry;
    entry.evaluations = evaluations;
    entry.modal = modal;
    entry.running = running;
    entry.reporting = reporting;
    entry.halting = halting;
    return entry;
}

// The records above the entry's lived in frames of the machine stack that are gone.
void MacroContext::RecoverFromThrow(const EntryState &entry) {
    evaluations = entry.evaluations;
    modal = entry.modal;
    running = entry.running;
    reporting = entry.reporting;
    halting = entry.halting;
    bool outermost = entry.running == RunLoop::Outside && !entry.evaluations;
    if (outermost) Command(CommandCode::HaltAll);
    RecordOutOfMemory();
    if (!outermost) RaiseError(ErrorCode::OutOfMemory);
}

void MacroContext::RecordOutOfMemory() {
    errorRecord.Clear();
    errorRecord.number = static_cast<long>(ErrorCode::OutOfMemory);
    errorRecord.description = ErrorText(errorRecord.number);
}

// Every call into the host goes out through the door, with the state change it reports
// already made.
void MacroContext::Notify(Notification code) {
    if (!callback) return;
    IDispatch *target = callback;
    target->AddRef();   // the host may install another callback from inside Notify
    CallOut out(this);
    CallBackNotify(out, target, owner, static_cast<short>(code));
    out.Release(target);
}

bool MacroContext::HostDoEvents() {
    lastDoEventsTick = GetTickCount();
    if (!modal && callback) {
        IDispatch *target = callback;
        target->AddRef();
        CallOut out(this);
        CallBackDoEvents(out, target, owner);
        out.Release(target);
    }
    return (processConditions & ~kYieldRequested) == 0 && state == RunState::Active;
}

void MacroContext::DebugPrint(const wchar_t *text, UINT length) {
    if (!callback) return;
    BSTR copy = SysAllocStringLen(text, length);
    if (!copy && length) return;
    IDispatch *target = callback;
    target->AddRef();
    {
        CallOut out(this);
        CallBackDebugPrint(out, target, owner, copy);
        out.Release(target);
    }
    SysFreeString(copy);
}

HWND MacroContext::OwnerWindow() {
    HWND window = nullptr;
    if (callback) {
        IDispatch *target = callback;
        target->AddRef();
        CallOut out(this);
        window = CallBackWindow(out, target);
        out.Release(target);
    }
    return window ? window : GetFocus();
}

BSTR MacroContext::ReadMacro(BSTR macroName) {
    if (!callback) return nullptr;
    IDispatch *target = callback;
    target->AddRef();
    BSTR text;
    {
        CallOut out(this);
        text = CallBackReadMacro(out, target, owner, macroName);
        out.Release(target);
    }
    return text;
}

void MacroContext::RunRecordCreated(RunRecord *record) {
    record->previous = currentRun;
    currentRun = record;
    if (state != RunState::Idle) return;
    // Set before Notify so that a host asking back sees the run as active. A nested run has
    // returned above and notifies nothing.
    state = RunState::Active;
    Notify(Notification::Activated);
}

// The end of the last run clears the pending error and gives the stacks back.
void MacroContext::RunRecordDestroyed(RunRecord *record) {
    if (!record->previous) ClosePrivateStreams(this);
    if (currentRun == record) currentRun = record->previous;
    if (currentRun) return;
    state = RunState::Idle;
    stoppedByError = false;
    pendingError.Clear();
    ClearConditions(kRunTimeErrorPending);
    if (continuation && continuation->Depth() == 0 && continuation->PendingCount() == 0)
        continuation->ReleaseStorage();
    if (values && values->Depth() == 0) values->ReleaseStorage();
    Notify(Notification::Idle);
}

ModalRecord *MacroContext::PushModal() { return PushModal(new (std::nothrow) ModalRecord); }

ModalRecord *MacroContext::PushModal(ModalRecord *record) {
    if (!record) return nullptr;
    record->outer = modal;
    modal = record;
    Notify(Notification::DialogOpening);
    return record;
}

// A dialog closed by a halt-all finishes the halt now that its message loop is over.
void MacroContext::PopModal(ModalRecord *record) {
    if (!record) return;
    if (modal == record) modal = record->outer;
    // Copied because the record is deleted before the halt. The state is tested after Notify,
    // during which the host may have ended the run.
    bool closedByHalt = record->closedByHalt;
    delete record;
    Notify(Notification::DialogClosed);
    if (closedByHalt && state != RunState::Idle) Command(CommandCode::HaltAll);
}

MacroContext *CurrentMacroContext() { return AsMacroContext(current::context); }

void SetCurrentMacroContext(MacroContext *context) {
    CurrentSet next;
    if (context) {
        next.context = context;
        next.compiler = context->compiler;
        next.valueStack = context->values;
        next.arena = context->arena;
        next.continuations = context->continuation;
        next.codePool = context->activePool;
        next.runPool = context->stackPool;
    }
    SwitchCurrent(next);
    BindConditionBits(context ? &context->conditions : nullptr);
}

}  // namespace qv
