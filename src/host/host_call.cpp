// Host calls through handler and fire objects: the completion record, starting the call,
// and how the engine goes on with it.
#include "host/host_call.h"

#include "core/condition_flags.h"
#include "core/current.h"
#include "core/raise.h"
#include "engine/call.h"
#include "engine/continuation_stack.h"
#include "engine/frame.h"
#include "engine/runtime_error.h"
#include "engine/run_time_object.h"
#include "values/value_stack.h"
#include "host/code_unit.h"
#include "host/macro_context.h"
#include "engine/run_record.h"
#include "values/value.h"

namespace qv {

namespace {

BSTR Copy(const wchar_t *text) { return text ? SysAllocString(text) : nullptr; }

// The completion record: state 0 pushes the result slot and the arguments and enters the
// procedure; state 1 (the procedure returned) takes the result. The context's pending
// error is kept aside while the record exists, so the call starts clean and an error it
// leaves never reaches the code it interrupted.
class CompletionRecord final : public RunTimeObject {
public:
    CompletionRecord(MacroContext &context, HostCall *call, ProcedureSymbol *procedure,
                     const VARIANT *arguments, int count)
        : context_(context), call_(call), procedure_(procedure), arguments_(arguments),
          count_(count), depth_(current::valueStack ? current::valueStack->Depth() : 0) {
        saved_ = context.pendingError;
        context.pendingError = PendingError();
    }

    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            progress.state = 1;
            bool completed = CallWithVariants(procedure_, arguments_, count_);
            arguments_ = nullptr;   // on the ValueStack by now
            if (!completed) return false;
        }
        TakeResult();
        return StepFinished();
    }
    void Finish() override {
        DropValues();
        context_.pendingError.Clear();
        context_.pendingError = saved_;
        IUnknown *keeper = call_ ? call_->keeper : nullptr;
        if (call_) {
            call_->keeper = nullptr;
            call_->busy = false;
        }
        delete this;
        if (keeper) keeper->Release();   // may end the object that holds the call
    }
    void List(TextBuffer &) const override {}

private:
    ~CompletionRecord() override = default;

    void TakeResult() {
        ValueStack *values = current::valueStack;
        if (!call_ || call_->errorNumber || ErrorPending() || !values || values->Depth() <= depth_)
            return;
        call_->completed = true;
        if (call_->wantResult) {
            VariantClear(&call_->result);
            values->Top()->GetVariant(&call_->result);
            if (ErrorPending()) call_->completed = false;
        }
    }
    void DropValues() {
        ValueStack *values = current::valueStack;
        if (values && values->Depth() > depth_) values->PopTo(depth_);
    }

    MacroContext &context_;
    HostCall *call_;
    ProcedureSymbol *procedure_;
    const VARIANT *arguments_;
    int count_;
    uint32_t depth_;
    PendingError saved_;
};

}  // namespace

HostCall::HostCall(bool wantResult) : wantResult(wantResult) { VariantInit(&result); }

HostCall::~HostCall() {
    SysFreeString(errorText);
    VariantClear(&result);
}

void HostCall::ReceiveError(long number, BSTR description) {
    if (errorNumber) return;
    errorNumber = number;
    SysFreeString(errorText);
    errorText = Copy(description);
}

HRESULT HostCall::Exception(EXCEPINFO *exception) const {
    if (exception) {
        *exception = EXCEPINFO();
        exception->scode = DISP_E_EXCEPTION;
        exception->wCode = static_cast<WORD>(errorNumber);
        exception->bstrSource = SysAllocString(L"Quorvel Basic");
        exception->bstrDescription = Copy(errorText);
    }
    return DISP_E_EXCEPTION;
}

HRESULT RefuseCall(EXCEPINFO *exception, ErrorCode code) {
    HostCall failed(false);
    failed.errorNumber = static_cast<long>(code);
    failed.errorText = ErrorText(failed.errorNumber);
    return failed.Exception(exception);
}

