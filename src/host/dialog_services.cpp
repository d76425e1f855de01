// The context side of user dialogs: their modal records, the engine taken for each
// message of their modal loop, and their dialog functions run as evaluations.
#include "host/dialog_services.h"

#include <map>
#include <new>

#include "core/condition_flags.h"
#include "core/current.h"
#include "engine/call.h"
#include "engine/continuation_stack.h"
#include "engine/runtime_error.h"
#include "engine/runtime_error_frame.h"
#include "values/value_stack.h"
#include "host/code_unit.h"
#include "host/engine_guard.h"
#include "host/macro_context.h"
#include "values/temporaries.h"
#include "values/value.h"

namespace qv {

namespace {

constexpr uint8_t kErrorBits = kRunTimeErrorPending | kEvaluationError;

// The guard held for one message of a dialog's modal loop.
struct Entered {
    EngineGuard guard;
    explicit Entered(CodeUnit &unit) : guard(unit) {}
};

// What the failed call leaves to report, taken before its frames are popped.
void TakeFailure(MacroContext &context, FailedDialogCall &failure) {
    PendingError &pending = context.pendingError;
    int number = pending.number ? pending.number : static_cast<int>(context.errorRecord.number);
    if (pending.text) failure.description = SysAllocString(pending.text);
    else failure.description = ErrorText(number);
    // Literals list only while no error is pending.
    ClearCondition(kErrorBits);
    failure.line = context.topFrame ? context.topFrame->StatementListing() : nullptr;
}

class ContextDialogServices final : public DialogServices {
public:
    bool PushRecord(ModalRecord *record) override {
        MacroContext *context = CurrentMacroContext();
        if (!context || !context->owner) return false;
        owners[record] = context;
        return context->PushModal(record) != nullptr;
    }
    void PopRecord(ModalRecord *record) override {
        MacroContext *context = owners.count(record) ? owners[record] : nullptr;
        owners.erase(record);
        if (context) context->PopModal(record);
        else delete record;
    }
    ModalRecord *InnermostRecord() override {
        MacroContext *context = CurrentMacroContext();
        return context ? context->modal : nullptr;
    }
    bool Evaluating() override {
        MacroContext *context = CurrentMacroContext();
        return context && context->Evaluating();
    }
    HWND OwnerWindow() override {
        MacroContext *context = CurrentMacroContext();
        return context ? context->OwnerWindow() : GetFocus();
    }
    const wchar_t *Caption() override {
        MacroContext *context = CurrentMacroContext();
        return context && context->caption ? context->caption : L"";
    }
    void *EnterForMessage(ModalRecord *record) override {
        MacroContext *context = owners.count(record) ? owners[record] : nullptr;
        return context && context->owner ? new (std::nothrow) Entered(*context->owner) : nullptr;
    }
    void LeaveAfterMessage(void *entered) override { delete static_cast<Entered *>(entered); }
    bool CallFunction(ProcedureSymbol *function, const VARIANT *arguments, int count,
                      short *answer, FailedDialogCall &failure) override;

private:
    // Each record's context: the messages of its loop arrive while none is current.
    std::map<ModalRecord *, MacroContext *> owners;
};

// The call runs while the Dialog statement waits inside its step: the evaluation keeps
// the function's errors from the macro's handlers, and the run loop's state is put
// back afterwards.
bool ContextDialogServices::CallFunction(ProcedureSymbol *function, const VARIANT *arguments,
                                         int count, short *answer, FailedDialogCall &failure) {
    MacroContext *context = CurrentMacroContext();
    if (!context || !current::valueStack || !current::continuations) return false;
    Evaluation evaluation;
    context->PushEvaluation(evaluation);
    RunLoop running = context->running;
    context->running = RunLoop::Outside;
    uint32_t values = current::valueStack->Depth();
    uint32_t depth = current::continuations->Depth();
    bool done = CallWithVariants(function, arguments, count) || RunSuspendedTo(depth);
    done = done && !ConditionSet(kErrorBits);
    if (!done) TakeFailure(*context, failure);
    if (done && current::valueStack->Depth() == values + 1) *answer = StackTop()->GetInteger();
    current::continuations->ClearPending();
    if (current::continuations->Depth() > depth) current::continuations->PopTo(depth);
    if (current::valueStack->Depth() > values) current::valueStack->PopTo(values);
    ClearCondition(kErrorBits);
    context->pendingError.Clear();
    context->running = running;
    context->PopEvaluation(evaluation);
    return done;
}

ContextDialogServices services;

}  // namespace

DialogServices &ContextDialogs() { return services; }

}  // namespace qv
