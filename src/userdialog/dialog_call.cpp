// Calling a dialog's function: one call at a time, run to its end as an evaluation
// while the Dialog statement that showed the dialog waits in its step. An error the
// function does not handle itself is shown in the "Dialog Function Error" box.
#include <wchar.h>

#include <string>

#include "engine/call.h"
#include "engine/condition_flags.h"
#include "engine/continuation_stack.h"
#include "engine/current.h"
#include "engine/runtime_error.h"
#include "engine/runtime_error_frame.h"
#include "engine/value_stack.h"
#include "host/engine_guard.h"
#include "userdialog/user_dialog.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

constexpr uint8_t kErrorBits = kRunTimeErrorPending | kEvaluationError;

bool NeedsItem(short action) {
    return action == kActionValueOrPress || action == kActionTextCommit || action == kActionFocus;
}

// What the failed call leaves to report, taken before its frames are popped.
struct FailedCall {
    BSTR line = nullptr;
    BSTR description = nullptr;
    ~FailedCall() {
        SysFreeString(line);
        SysFreeString(description);
    }
};

void TakeFailure(MacroContext &context, FailedCall &failure) {
    PendingError &pending = context.pendingError;
    int number = pending.number ? pending.number : static_cast<int>(context.errorRecord.number);
    if (pending.text) failure.description = SysAllocString(pending.text);
    else if (context.errorRecord.description && !pending.number)
        failure.description = SysAllocString(context.errorRecord.description);
    else failure.description = ErrorText(number);
    // Literals list only while no error is pending.
    ClearCondition(kErrorBits);
    failure.line = context.topFrame ? context.topFrame->StatementListing() : nullptr;
}

// The box of a failed call; Cancel ends the dialog and makes Dialog raise 10031.
void ShowFailure(UserDialog &dialog, const FailedCall &failure) {
    std::wstring text = failure.line ? failure.line : L"";
    text.append(L"\n").append(failure.description ? failure.description : L"");
    text.append(L"\nPress Cancel to terminate the dialog.");
    int answer;
    {
        HostCallbackScope scope(dialog.context);
        answer = MessageBoxW(dialog.window, text.c_str(), L"Dialog Function Error",
                             MB_OKCANCEL | MB_ICONSTOP);
    }
    if (answer != IDCANCEL) return;
    dialog.cancelRaised = true;
    dialog.endCode = IDCANCEL;
    EndDialog(dialog.window, IDCANCEL);
}

// Runs the function with its three arguments; false when it failed (failure filled).
bool RunFunction(MacroContext &context, ProcedureSymbol *function, BSTR item, short action,
                 short value, short *answer, FailedCall &failure) {
    VARIANT arguments[3];
    arguments[0].vt = VT_BSTR;
    arguments[0].bstrVal = item;
    arguments[1].vt = VT_I2;
    arguments[1].iVal = action;
    arguments[2].vt = VT_I2;
    arguments[2].iVal = value;
    Evaluation evaluation;
    context.PushEvaluation(evaluation);
    int running = context.running;
    context.running = 0;
    uint32_t values = current::valueStack->Depth();
    uint32_t depth = current::continuations->Depth();
    bool done = CallWithVariants(function, arguments, 3) || RunSuspendedTo(depth);
    done = done && !ConditionSet(kErrorBits);
    if (!done && ConditionSet(kErrorBits)) TakeFailure(context, failure);
    if (done && current::valueStack->Depth() == values + 1) *answer = StackTop()->GetInteger();
    current::continuations->ClearPending();
    if (current::continuations->Depth() > depth) current::continuations->PopTo(depth);
    if (current::valueStack->Depth() > values) current::valueStack->PopTo(values);
    ClearCondition(kErrorBits);
    context.pendingError.Clear();
    context.running = running;
    context.PopEvaluation(evaluation);
    return done;
}

}  // namespace

DialogAnswer CallDialogFunction(UserDialog &dialog, short action, int item, short value) {
    DialogAnswer answer;
    ProcedureSymbol *function = dialog.description.type->function;
    if (dialog.callAction || (NeedsItem(action) && item < 0) || !function) return answer;
    if (ConditionSet(kErrorBits)) return answer;
    BSTR name = NeedsItem(action) ? dialog.NameOf(item) : SysAllocString(L"");
    if (!name) return answer;
    dialog.callAction = action;
    FailedCall failure;
    answer.ran = RunFunction(dialog.context, function, name, action, value, &answer.value, failure);
    dialog.callAction = 0;
    SysFreeString(name);
    if (!answer.ran) {
        answer.value = 0;
        answer.failed = true;
        ShowFailure(dialog, failure);
        answer.ran = true;
    }
    return answer;
}

}  // namespace qv