bool StartHostCall(MacroContext &context, HostCall &call, bool waited, ProcedureSymbol *procedure,
                   RunModule *module, const VARIANT *arguments, int count) {
    ContinuationStack *stack = context.continuation;
    if (!stack || !procedure) {
        call.errorNumber = static_cast<long>(ErrorCode::SubFunctionDoesNotExist);
        call.errorText = ErrorText(call.errorNumber);
        return false;
    }
    uint32_t top = stack->Depth();
    auto *record = context.currentRun || RunRecord::Start(context, module, nullptr)
                       ? new CompletionRecord(context, waited ? &call : nullptr, procedure, arguments, count)
                       : nullptr;
    if (!record) {
        stack->PopTo(top);
        call.errorNumber = static_cast<long>(ErrorCode::OutOfMemory);
        call.errorText = ErrorText(call.errorNumber);
        return false;
    }
    call.busy = waited;
    RunLoop running = context.running;
    context.running = RunLoop::Outside;
    bool completed = record->Execute();
    context.running = running;
    if (completed) {
        record->Finish();   // never registered: nothing will pop it
    } else if (!stack->MovePending()) {
        RaiseError(ErrorCode::OutOfMemory);
    } else if (CallFrame *frame = CallFrame::Top(); frame && waited) {
        frame->hostCall = &call;
    }
    // A call that could not bind its arguments never started: its records go again.
    if (ErrorPending()) {
        PendingError &pending = context.pendingError;
        call.ReceiveError(pending.number, pending.text);
        stack->ClearPending();
        if (stack->Depth() > top) stack->PopTo(top);
        ClearCondition(kRunTimeErrorPending);
        call.busy = false;
        return false;
    }
    return true;
}

// As the CodeUnit's Call runs a suspended call, with the run's own settings put back
// afterwards; the call's records lie on top of the stack, so the turns step them first.
void RunNestedCall(MacroContext &context, const HostCall &call) {
    Pacing pacing = context.pacing;
    int targetDepth = context.targetDepth;
    StepMode stepMode = context.stepMode;
    RunLoop running = context.running;
    context.targetDepth = 0;
    context.stepMode = StepMode::Run;
    context.running = RunLoop::BetweenSteps;
    while (call.busy && context.Turn(TurnMode::Normal)) {}
    context.PopFinishedRuns();
    context.running = running;
    context.pacing = pacing;
    context.targetDepth = targetDepth;
    context.stepMode = stepMode;
}

bool CanCallInsideStep(MacroContext &context) {
    return context.continuation && context.continuation->PendingCount() == 0;
}

// No turns here: the run loop is in the middle of its step. Only errors are handled
// between the call's steps; a deferred command or a yield waits for the step's end.
void RunInsideStep(MacroContext &context, const HostCall &call, uint32_t base) {
    ContinuationStack *stack = context.continuation;
    while (call.busy && stack && stack->Depth() > base) {
        if (ErrorPending()) {
            ClearCondition(kRunTimeErrorPending);
            DispatchPendingError(context);
            if (!ErrorPending()) continue;
            ClearCondition(kRunTimeErrorPending);   // the call ends with it, not the statement
            break;
        }
        if (ConditionSet(kOutOfMemory)) break;
        if (stack->StepInnermost() == ContinuationStack::StepResult::Failed) break;
    }
    if (stack && stack->Depth() > base) stack->PopTo(base);
}

void RunCallNow(MacroContext &context, const HostCall &call) {
    bool wasStopped = context.state == RunState::Stopped;
    if (wasStopped) context.Command(CommandCode::Continue);
    RunNestedCall(context, call);
    if (wasStopped) context.Command(CommandCode::Stop);
}

void WaitForCall(MacroContext &context, const HostCall &call) {
    while (call.busy && context.owner && !context.owner->RequestDeferred()) context.HostDoEvents();
}

void ContinueAfterStart(MacroContext &context, StartedFrom from) {
    if (from == StartedFrom::Active) return;
    context.Command(CommandCode::Continue);
    if (from == StartedFrom::Idle) {
        context.Command(CommandCode::RunToDepth, 0);
        return;
    }
    // The call takes one step and the unit stands stopped at the called procedure.
    context.Command(CommandCode::StepLine);
    context.Command(CommandCode::Stop);
}

}  // namespace qv
