// Calling a dialog's function: one call at a time, run to its end as an evaluation
// while the Dialog statement that showed the dialog waits in its step. An error the
// function does not handle itself is shown in the "Dialog Function Error" box.
#include <string>

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "userdialog/user_dialog.h"

namespace qv {

namespace {

bool NeedsItem(short action) {
    return action == kActionValueOrPress || action == kActionTextCommit || action == kActionFocus;
}

// The box of a failed call; Cancel ends the dialog and makes Dialog raise 10031.
void ShowFailure(UserDialog &dialog, const FailedDialogCall &failure) {
    std::wstring text = failure.line ? failure.line : L"";
    text.append(L"\n").append(failure.description ? failure.description : L"");
    text.append(L"\nPress Cancel to terminate the dialog.");
    int answer;
    {
        CallOut out;
        answer = MessageBoxW(dialog.window, text.c_str(), L"Dialog Function Error",
                             MB_OKCANCEL | MB_ICONSTOP);
    }
    if (answer != IDCANCEL) return;
    dialog.cancelRaised = true;
    dialog.endCode = IDCANCEL;
    EndDialog(dialog.window, IDCANCEL);
}

}  // namespace

DialogAnswer CallDialogFunction(UserDialog &dialog, short action, int item, short value) {
    DialogAnswer answer;
    ProcedureSymbol *function = dialog.description.type->function;
    if (dialog.callAction || (NeedsItem(action) && item < 0) || !function) return answer;
    if (ErrorPending()) return answer;
    BSTR name = NeedsItem(action) ? dialog.NameOf(item) : SysAllocString(L"");
    if (!name) return answer;
    VARIANT arguments[3];
    arguments[0].vt = VT_BSTR;
    arguments[0].bstrVal = name;
    arguments[1].vt = VT_I2;
    arguments[1].iVal = action;
    arguments[2].vt = VT_I2;
    arguments[2].iVal = value;
    dialog.callAction = action;
    FailedDialogCall failure;
    answer.ran = true;
    answer.failed = !dialog.services.CallFunction(function, arguments, 3, &answer.value, failure);
    SysFreeString(name);
    // The box belongs to the call: no other call starts while it is open.
    if (answer.failed) {
        answer.value = 0;
        ShowFailure(dialog, failure);
    }
    dialog.callAction = 0;
    return answer;
}

}  // namespace qv
