// UserDialog: the modal record of a displayed user dialog, the operations on its items
// that the dialog procedure and the Dlg functions share, and the dialog-function call.
//
// Items are addressed by their index in the description (item order, from 0). Every
// item but an OptionGroup has its own control; a group's value lives in its buttons,
// the items whose definition names the group.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "core/dialog_services.h"
#include "core/modal_record.h"
#include "language/statements/dialogs.h"

namespace qv {

class Value;

// Dialog-function actions.
enum DialogAction : short {
    kActionInitialise = 1,
    kActionValueOrPress = 2,
    kActionTextCommit = 3,
    kActionFocus = 4,
    kActionIdle = 5,
};

struct UserDialog final : ModalRecord {
    UserDialog(DialogServices &services, DialogDescription &description, void *variable)
        : ModalRecord(Kind::UserDialog), services(services), description(description),
          variable(variable) {}

    DialogServices &services;
    DialogDescription &description;
    void *variable;                // the dialog variable's record
    int defaultButton = 0;         // control identifier, 0 for none
    int callAction = 0;            // the dialog-function call in progress, 0 for none
    int deferredClose = 0;         // a button whose close waits for the call's end
    int focusItem = -1;
    bool textChanged = false;
    bool cancelRaised = false;     // ended from the error box: 10031 after the dialog
    int endCode = 0;
    std::vector<HWND> controls;    // per item; null for an OptionGroup

    int Count() const { return static_cast<int>(description.items.size()); }
    const DialogItem &Item(int index) const { return description.items[static_cast<size_t>(index)]; }
    DialogItemKind KindOf(int index) const { return Item(index).definition->row->kind; }
    HWND Control(int index) const { return controls[static_cast<size_t>(index)]; }
    // The item of a control identifier or window; -1 for none.
    int ItemOfIdentifier(int identifier) const;
    int ItemOfWindow(HWND window) const;
    // Name compared without regard to case; -1 for none.
    int ItemOfName(const wchar_t *name) const;
    // The field or default name; for an unnamed item the letters and digits of its
    // caption up to its second blank, at most 31.
    BSTR NameOf(int index) const;
    // The buttons of an OptionGroup, or the item itself.
    std::vector<int> WindowsOf(int index) const;
};

// The innermost displayed user dialog of the current context; null after raising
// 10623 or 10624.
UserDialog *AccessibleDialog();

// Item operations (the kind decides; 10080 where it has no such thing).
short ItemValue(UserDialog &dialog, int index);
void SetItemValue(UserDialog &dialog, int index, short value);
BSTR ItemText(UserDialog &dialog, int index);
void SetItemText(UserDialog &dialog, int index, const wchar_t *text);
// Refills a list kind from a String array (a Variant holding it); answers the count.
int FillList(UserDialog &dialog, int index, const VARIANT &array);
// Between the dialog variable and the controls.
void CopyIntoControls(UserDialog &dialog);
void CopyFromControls(UserDialog &dialog);

// Calls the dialog function (see user_dialog.cpp); ran is false when no call was made.
struct DialogAnswer {
    bool ran = false;
    bool failed = false;   // an error was shown; the dialog goes on unless it ended
    short value = 0;
};
DialogAnswer CallDialogFunction(UserDialog &dialog, short action, int item, short value);

// The engine's showDialog hook: shows the description with the dialog variable's record
// and the default-button argument (-2 when omitted).
short ShowUserDialog(DialogDescription &description, void *variable, short defaultButton);
// The engine's dialogFunction hook: the Dlg function or statement of the token.
void AnswerDialogFunction(int token, Value *const *arguments, Value *result);

}  // namespace qv
