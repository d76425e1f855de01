// Showing a user dialog: the modal record, the fixed template's dialog procedure with
// the controls it creates, the notifications translated into dialog-function events,
// the idle timer and the calls of the dialog function.
#include "userdialog/user_dialog.h"

#include <new>

#include "builtins/dialog_units.h"
#include "core/call_out.h"
#include "core/condition_flags.h"
#include "core/engine_hooks.h"
#include "core/library_instance.h"
#include "core/raise.h"
#include "quorvel.h"

namespace qv {

using K = DialogItemKind;

namespace {

constexpr UINT_PTR kIdleTimer = 1;
constexpr UINT kIdlePeriod = 100;
constexpr WORD kButtonFocus = 100;   // the command code a subclassed button posts
const wchar_t kOriginalProc[] = L"QvButtonProc";

// ---- Units ----

// Eighths and twelfths of the font's average character, as input boxes use them.
RECT MapUnits(HWND window, int x, int y, int width, int height) {
    return EngineUnitsToPixels(window, x, y, width, height);
}

void PlaceDialog(UserDialog &dialog, HWND window) {
    const DialogDescription &d = dialog.description;
    RECT client = MapUnits(window, 0, 0, d.width, d.height);
    RECT frame = client;
    DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int left, top;
    if (d.centred) {
        left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    } else {
        RECT at = MapUnits(window, d.x, d.y, 0, 0);
        POINT origin = {at.left, at.top};
        HWND owner = GetWindow(window, GW_OWNER);
        if (owner) ClientToScreen(owner, &origin);
        left = origin.x;
        top = origin.y;
    }
    SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Controls ----

// Systems whose version word has a major version above 3 draw borders as client edges.
bool NewerSystem() { return LOBYTE(LOWORD(GetVersion())) > 3; }

void CreateControls(UserDialog &dialog, HWND window) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    bool newer = NewerSystem();
    dialog.controls.assign(static_cast<size_t>(dialog.Count()), nullptr);
    for (int i = 0; i < dialog.Count(); ++i) {
        const DialogItem &item = dialog.Item(i);
        const DialogItemKindRow &row = *item.definition->row;
        if (!row.windowClass) continue;
        RECT r = MapUnits(window, item.x, item.y, item.width, item.height);
        DWORD exStyle = 0;
        if (newer) {
            InflateRect(&r, row.inflation, row.inflation);
            if (item.style & WS_BORDER) exStyle = WS_EX_CLIENTEDGE;
        }
        HWND control = CreateWindowExW(
            exStyle, row.windowClass, item.text ? item.text : L"", WS_CHILD | WS_VISIBLE | item.style,
            r.left, r.top, r.right - r.left, r.bottom - r.top, window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.definition->identifier)),
            LibraryInstance(), nullptr);
        if (!control) continue;
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (lstrcmpiW(row.windowClass, L"BUTTON") == 0) {
            LONG_PTR original = SetWindowLongPtrW(control, GWLP_WNDPROC,
                                                  reinterpret_cast<LONG_PTR>(QV_ButtonWndProc));
            SetPropW(control, kOriginalProc, reinterpret_cast<HANDLE>(original));
        }
        dialog.controls[static_cast<size_t>(i)] = control;
    }
}

// The default button from the Dialog argument: -2 (omitted) the first OK, Cancel or
// push button; -1 the OK button; 0 the Cancel button; n the n-th push button.
int ChooseDefault(const DialogDescription &d, short argument) {
    int pushButtons = 0;
    for (const DialogItem &item : d.items) {
        K kind = item.definition->row->kind;
        bool button = kind == K::OKButton || kind == K::CancelButton || kind == K::PushButton;
        if (kind == K::PushButton) ++pushButtons;
        if (argument == -2 && button) return item.definition->identifier;
        if (argument == -1 && kind == K::OKButton) return IDOK;
        if (argument == 0 && kind == K::CancelButton) return IDCANCEL;
        if (argument > 0 && kind == K::PushButton && pushButtons == argument)
            return item.definition->identifier;
    }
    return 0;
}

