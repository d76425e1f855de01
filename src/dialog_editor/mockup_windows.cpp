// The mock-up's frames, dialog view and selection window, and the real controls inside
// the frames.
#include "dialog_editor/mockup_windows.h"

#include <string>

namespace qv::dialog_editor {

namespace {

constexpr const wchar_t *kHostProperty = L"QvMockupHost";
constexpr const wchar_t *kProcProperty = L"QvMockupProc";

int registered = 0;

MockupHost *HostOf(HWND window) {
    return reinterpret_cast<MockupHost *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void KeepHost(HWND window, LPARAM lParam) {
    auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
}

bool IsMouse(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

void ForwardMouse(MockupHost *host, HWND from, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!host) return;
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    MapWindowPoints(from, host->EditorWindow(), &point, 1);
    host->Mouse(message, wParam, point);
}

LRESULT CALLBACK GrabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) KeepHost(window, lParam);
    if (IsMouse(message)) {
        ForwardMouse(HostOf(window), window, message, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

UINT KeyWithShifts(WPARAM key) {
    UINT code = static_cast<UINT>(key);
    if (GetKeyState(VK_SHIFT) < 0) code += 0x100;
    if (GetKeyState(VK_CONTROL) < 0) code += 0x200;
    return code;
}

LRESULT CALLBACK DialogViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) KeepHost(window, lParam);
    MockupHost *host = HostOf(window);
    if (IsMouse(message)) {
        ForwardMouse(host, window, message, wParam, lParam);
        return 0;
    }
    switch (message) {
    case WM_NCHITTEST:
        // The caption belongs to the picture: pressing it must not move the view.
        return HTCLIENT;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        if (host) host->Key(KeyWithShifts(wParam));
        return 0;
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The caption shows whether the mock-up has the keyboard.
        DefWindowProcW(window, WM_NCACTIVATE, message == WM_SETFOCUS, 0);
        return 0;
    case WM_NCACTIVATE:
        // The caption shows the mock-up's focus, not the editor's activation.
        return DefWindowProcW(window, message, GetFocus() == window, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (host) host->PaintGrid(dc);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK SelectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (MockupHost *host = HostOf(window)) host->PaintSelection(dc);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The real controls: mouse input passes through them to their frame, and the focus
// they are given goes back to the mock-up.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto original = reinterpret_cast<WNDPROC>(GetPropW(window, kProcProperty));
    auto *host = reinterpret_cast<MockupHost *>(GetPropW(window, kHostProperty));
    switch (message) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_SETFOCUS:
        if (host) host->TakeFocus();
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropW(window, kProcProperty);
        RemovePropW(window, kHostProperty);
        break;
    default:
        break;
    }
    return original ? CallWindowProcW(original, window, message, wParam, lParam)
                    : DefWindowProcW(window, message, wParam, lParam);
}

void Subclass(HWND control, MockupHost *host) {
    SetPropW(control, kHostProperty, host);
    SetPropW(control, kProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(control, GWLP_WNDPROC)));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
    // A simple combo box holds an edit and a list of its own.
    for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        Subclass(child, host);
}

// The control of each kind, in tool order.
struct ControlRow {
    ItemKind kind;
    const wchar_t *className;
    DWORD style;
    bool clientEdge;
};
constexpr ControlRow kControls[] = {
    {ItemKind::Text, L"STATIC", SS_LEFT, false},
    {ItemKind::TextBox, L"EDIT", ES_AUTOHSCROLL, true},
    {ItemKind::GroupBox, L"BUTTON", BS_GROUPBOX, false},
    {ItemKind::CheckBox, L"BUTTON", BS_CHECKBOX, false},
    {ItemKind::OptionButton, L"BUTTON", BS_RADIOBUTTON, false},
    {ItemKind::ComboBox, L"COMBOBOX", CBS_SIMPLE | WS_BORDER | WS_VSCROLL, false},
    {ItemKind::ListBox, L"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, true},
    {ItemKind::DropListBox, L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, false},
    {ItemKind::PushButton, L"BUTTON", BS_PUSHBUTTON, false},
    {ItemKind::OKButton, L"BUTTON", BS_PUSHBUTTON, false},
    {ItemKind::CancelButton, L"BUTTON", BS_PUSHBUTTON, false},
};

const ControlRow &ControlOf(ItemKind kind) { return kControls[static_cast<int>(kind) - 202]; }

std::wstring ControlText(const ItemModel &item) {
    switch (item.kind) {
    case ItemKind::OKButton:
        return L"OK";
    case ItemKind::CancelButton:
        return L"Cancel";
    case ItemKind::TextBox:
        return L"." + item.field;
    default:
        return KindRow(item.kind).captioned ? item.caption : L"";
    }
}

// A list shows "." + its field, then the entries 2 to 19, the first selected.
void FillList(HWND control, const ItemModel &item) {
    bool list = item.kind == ItemKind::ListBox;
    UINT add = list ? LB_ADDSTRING : CB_ADDSTRING;
    std::wstring first = L"." + item.field;
    SendMessageW(control, add, 0, reinterpret_cast<LPARAM>(first.c_str()));
    for (int entry = 2; entry <= 19; ++entry) {
        std::wstring text = std::to_wstring(entry);
        SendMessageW(control, add, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(control, list ? LB_SETCURSEL : CB_SETCURSEL, 0, 0);
}

}  // namespace

bool HasClientEdge(ItemKind kind) { return ControlOf(kind).clientEdge; }

bool AcquireMockupClasses(HINSTANCE instance) {
    if (registered++ > 0) return true;
    WNDCLASSW type = {};
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // No double-click style: a second press comes as a press, and the editor times it.
    type.lpfnWndProc = GrabProc;
    type.lpszClassName = kGrabClass;
    bool ok = RegisterClassW(&type) != 0;
    type.lpfnWndProc = DialogViewProc;
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kDialogViewClass;
    ok = RegisterClassW(&type) != 0 && ok;
    type.lpfnWndProc = SelectProc;
    type.hbrBackground = nullptr;
    type.lpszClassName = kSelectClass;
    ok = RegisterClassW(&type) != 0 && ok;
    return ok;
}

void ReleaseMockupClasses(HINSTANCE instance) {
    if (registered == 0 || --registered > 0) return;
    UnregisterClassW(kGrabClass, instance);
    UnregisterClassW(kDialogViewClass, instance);
    UnregisterClassW(kSelectClass, instance);
}

HWND CreateItemMockup(HWND parent, const ItemModel &item, RECT frame, HFONT font, MockupHost *host) {
    const ControlRow &row = ControlOf(item.kind);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    if (row.clientEdge) InflateRect(&frame, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    HWND grab = CreateWindowExW(0, kGrabClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, frame.left,
                                frame.top, width, height, parent, nullptr, instance, host);
    if (!grab) return nullptr;
    DWORD style = WS_CHILD | WS_VISIBLE | row.style;
    if (item.kind == ItemKind::TextBox && item.textBoxKind == TextBoxKind::Multiple) style |= ES_MULTILINE;
    // A drop-down list is as high as its closed field; the rest is its list.
    int controlHeight = item.kind == ItemKind::DropListBox ? height + 120 : height;
    HWND control = CreateWindowExW(row.clientEdge ? WS_EX_CLIENTEDGE : 0, row.className,
                                   ControlText(item).c_str(), style, 0, 0, width, controlHeight, grab,
                                   nullptr, instance, nullptr);
    if (!control) {
        DestroyWindow(grab);
        return nullptr;
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (KindRow(item.kind).listed) FillList(control, item);
    Subclass(control, host);
    return grab;
}

}  // namespace qv::dialog_editor
