// The properties and grid dialogs of the UserDialog editor.
#include "dialog_editor/editor_dialogs.h"

#include <string>

#include "dialog_editor/dialog_editor_ids.h"
#include "dialog_editor/editor_window.h"

namespace qv::dialog_editor {

namespace {

// Runs the two dialogs that edit a UserDialog's elements and the editor's grid. The properties
// window is modeless with a message loop of its own, so the selection can change while it is open.
// Fill loads the selected element into the controls, Read collects them again, and Apply hands the
// result to the editor state and refreshes the editor when something changed. The flags done and
// applying keep messages that arrive during closing or storing from starting that work again. The
// grid dialog is an ordinary modal one that works on a copy.
std::wstring ControlText(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(control, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// An empty field, or one that is not a number, keeps the old value: with old 40, "abc" gives 40
// and "-5" gives -5.
int ControlNumber(HWND dialog, int id, int old) {
    BOOL ok = FALSE;
    int value = static_cast<int>(GetDlgItemInt(dialog, id, &ok, TRUE));
    return ok ? value : old;
}

// The entries of the TextBox kind, in the order of its values.
constexpr const wchar_t *kTextBoxKinds[] = {L"Single", L"Multiple", L"Password"};

}  // namespace

void PropertiesWindow::Run() {
    dialog = CreateDialogParamW(editor.instance, MAKEINTRESOURCEW(QV_DLGEDIT_PROPERTIES), editor.window,
                                Procedure, reinterpret_cast<LPARAM>(this));
    // If creation fails, Run returns without entering the loop.
    if (!dialog) return;
    element = editor.state.Selection();
    Fill();
    ShowWindow(dialog, SW_SHOW);
    MSG message;
    while (!done) {
        // No window filter, so the editor's own windows on this thread keep getting their
        // messages.
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The quit message is posted again so that the loop outside this one ends too.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0) break;
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Destroying the window sends it further messages, among them a deactivation. With done set
    // and dialog cleared first, Procedure, Follow and Apply ignore them. After a quit or a failed
    // read done is still false at this point.
    done = true;
    HWND closing = dialog;
    dialog = nullptr;
    DestroyWindow(closing);
    if (IsWindow(editor.window)) SetActiveWindow(editor.window);
}

void PropertiesWindow::Follow() {
    // While Apply is storing, the element must not change under it. Fill overwrites the fields
    // without storing them; edits were stored when the window lost activation.
    if (!dialog || done || applying) return;
    element = editor.state.Selection();
    Fill();
}

void PropertiesWindow::Close() {
    if (!dialog || done) return;
    Apply();
    // Only marks the end; Run destroys the window after its loop sees the flag.
    done = true;
}

void PropertiesWindow::Show(int id, bool shown) const {
    int command = shown ? SW_SHOW : SW_HIDE;
    ShowWindow(GetDlgItem(dialog, id), command);
    // Caption 135 has its label at 1135. A control without a label is allowed.
    if (HWND label = GetDlgItem(dialog, id + QV_PROP_LABEL)) ShowWindow(label, command);
}

void PropertiesWindow::Fill() {
    const EditorState &state = editor.state;
    bool isDialog = !state.IsItem(element);
    // For the dialog itself Text only stands in, so that KindRow gets a valid kind; the tests
    // below check isDialog before the row or the kind counts.
    ItemKind kind = isDialog ? ItemKind::Text : state.source.items[element].kind;
    const ItemKindRow &row = KindRow(kind);
    std::wstring keyword = isDialog ? L"UserDialog" : row.keyword;
    SetWindowTextW(dialog, (L"Edit " + keyword + L" Properties").c_str());
    ElementProperties p = state.PropertiesOf(element);
    SetDlgItemInt(dialog, QV_PROP_LEFT, p.left, TRUE);
    SetDlgItemInt(dialog, QV_PROP_TOP, p.top, TRUE);
    SetDlgItemInt(dialog, QV_PROP_WIDTH, p.width, TRUE);
    SetDlgItemInt(dialog, QV_PROP_HEIGHT, p.height, TRUE);
    Show(QV_PROP_CAPTION, isDialog || row.writesCaption);
    Show(QV_PROP_ARRAY, !isDialog && row.listed);
    Show(QV_PROP_FIELD, !isDialog);
    Show(QV_PROP_FUNCTION, isDialog);
    Show(QV_PROP_GROUP, !isDialog && kind == ItemKind::OptionButton);
    Show(QV_PROP_TEXTBOX_KIND, !isDialog && kind == ItemKind::TextBox);
    Show(QV_PROP_CENTRED, isDialog);
    SetDlgItemTextW(dialog, QV_PROP_CAPTION, p.caption.c_str());
    SetDlgItemTextW(dialog, QV_PROP_ARRAY, p.arrayName.c_str());
    // One property serves two controls: the dialog function's name for the dialog, the field name
    // for an item. Read makes the same choice.
    SetDlgItemTextW(dialog, isDialog ? QV_PROP_FUNCTION : QV_PROP_FIELD, p.field.c_str());
    HWND groups = GetDlgItem(dialog, QV_PROP_GROUP);
    // Fill runs again for each newly selected element, so the old entries must go first or they
    // would pile up.
    SendMessageW(groups, CB_RESETCONTENT, 0, 0);
    for (const std::wstring &group : state.OptionGroups())
        SendMessageW(groups, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group.c_str()));
    // Comes after the reset, which also clears the text of a combo box.
    SetWindowTextW(groups, p.optionGroup.c_str());
    HWND kinds = GetDlgItem(dialog, QV_PROP_TEXTBOX_KIND);
    SendMessageW(kinds, CB_RESETCONTENT, 0, 0);
    for (const wchar_t *entry : kTextBoxKinds) SendMessageW(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    // The kind's value is the entry's index: 0 Single, 1 Multiple, 2 Password.
    SendMessageW(kinds, CB_SETCURSEL, static_cast<WPARAM>(p.textBoxKind), 0);
    CheckDlgButton(dialog, QV_PROP_CENTRED, p.centred ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(dialog, QV_PROP_COMMENT, p.comment.c_str());
}

ElementProperties PropertiesWindow::Read() const {
    const EditorState &state = editor.state;
    bool isDialog = !state.IsItem(element);
    // Starts from the stored properties, so a value that cannot be read keeps its old state.
    // Hidden controls are read too, which is why Fill loads them whether shown or not.
    ElementProperties p = state.PropertiesOf(element);
    p.left = ControlNumber(dialog, QV_PROP_LEFT, p.left);
    p.top = ControlNumber(dialog, QV_PROP_TOP, p.top);
    p.width = ControlNumber(dialog, QV_PROP_WIDTH, p.width);
    p.height = ControlNumber(dialog, QV_PROP_HEIGHT, p.height);
    p.caption = ControlText(dialog, QV_PROP_CAPTION);
    p.arrayName = ControlText(dialog, QV_PROP_ARRAY);
    p.field = ControlText(dialog, isDialog ? QV_PROP_FUNCTION : QV_PROP_FIELD);
    p.optionGroup = ControlText(dialog, QV_PROP_GROUP);
    LRESULT kind = SendDlgItemMessageW(dialog, QV_PROP_TEXTBOX_KIND, CB_GETCURSEL, 0, 0);
    // With no entry selected the answer is -1 and the old kind stays.
    if (kind >= 0 && kind <= 2) p.textBoxKind = static_cast<TextBoxKind>(kind);
    p.centred = IsDlgButtonChecked(dialog, QV_PROP_CENTRED) == BST_CHECKED;
    p.comment = ControlText(dialog, QV_PROP_COMMENT);
    return p;
}

// The element may move in the item order (a button joining another group), so the
// selection it was is followed.
void PropertiesWindow::Apply() {
    if (!dialog || applying) return;
    EditorState &state = editor.state;
    // The item may have been removed since it was loaded; its fields are then dropped.
    if (element != EditorState::kDialog && !state.IsItem(element)) return;
    applying = true;
    // Has to be asked before the state changes, as storing can give the item another index.
    bool selected = element == state.Selection();
    bool changed = state.Apply(element, Read());
    if (selected) element = state.Selection();
    applying = false;
    // Runs after applying is cleared, so a Follow during the refresh is not ignored.
    if (changed) editor.Sync();
}

INT_PTR CALLBACK PropertiesWindow::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer.
    auto *self = reinterpret_cast<PropertiesWindow *>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self || self->done) return FALSE;
    switch (message) {
    case WM_ACTIVATE:
        // A click into another window stores the edits before the selection there can change.
        if (LOWORD(wParam) == WA_INACTIVE) self->Apply();
        return FALSE;
    case WM_CLOSE:
        self->Apply();
        self->done = true;
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            // Escape arrives as IDCANCEL, so it stores the edits just as OK does.
            self->Apply();
            self->done = true;
            return TRUE;
        case QV_PROP_PREV:
        case QV_PROP_NEXT:
            // Stored first, while element still names the item that the fields belong to.
            self->Apply();
            if (LOWORD(wParam) == QV_PROP_PREV) self->editor.state.SelectBehind();
            else self->editor.state.SelectInFront();
            self->editor.Sync();
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

namespace {

INT_PTR CALLBACK GridProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const Grid &grid = *reinterpret_cast<Grid *>(lParam);
        SetDlgItemInt(dialog, QV_GRID_HORIZONTAL, grid.stepX, FALSE);
        SetDlgItemInt(dialog, QV_GRID_VERTICAL, grid.stepY, FALSE);
        CheckDlgButton(dialog, QV_GRID_SHOW, grid.shown ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, QV_GRID_SNAP, grid.snap ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    auto *grid = reinterpret_cast<Grid *>(GetWindowLongPtrW(dialog, DWLP_USER));
    // The grid is written only on OK; an unreadable step keeps its old value.
    if (LOWORD(wParam) == IDOK && grid) {
        grid->stepX = ControlNumber(dialog, QV_GRID_HORIZONTAL, grid->stepX);
        grid->stepY = ControlNumber(dialog, QV_GRID_VERTICAL, grid->stepY);
        grid->shown = IsDlgButtonChecked(dialog, QV_GRID_SHOW) == BST_CHECKED;
        grid->snap = IsDlgButtonChecked(dialog, QV_GRID_SNAP) == BST_CHECKED;
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

bool EditGrid(HWND owner, HINSTANCE instance, Grid &grid) {
    Grid edited = grid;
    INT_PTR answer = DialogBoxParamW(instance, MAKEINTRESOURCEW(QV_DLGEDIT_GRID), owner, GridProcedure,
                                     reinterpret_cast<LPARAM>(&edited));
    // Cancel and a dialog that could not be created both end here, leaving the caller's grid
    // unchanged.
    if (answer != IDOK) return false;
    grid = edited;
    return true;
}

}  // namespace qv::dialog_editor