void MakeDefault(UserDialog &dialog, HWND window) {
    int item = dialog.ItemOfIdentifier(dialog.defaultButton);
    if (item < 0) return;
    SendMessageW(window, DM_SETDEFID, static_cast<WPARAM>(dialog.defaultButton), 0);
    SendMessageW(dialog.Control(item), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// The end code mapped to the result: OK -1, Cancel 0, a push button its index among the
// push buttons (from 1), anything else 0.
short MapEndCode(const DialogDescription &d, INT_PTR code) {
    if (code == IDOK) return -1;
    int pushButtons = 0;
    for (const DialogItem &item : d.items) {
        if (item.definition->row->kind != K::PushButton) continue;
        ++pushButtons;
        if (item.definition->identifier == code) return static_cast<short>(pushButtons);
    }
    return 0;
}

// ---- Events ----

enum class Event : uint8_t { ValueChange, Press, Focus, TextCommit, DefaultButton };

constexpr unsigned Bit(K kind) { return 1u << static_cast<unsigned>(kind); }
constexpr unsigned kButtons = Bit(K::PushButton) | Bit(K::OKButton) | Bit(K::CancelButton);
constexpr unsigned kAllButtons = kButtons | Bit(K::CheckBox) | Bit(K::OptionButton) | Bit(K::GroupBox);

// Notification to event by kind; the first row that matches wins.
struct NotificationRow {
    unsigned kinds;
    WORD code;
    Event event;
};
constexpr NotificationRow kNotifications[] = {
    {Bit(K::CheckBox) | Bit(K::OptionButton), BN_CLICKED, Event::ValueChange},
    {kButtons, BN_CLICKED, Event::Press},
    {kAllButtons, kButtonFocus, Event::Focus},
    {Bit(K::TextBox), EN_SETFOCUS, Event::Focus},
    {Bit(K::TextBox), EN_KILLFOCUS, Event::TextCommit},
    {Bit(K::TextBox), EN_CHANGE, Event::ValueChange},
    {Bit(K::ListBox), LBN_SELCHANGE, Event::ValueChange},
    {Bit(K::ListBox), LBN_DBLCLK, Event::DefaultButton},
    {Bit(K::ListBox), LBN_SETFOCUS, Event::Focus},
    {Bit(K::ComboBox), CBN_EDITCHANGE, Event::ValueChange},
    {Bit(K::ComboBox), CBN_DBLCLK, Event::DefaultButton},
    {Bit(K::ComboBox), CBN_SETFOCUS, Event::Focus},
    {Bit(K::ComboBox), CBN_KILLFOCUS, Event::TextCommit},
    {Bit(K::DropListBox), CBN_SELCHANGE, Event::ValueChange},
    {Bit(K::DropListBox), CBN_SETFOCUS, Event::Focus},
};

const NotificationRow *Translate(K kind, WORD code) {
    for (const NotificationRow &row : kNotifications)
        if ((row.kinds & Bit(kind)) && row.code == code) return &row;
    return nullptr;
}

void Close(UserDialog &dialog, int identifier) {
    if (identifier != IDCANCEL && !dialog.closedByHalt) CopyFromControls(dialog);
    dialog.endCode = identifier;
    EndDialog(dialog.window, identifier);
}

// A close asked for while the dialog function ran.
void CloseIfDeferred(UserDialog &dialog) {
    if (!dialog.deferredClose || dialog.callAction) return;
    int identifier = dialog.deferredClose;
    dialog.deferredClose = 0;
    Close(dialog, identifier);
}

void Press(UserDialog &dialog, int item, int identifier) {
    if (dialog.closedByHalt) identifier = IDCANCEL;
    if (dialog.callAction && dialog.callAction != kActionIdle) {
        dialog.deferredClose = identifier;
        return;
    }
    if (!dialog.callAction && !dialog.closedByHalt) {
        DialogAnswer answer = CallDialogFunction(dialog, kActionValueOrPress, item,
                                                 static_cast<short>(identifier));
        if (dialog.endCode) return;   // ended from the error box
        if (answer.failed || (answer.ran && answer.value)) return;
    }
    Close(dialog, identifier);
}

void ValueChange(UserDialog &dialog, int item) {
    if (dialog.KindOf(item) == K::OptionButton) item = dialog.Item(item).definition->group;
    if (item < 0) return;
    if (dialog.Item(item).definition->row->fieldType == type_code::Integer)
        CallDialogFunction(dialog, kActionValueOrPress, item, ItemValue(dialog, item));
    else
        dialog.textChanged = true;
}

void TextCommit(UserDialog &dialog, int item) {
    if (!dialog.textChanged) return;
    int length = GetWindowTextLengthW(dialog.Control(item));
    dialog.textChanged = false;
    CallDialogFunction(dialog, kActionTextCommit, item, static_cast<short>(length));
}

void Focus(UserDialog &dialog, int item) {
    if (item == dialog.focusItem) return;
    int previous = dialog.focusItem;
    dialog.focusItem = item;
    CallDialogFunction(dialog, kActionFocus, item, static_cast<short>(previous));
}

void DefaultButton(UserDialog &dialog) {
    int item = dialog.ItemOfIdentifier(dialog.defaultButton);
    if (item < 0) return;
    HWND button = dialog.Control(item);
    if (!button || !IsWindowEnabled(button) || !IsWindowVisible(button)) return;
    Press(dialog, item, dialog.defaultButton);
}

void Handle(UserDialog &dialog, int item, Event event) {
    switch (event) {
    case Event::ValueChange: return ValueChange(dialog, item);
    case Event::Press: return Press(dialog, item, dialog.Item(item).definition->identifier);
    case Event::Focus: return Focus(dialog, item);
    case Event::TextCommit: return TextCommit(dialog, item);
    case Event::DefaultButton: return DefaultButton(dialog);
    }
}

// ---- The dialog procedure's messages ----

BOOL Initialise(UserDialog &dialog, HWND window) {
    dialog.window = window;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(&dialog));
    PlaceDialog(dialog, window);
    const wchar_t *caption =
        dialog.description.caption ? dialog.description.caption : dialog.services.Caption();
    SetWindowTextW(window, caption ? caption : L"");
    CreateControls(dialog, window);
    MakeDefault(dialog, window);
    CopyIntoControls(dialog);
    if (ErrorPending()) {
        dialog.endCode = IDCANCEL;
        EndDialog(window, IDCANCEL);
        return FALSE;
    }
    CallDialogFunction(dialog, kActionInitialise, -1, 0);
    SetTimer(window, kIdleTimer, kIdlePeriod, nullptr);
    HWND focus = GetFocus();
    if (!focus || (focus != window && !IsChild(window, focus))) {
        HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
        if (first) SetFocus(first);
    }
    return FALSE;
}

BOOL Command(UserDialog &dialog, int identifier, WORD code) {
    if (dialog.endCode) return TRUE;
    int item = dialog.ItemOfIdentifier(identifier);
    if (item < 0) {
        // Escape, the close box or a halt with no Cancel button: a Cancel.
        if (identifier == IDCANCEL) Press(dialog, -1, IDCANCEL);
        return TRUE;
    }
    if (dialog.closedByHalt) {
        Close(dialog, IDCANCEL);
        return TRUE;
    }
    const NotificationRow *row = Translate(dialog.KindOf(item), code);
    if (row) Handle(dialog, item, row->event);
    CloseIfDeferred(dialog);
    return TRUE;
}

void Idle(UserDialog &dialog) {
    if (dialog.callAction || dialog.endCode) return;
    DialogAnswer answer = CallDialogFunction(dialog, kActionIdle, -1, 0);
    if (!answer.ran || !answer.value) KillTimer(dialog.window, kIdleTimer);
    CloseIfDeferred(dialog);
}

// The dialog's context holds the engine while one message is handled.
class MessageScope {
public:
    explicit MessageScope(UserDialog &dialog)
        : services_(dialog.services), entered_(services_.EnterForMessage(&dialog)) {}
    ~MessageScope() { services_.LeaveAfterMessage(entered_); }
    MessageScope(const MessageScope &) = delete;
    MessageScope &operator=(const MessageScope &) = delete;

private:
    DialogServices &services_;
    void *entered_;
};

INT_PTR HandleMessage(UserDialog &dialog, HWND window, UINT message, WPARAM wParam) {
    MessageScope scope(dialog);
    switch (message) {
    case WM_INITDIALOG: return Initialise(dialog, window);
    case WM_COMMAND: return Command(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_TIMER:
        if (wParam == kIdleTimer) Idle(dialog);
        return TRUE;
    default: return FALSE;
    }
}

// ---- Showing ----

}  // namespace

short ShowUserDialog(DialogDescription &description, void *variable, short argument) {
    DialogServices *services = Hooks().dialogServices;
    auto *dialog = services ? new (std::nothrow) UserDialog(*services, description, variable) : nullptr;
    if (!dialog) {
        RaiseError(services ? ErrorCode::OutOfMemory : ErrorCode::BuiltinFunctionInstructionNotImplemented);
        return 0;
    }
    dialog->defaultButton = ChooseDefault(description, argument);
    if (!services->PushRecord(dialog)) {
        delete dialog;
        RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
        return 0;
    }
    HWND owner = services->OwnerWindow();
    INT_PTR end;
    {
        CallOut out;
        end = DialogBoxParamW(LibraryInstance(), L"UserDialog", owner, QV_DynamicDlgProc,
                              reinterpret_cast<LPARAM>(dialog));
    }
    bool cancelRaised = dialog->cancelRaised;
    services->PopRecord(dialog);
    if (end == -1 && !ErrorPending()) RaiseError(ErrorCode::OutOfMemory);
    if (cancelRaised && !ErrorPending()) RaiseError(ErrorCode::UserPressedCancel);
    return ErrorPending() ? 0 : MapEndCode(description, end);
}

}  // namespace qv

