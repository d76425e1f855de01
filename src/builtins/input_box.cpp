// The InputBox dialog: an empty in-memory template (8-point "MS Sans Serif", caption,
// system menu, modal frame) that its procedure sizes, places and fills with four controls.
#include "builtins/input_box.h"

#include "core/library_instance.h"

#include <stddef.h>
#include <string.h>
#include <wchar.h>

namespace qv::builtins {

// Creation order is also the tab order: edit, OK, Cancel. SS_NOPREFIX shows an ampersand in the
// prompt as it is instead of underlining the next letter.
const InputBoxControl kInputBoxControls[4] = {
    {L"STATIC", kInputBoxPromptId, 14, 6, 340, 12, SS_LEFT | SS_NOPREFIX},
    {L"EDIT", kInputBoxEditId, 14, 24, 340, 18, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
    {L"BUTTON", IDOK, 380, 5, 60, 18, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {L"BUTTON", IDCANCEL, 380, 24, 60, 18, BS_PUSHBUTTON | WS_TABSTOP},
};

namespace {

// DLGTEMPLATE, no menu, the default class, an empty title (set at initialisation), the
// font size and face; no items: the procedure creates the controls.
struct alignas(4) EmptyTemplate {
    // The words must follow the header without gaps, as the dialog manager reads them in sequence;
    // the template itself must start on a 4-byte boundary.
    DLGTEMPLATE header;
    WORD menu = 0;
    WORD windowClass = 0;
    WORD title = 0;
    WORD pointSize = 8;
    wchar_t face[14] = L"MS Sans Serif";
};

const wchar_t *ButtonText(int id) { return id == IDOK ? L"OK" : L"Cancel"; }

}  // namespace

INT_PTR InputBoxDialog::Show(HWND owner) {
    EmptyTemplate form = {};
    // DS_SETFONT is what makes the system read the point size and face after the title.
    form.header.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    INT_PTR answer = DialogBoxIndirectParamW(LibraryInstance(), &form.header, owner, Procedure,
                                             reinterpret_cast<LPARAM>(this));
    // A dialog that could not be created answers 0 or -1, which the caller sees as a cancel.
    return answer == IDOK ? IDOK : IDCANCEL;
}

void InputBoxDialog::Initialise(HWND dialog) {
    SetWindowTextW(dialog, title_);
    RECT client = EngineUnitsToPixels(dialog, 0, 0, kInputBoxWidth, kInputBoxHeight);
    DWORD style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE));
    // Adding the frame and caption moves the left and top edges below zero, so the size is taken
    // from differences.
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
    int width = client.right - client.left, height = client.bottom - client.top;
    int left, top;
    // Only the pair means centred; a single -1 is an ordinary coordinate. On a 1920-pixel screen a
    // window 480 wide starts at 720.
    if (x_ == -1 && y_ == -1) {
        left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    } else {
        RECT corner = EngineUnitsToPixels(dialog, x_, y_, 0, 0);
        left = corner.left;
        top = corner.top;
    }
    SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    // Windows made with CreateWindowExW do not take over the dialog's font, so each control is
    // given it.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    for (const InputBoxControl &c : kInputBoxControls) {
        RECT r = EngineUnitsToPixels(dialog, c.x, c.y, c.width, c.height);
        const wchar_t *text = c.id == kInputBoxPromptId ? prompt_
                              : c.id == kInputBoxEditId ? L""
                                                        : ButtonText(c.id);
        HWND control = CreateWindowExW(
            0, c.windowClass, text, WS_CHILD | WS_VISIBLE | c.style, r.left, r.top,
            r.right - r.left, r.bottom - r.top, dialog,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(static_cast<WORD>(c.id))),
            LibraryInstance(), nullptr);
        if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    HWND edit = GetDlgItem(dialog, kInputBoxEditId);
    // The limit holds for what the user types, not for text set by the program, so the initial
    // text is cut separately below.
    SendMessageW(edit, EM_LIMITTEXT, kInputBoxTextLimit, 0);
    wchar_t initial[kInputBoxTextLimit + 1];
    wcsncpy(initial, initial_, kInputBoxTextLimit);
    // wcsncpy writes no terminator when the source has 255 characters or more.
    initial[kInputBoxTextLimit] = L'\0';
    SetWindowTextW(edit, initial);
    // With everything selected, the first key typed replaces the initial text.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
    SetFocus(edit);
}

INT_PTR CALLBACK InputBoxDialog::Procedure(HWND dialog, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // Stored before Initialise, so that messages sent while the controls are set up already
        // find the object.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<InputBoxDialog *>(lParam)->Initialise(dialog);
        return FALSE;   // the focus is set: the edit control has it
    }
    case WM_COMMAND: {
        auto *self = reinterpret_cast<InputBoxDialog *>(GetWindowLongPtrW(dialog, DWLP_USER));
        WORD id = LOWORD(wParam);
        if (id == IDOK && self) {
            // The text is copied while the edit control still exists; the count includes the
            // terminator and matches the size of answer_.
            GetDlgItemTextW(dialog, kInputBoxEditId, self->answer_, kInputBoxTextLimit + 1);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Escape and the caption's close button arrive here as well; answer_ is left untouched.
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

}  // namespace qv::builtins
