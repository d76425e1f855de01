// The Dlg functions and statements: the dialog function's view of the displayed
// dialog, its items named or numbered. The builtin rows are the builtins layer's
// (builtins/dialogs.cpp); their routine comes here by token.
#include "builtins/builtin_support.h"
#include "core/engine_hooks.h"
#include "core/raise.h"
#include "userdialog/user_dialog.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

using namespace builtins;

UserDialog *AccessibleDialog() {
    DialogServices *services = Hooks().dialogServices;
    ModalRecord *record = services ? services->InnermostRecord() : nullptr;
    if (!record) {
        RaiseError(ErrorCode::NoUserDialogCurrentlyDisplayed);
        return nullptr;
    }
    if (record->kind != ModalRecord::Kind::UserDialog || !record->window || !services->Evaluating()) {
        RaiseError(ErrorCode::CurrentUserDialogInaccessible);
        return nullptr;
    }
    return static_cast<UserDialog *>(record);
}

namespace {

// The displayed dialog and the item the argument names (a String: a name; a number:
// an index from 0); -1 after raising.
int ResolveItem(UserDialog *&dialog, Value *argument) {
    dialog = AccessibleDialog();
    if (!dialog || !argument) {
        if (dialog) RaiseError(ErrorCode::ExpectingValidFieldIdentifier);
        return -1;
    }
    VariantHolder v;
    argument->GetVariant(&v.v);
    if (ErrorPending() || !Dereference(&v.v)) return -1;
    if (v.v.vt == VT_BSTR) {
        int item = dialog->ItemOfName(v.v.bstrVal);
        if (item < 0) RaiseError(ErrorCode::ExpectingValidFieldIdentifier);
        return item;
    }
    long index = argument->GetLong();
    if (ErrorPending()) return -1;
    if (index < 0 || index >= dialog->Count()) {
        RaiseError(ErrorCode::ArrayIndexOutRange);
        return -1;
    }
    return static_cast<int>(index);
}

void ControlId(Token, Value *const *arguments, Value *result) {
    UserDialog *dialog;
    int item = ResolveItem(dialog, arguments[0]);
    if (item >= 0) result->StoreInteger(static_cast<short>(dialog->Item(item).definition->identifier));
}

// DlgEnable and DlgVisible: a group acts on all of its buttons and answers for its first.
void EnableOrShow(Token token, Value *const *arguments, Value *result) {
    UserDialog *dialog;
    int item = ResolveItem(dialog, arguments[0]);
    if (item < 0) return;
    std::vector<int> windows = dialog->WindowsOf(item);
    bool enable = token == Token::DlgEnable;
    if (result) {
        HWND first = windows.empty() ? nullptr : dialog->Control(windows[0]);
        BOOL state = enable ? IsWindowEnabled(first) : (GetWindowLongW(first, GWL_STYLE) & WS_VISIBLE) != 0;
        result->StoreBoolean(first && state ? VARIANT_TRUE : VARIANT_FALSE);
        return;
    }
    VARIANT_BOOL on = arguments[1] ? arguments[1]->GetBoolean() : VARIANT_TRUE;
    if (ErrorPending()) return;
    for (int w : windows) {
        if (enable) EnableWindow(dialog->Control(w), on ? TRUE : FALSE);
        else ShowWindow(dialog->Control(w), on ? SW_SHOW : SW_HIDE);
    }
}

// DlgFocus item: gives it the focus; DlgFocus(): the name of the item that has it.
void FocusItem(Token, Value *const *arguments, Value *result) {
    if (result) {
        UserDialog *dialog = AccessibleDialog();
        if (!dialog) return;
        int item = dialog->ItemOfWindow(GetFocus());
        return StoreText(result, item < 0 ? SysAllocString(L"") : dialog->NameOf(item));
    }
    UserDialog *dialog;
    int item = ResolveItem(dialog, arguments[0]);
    if (item < 0) return;
    std::vector<int> windows = dialog->WindowsOf(item);
    if (!windows.empty()) SetFocus(dialog->Control(windows[0]));
}

void ListBoxArray(Token, Value *const *arguments, Value *result) {
    UserDialog *dialog;
    int item = ResolveItem(dialog, arguments[0]);
    if (item < 0) return;
    VariantHolder array;
    if (arguments[1]) arguments[1]->GetVariant(&array.v);
    if (ErrorPending()) return;
    int count = FillList(*dialog, item, array.v);
    if (result && !ErrorPending()) result->StoreInteger(static_cast<short>(count));
}

void Text(Token, Value *const *arguments, Value *result) {
    UserDialog *dialog;
    int item = ResolveItem(dialog, arguments[0]);
    if (item < 0) return;
    if (result) {
        BSTR text = ItemText(*dialog, item);
        if (text) result->StoreString(text);
        return;
    }
    TextHolder text(ArgumentText(arguments[1]));
    if (!ErrorPending()) SetItemText(*dialog, item, text.Get() ? text.Get() : L"");
}

void ValueOf(Token, Value *const *arguments, Value *result) {
    UserDialog *dialog;
    int item = ResolveItem(dialog, arguments[0]);
    if (item < 0) return;
    if (result) {
        short value = ItemValue(*dialog, item);
        if (!ErrorPending()) result->StoreInteger(value);
        return;
    }
    short value = arguments[1] ? arguments[1]->GetInteger() : 0;
    if (!ErrorPending()) SetItemValue(*dialog, item, value);
}

void Count(Token, Value *const *, Value *result) {
    UserDialog *dialog = AccessibleDialog();
    if (dialog) result->StoreInteger(static_cast<short>(dialog->Count()));
}

void Name(Token, Value *const *arguments, Value *result) {
    UserDialog *dialog;
    int item = ResolveItem(dialog, arguments[0]);
    if (item >= 0) StoreText(result, dialog->NameOf(item));
}

void Number(Token, Value *const *arguments, Value *result) {
    UserDialog *dialog = AccessibleDialog();
    if (!dialog) return;
    TextHolder name(ArgumentText(arguments[0]));
    if (ErrorPending()) return;
    int item = dialog->ItemOfName(name.Get());
    if (item < 0) return RaiseError(ErrorCode::ExpectingValidFieldIdentifier);
    result->StoreInteger(static_cast<short>(item));
}

void Type(Token, Value *const *arguments, Value *result) {
    UserDialog *dialog;
    int item = ResolveItem(dialog, arguments[0]);
    if (item >= 0) StoreText(result, SysAllocString(KindName(dialog->KindOf(item))));
}

// The routine of each Dlg token; the statement forms come without a result.
struct DialogRoutine {
    Token token;
    void (*routine)(Token token, Value *const *arguments, Value *result);
};
constexpr DialogRoutine kRoutines[] = {
    {Token::DlgControlId, ControlId}, {Token::DlgEnable, EnableOrShow},
    {Token::DlgFocus, FocusItem},     {Token::DlgListBoxArray, ListBoxArray},
    {Token::DlgText, Text},           {Token::DlgValue, ValueOf},
    {Token::DlgVisible, EnableOrShow}, {Token::DlgCount, Count},
    {Token::DlgName, Name},           {Token::DlgNumber, Number},
    {Token::DlgType, Type},
};

}  // namespace

void AnswerDialogFunction(int token, Value *const *arguments, Value *result) {
    for (const DialogRoutine &row : kRoutines)
        if (static_cast<int>(row.token) == token) return row.routine(row.token, arguments, result);
    RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
}

}  // namespace qv