extern "C" INT_PTR CALLBACK QV_DynamicDlgProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    try {
        LONG_PTR stored = message == WM_INITDIALOG ? lParam : GetWindowLongPtrW(window, DWLP_USER);
        auto *dialog = reinterpret_cast<qv::UserDialog *>(stored);
        bool handled = message == WM_INITDIALOG || message == WM_COMMAND || message == WM_TIMER;
        if (!dialog || !handled) return FALSE;
        return qv::HandleMessage(*dialog, window, message, wParam);
    } catch (...) {
        // Nothing escapes into the dialog manager; the dialog goes on.
        return FALSE;
    }
}

// A button that receives the focus tells its dialog with command code 100.
extern "C" LRESULT CALLBACK QV_ButtonWndProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    auto original = reinterpret_cast<WNDPROC>(GetPropW(window, qv::kOriginalProc));
    if (message == WM_SETFOCUS) {
        int identifier = GetDlgCtrlID(window);
        PostMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(identifier, qv::kButtonFocus),
                     reinterpret_cast<LPARAM>(window));
    }
    if (message == WM_NCDESTROY) {
        RemovePropW(window, qv::kOriginalProc);
        if (original) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    }
    return original ? CallWindowProcW(original, window, message, wParam, lParam)
                    : DefWindowProcW(window, message, wParam, lParam);
}
