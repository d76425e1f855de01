// DialogServices: what a user dialog needs of the context that shows it. The dialog
// layer drives the window; the host layer owns the context's modal records, its engine
// lock and its evaluations, and answers these through the engine's hooks.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

struct ModalRecord;
struct ProcedureSymbol;

// A dialog function's call that failed with an error it did not handle.
struct FailedDialogCall {
    BSTR line = nullptr;          // the listing of the failing statement
    BSTR description = nullptr;
    ~FailedDialogCall() {
        SysFreeString(line);
        SysFreeString(description);
    }
};

class DialogServices {
public:
    // The record becomes the current context's innermost (notification 6); false when
    // there is no context. Pop destroys it (notification 7).
    virtual bool PushRecord(ModalRecord *record) = 0;
    virtual void PopRecord(ModalRecord *record) = 0;
    // The current context's innermost record (null: none), and whether the running code
    // is an evaluation (where dialog functions run).
    virtual ModalRecord *InnermostRecord() = 0;
    virtual bool Evaluating() = 0;
    // The owner for the dialog (the callback's window or the focus window) and the
    // caption of dialogs without one.
    virtual HWND OwnerWindow() = 0;
    virtual const wchar_t *Caption() = 0;
    // The engine lock and current context of the dialog's context, taken for one
    // message while its modal loop runs without it.
    virtual void *EnterForMessage(ModalRecord *record) = 0;
    virtual void LeaveAfterMessage(void *entered) = 0;
    // Runs the function to its end as an evaluation with the arguments; its Integer
    // answer, or false with the failure filled in (the error is then cleared).
    virtual bool CallFunction(ProcedureSymbol *function, const VARIANT *arguments, int count,
                              short *answer, FailedDialogCall &failure) = 0;

protected:
    ~DialogServices() = default;
};

}  // namespace qv
