// The UserDialog editor's window: creation and layout, the bars, the mock-up, the
// selection, mouse and keys, commands and closing.
#include "dialog_editor/editor_window.h"

#include <algorithm>
#include <string>

#include "dialog_editor/dialog_editor.h"
#include "dialog_editor/dialog_editor_ids.h"
#include "dialog_editor/editor_dialogs.h"

namespace qv::dialog_editor {

namespace {

// The toolbar class is met only through its messages and the pair it is given: a
// zero-terminated list of commands (-1 a separator) and the bitmap of their cells.
struct BarDescription {
    const short *commands;
    HBITMAP bitmap;
};
// Requests to the toolbar windows, sent with SendMessageW. The needed sizes come back as the
// result; for enabling and raising, wParam is the command and lParam the new state.
enum BarMessage : UINT {
    kBarSetDescription = WM_USER + 4,
    kBarEnable = WM_USER + 5,
    kBarRaise = WM_USER + 6,
    kBarNeededWidth = WM_USER + 8,
    kBarNeededHeight = WM_USER + 9,
    kBarSetWidth = WM_USER + 10,
};
constexpr UINT kStatusHeight = WM_USER;

// Windows gives the same number for the same registered text throughout a session, so sender and
// receiver agree without a fixed value. The number is known only at run time and cannot be a case
// label, which is why Message tests it before its switch.
UINT BarNotification() {
    static UINT message = RegisterWindowMessageW(L"_QuorvelToolbar");
    return message;
}

// The bars' buttons in their order on screen.
constexpr short kToolButtons[] = {201, 204, 202, 203, 205, 206, 207, 208, 209, 210, 211, 212, 0};
// The numbers are EditorCommand values, and they come back in the toolbar's notification when a
// button is used.
constexpr short kCommandButtons[] = {220, -1, 222, 223, 224, 225, -1, 226, 227, -1,
                                     229, 228, -1, 230, -1, 231, 0};

// These three are pixels, not dialog units; Layout adds them to sizes that are already scaled.
constexpr int kCommandBarHeight = 28;
constexpr int kToolsWidth = 60;
constexpr int kMargin = 10;

// What every open editor shares: the classes, cursors and button strips, loaded with
// the first editor and released with the last.
struct Shared {
    // Counts the holders: the step from 0 to 1 loads the resources and the step back to 0 frees
    // the bitmaps.
    int editors = 0;
    HCURSOR move = nullptr, add = nullptr;
    BarDescription tools{kToolButtons, nullptr}, commands{kCommandButtons, nullptr};
} shared;

// The count goes up before anything can fail, so a false answer must also be followed by
// ReleaseShared, as Run does.
bool AcquireShared(HINSTANCE instance) {
    if (shared.editors++ == 0) {
        shared.move = LoadCursorW(instance, MAKEINTRESOURCEW(QV_DLGEDIT_MOVE_CURSOR));
        shared.add = LoadCursorW(instance, MAKEINTRESOURCEW(QV_DLGEDIT_ADD_CURSOR));
        shared.tools.bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(QV_DLGEDIT_TOOL_BITMAP));
        shared.commands.bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(QV_DLGEDIT_COMMAND_BITMAP));
    }
    return AcquireMockupClasses(instance);
}

void ReleaseShared(HINSTANCE instance) {
    ReleaseMockupClasses(instance);
    // Leaves while another editor still uses the strips. The cursors are not destroyed below,
    // because LoadCursorW gives shared ones that the system keeps.
    if (shared.editors == 0 || --shared.editors > 0) return;
    DeleteObject(shared.tools.bitmap);
    DeleteObject(shared.commands.bitmap);
    shared.tools.bitmap = shared.commands.bitmap = nullptr;
}

// F1 (without Alt, Ctrl or Shift) is the editor's help command while it is in front, and
// the menu loop's messages pass the menu filter. The hooks are the thread's, as is the
// editor they serve.
thread_local DialogEditorWindow *hookTarget = nullptr;
thread_local HHOOK helpHook = nullptr;
thread_local HHOOK menuHook = nullptr;

LRESULT CALLBACK HelpKeyHook(int code, WPARAM key, LPARAM flags) {
    // In a keyboard hook's flags the top bit is set when the key goes up, and bit 29 while Alt is
    // held.
    bool down = (flags & 0x80000000) == 0, alt = (flags & 0x20000000) != 0;
    // HC_ACTION leaves out messages that are merely peeked at, so one press is not handled twice.
    // GetKeyState is negative while a key is down. The test for the active window lets F1 through
    // while the properties, the grid settings or a message box is in front.
    if (code == HC_ACTION && key == VK_F1 && down && !alt && GetKeyState(VK_CONTROL) >= 0 &&
        GetKeyState(VK_SHIFT) >= 0 && hookTarget && GetActiveWindow() == hookTarget->window) {
        // The command is posted, so the hook returns before help is started; the 1 below keeps the
        // key from going any further.
        PostMessageW(hookTarget->window, WM_COMMAND, kHelpCommand, 0);
        return 1;
    }
    return CallNextHookEx(helpHook, code, key, flags);
}

// A menu selection taken by the menu loop for the editor or one of its windows (a menu
// may belong to a child) shows its help text in the editor's status bar.
LRESULT CALLBACK MenuFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    // The pointer is valid as a message only for the menu code, so it is read only after the code
    // has been tested.
    const auto *msg = reinterpret_cast<const MSG *>(lParam);
    if (code == MSGF_MENU && msg && msg->message == WM_MENUSELECT && hookTarget && msg->hwnd &&
        GetAncestor(msg->hwnd, GA_ROOT) == hookTarget->window) {
        hookTarget->MenuSelect(LOWORD(msg->wParam), HIWORD(msg->wParam), reinterpret_cast<HMENU>(msg->lParam));
        return 1;
    }
    return CallNextHookEx(menuHook, code, wParam, lParam);
}

// Clearing the handle makes a second call harmless.
void Unhook(HHOOK &hook) {
    if (hook) UnhookWindowsHookEx(hook);
    hook = nullptr;
}

// Inverting the same pixels twice restores them, so the same call draws and erases. The side bands
// leave out the corners, which would otherwise be inverted twice and show as gaps: a 10 by 10
// frame is two bands of 10 by 2 and two of 2 by 6.
void InvertFrame(HDC dc, const RECT &r) {
    const int w = 2;
    PatBlt(dc, r.left, r.top, r.right - r.left, w, DSTINVERT);
    PatBlt(dc, r.left, r.bottom - w, r.right - r.left, w, DSTINVERT);
    PatBlt(dc, r.left, r.top + w, w, r.bottom - r.top - 2 * w, DSTINVERT);
    PatBlt(dc, r.right - w, r.top + w, w, r.bottom - r.top - 2 * w, DSTINVERT);
}

using KeyAction = void (*)(DialogEditorWindow &);

// Modifiers are part of the number, so a row matches its exact combination; Ctrl and Shift
// together make 0x300, which no row has.
struct KeyRow {
    UINT key;  // the virtual key, + 0x100 with Shift, + 0x200 with Ctrl
    KeyAction action;
};

// Serves the selection methods that take no arguments; the others are called from their own rows,
// followed by the same Sync.
void Select(DialogEditorWindow &w, void (EditorState::*move)()) {
    (w.state.*move)();
    w.Sync();
}

// The mock-up's keys, in the order of their description.
const KeyRow kKeys[] = {
    {VK_TAB, [](DialogEditorWindow &w) { w.state.TabStop(false), w.Sync(); }},
    {0x100 | VK_TAB, [](DialogEditorWindow &w) { w.state.TabStop(true), w.Sync(); }},
    {VK_RETURN, [](DialogEditorWindow &w) { w.Command(kPropertiesCommand); }},
    {VK_ESCAPE, [](DialogEditorWindow &w) { w.Command(IDCANCEL); }},
    {VK_HOME, [](DialogEditorWindow &w) { Select(w, &EditorState::SelectFirst); }},
    {VK_END, [](DialogEditorWindow &w) { Select(w, &EditorState::SelectLast); }},
    {VK_LEFT, [](DialogEditorWindow &w) { w.state.NextOption(true), w.Sync(); }},
    {VK_UP, [](DialogEditorWindow &w) { w.state.NextOption(true), w.Sync(); }},
    {VK_RIGHT, [](DialogEditorWindow &w) { w.state.NextOption(false), w.Sync(); }},
    {VK_DOWN, [](DialogEditorWindow &w) { w.state.NextOption(false), w.Sync(); }},
    {VK_DELETE, [](DialogEditorWindow &w) { w.Command(kDeleteCommand); }},
    {0x100 | VK_INSERT, [](DialogEditorWindow &w) { w.Command(kPasteCommand); }},
    {0x200 | 'V', [](DialogEditorWindow &w) { w.Command(kPasteCommand); }},
    {0x100 | VK_DELETE, [](DialogEditorWindow &w) { w.Command(kCutCommand); }},
    {0x200 | 'X', [](DialogEditorWindow &w) { w.Command(kCutCommand); }},
    {0x200 | VK_UP, [](DialogEditorWindow &w) { w.Command(kInFrontCommand); }},
    {0x200 | VK_DOWN, [](DialogEditorWindow &w) { w.Command(kBehindCommand); }},
    {0x200 | VK_INSERT, [](DialogEditorWindow &w) { w.Command(kCopyCommand); }},
    {0x200 | 'C', [](DialogEditorWindow &w) { w.Command(kCopyCommand); }},
    {0x200 | 'G', [](DialogEditorWindow &w) { w.Command(kGridCommand); }},
};

// Swaps the extension of the module's own path, so C:\App\EDIT.DLL leads to C:\App\EDIT.HLP.
std::wstring HelpFile(HINSTANCE instance) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(instance, path, MAX_PATH);
    std::wstring file(path, n);
    size_t dot = file.rfind(L'.');
    if (dot != std::wstring::npos) file.resize(dot + 1);
    return file + L"HLP";
}

}  // namespace

DialogEditorWindow::DialogEditorWindow(HINSTANCE instance, HWND areaWindow)
    : instance(instance), area(areaWindow) {
    // Milliseconds, with 550 when the profile has no entry. Message reads it again when the system
    // settings change.
    doubleClickTime = GetProfileIntW(L"windows", L"DoubleClickSpeed", 550);
}

DialogEditorWindow::~DialogEditorWindow() = default;

int DialogEditorWindow::Run() {
    std::wstring text = area.Text();
    state.source.ReadBlock(MacroLines(text), area.CaretLine());
    HWND owner = GetAncestor(area.Window(), GA_ROOT);
    // A block without its end is refused before a window or shared resource exists, so there is
    // nothing to undo.
    if (!state.source.complete) {
        MessageBoxW(owner, L"The dialog block has no End Dialog line; it is left as it stands.",
                    kEditorTitle, MB_OK | MB_ICONEXCLAMATION);
        return kNotOpened;
    }
    if (!AcquireShared(instance)) {
        ReleaseShared(instance);
        return kNotOpened;
    }
    // The call returns when EndDialog has been called, with the value given there. The object
    // travels as the init parameter, and Procedure keeps it with the window. A negative answer, as
    // for a dialog that could not be created, counts as not opened.
    INT_PTR closed = DialogBoxParamW(instance, MAKEINTRESOURCEW(QV_DLGEDIT_DIALOG), owner, Procedure,
                                     reinterpret_cast<LPARAM>(this));
    ReleaseShared(instance);
    return closed < 0 ? kNotOpened : static_cast<int>(closed);
}

INT_PTR CALLBACK DialogEditorWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto *self = reinterpret_cast<DialogEditorWindow *>(lParam);
        // Messages that arrive before WM_INITDIALOG find no object here and are left to the dialog
        // manager.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window = window;
        if (!self->Create()) EndDialog(window, kNotOpened);
        // FALSE keeps the dialog manager from setting the focus itself; Create has already given
        // it to the mock-up.
        return FALSE;
    }
    auto *self = reinterpret_cast<DialogEditorWindow *>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self) return FALSE;
    try {
        return self->Message(message, wParam, lParam);
    } catch (...) {
        // Nothing escapes into the dialog manager; the edit is given up unsaved.
        EndDialog(window, kNotOpened);
        return TRUE;
    }
}

bool DialogEditorWindow::Create() {
    commands = GetDlgItem(window, QV_DLGEDIT_COMMANDS);
    tools = GetDlgItem(window, QV_DLGEDIT_TOOLS);
    status = GetDlgItem(window, QV_DLGEDIT_STATUS);
    select = GetDlgItem(window, QV_DLGEDIT_SELECT);
    if (!commands || !tools || !status || !select) return false;
    // The cast to MockupHost comes first because the pointer is stored untyped and read back as
    // that base, whose address may differ from the object's.
    SetWindowLongPtrW(select, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<MockupHost *>(this)));
    SendMessageW(commands, kBarSetDescription, 0, reinterpret_cast<LPARAM>(&shared.commands));
    SendMessageW(tools, kBarSetDescription, 0, reinterpret_cast<LPARAM>(&shared.tools));
    SendMessageW(tools, kBarSetWidth, 0, kToolsWidth);
    font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    // Four units across and eight down are by definition one base unit each way, so the mapped
    // rectangle holds the base units of this dialog's font in pixels.
    RECT base{0, 0, 4, 8};
    MapDialogRect(window, &base);
    scale = UnitScale(base.right, base.bottom);
    MockupHost *host = this;
    // The size of 10 by 10 is a placeholder; Layout gives the frame and the view their real sizes
    // before the first Redraw.
    dialogFrame = CreateWindowExW(0, kGrabClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 10, 10,
                                  window, nullptr, instance, host);
    if (!dialogFrame) return false;
    dialogView = CreateWindowExW(kDialogViewExStyle, kDialogViewClass, L"", kDialogViewStyle, 0, 0, 10, 10,
                                 dialogFrame, nullptr, instance, host);
    if (!dialogView) return false;
    SetWindowPos(select, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    BuildMockup();
    // BuildMockup has no result of its own, so a missing frame shows as a difference in the
    // counts.
    if (itemFrames.size() != state.source.items.size()) return false;
    Layout(true);
    RefreshTools();
    ShowStatus(state.Description(state.Selection()));
    Redraw();
    // The hooks are set after the last check that can fail, so a failed start has none to remove.
    // They belong to this thread and are taken off in WM_DESTROY.
    hookTarget = this;
    helpHook = SetWindowsHookExW(WH_KEYBOARD, HelpKeyHook, nullptr, GetCurrentThreadId());
    menuHook = SetWindowsHookExW(WH_MSGFILTER, MenuFilterHook, nullptr, GetCurrentThreadId());
    SetFocus(dialogView);
    return true;
}

// Builds all frames anew instead of adjusting them, which covers edits that add, remove, reorder
// or resize items alike. When it succeeds, itemFrames[i] shows item i.
void DialogEditorWindow::BuildMockup() {
    for (HWND frame : itemFrames) DestroyWindow(frame);
    itemFrames.clear();
    SetWindowTextW(dialogView, state.source.dialog.caption.c_str());
    for (int i = 0; i < state.Count(); ++i) {
        HWND frame = CreateItemMockup(dialogView, state.source.items[i], scale.Pixels(state.RectOf(i)), font, this);
        if (!frame) {
            // The frames made so far stay in the list, now shorter than the items, and the editor
            // is closed without saving.
            EndDialog(window, kNotOpened);
            return;
        }
        itemFrames.push_back(frame);
    }
    // Later items lie on top, as the topmost in item order is the one a press hits.
    for (HWND frame : itemFrames)
        SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Works out the window from the inside: the dialog in pixels, its frame, the bars around it, then
// the editor's own frame. `place` is true when the window is first shown and puts it on the
// screen; later calls keep the position the user chose.
void DialogEditorWindow::Layout(bool place) {
    int statusHeight = static_cast<int>(SendMessageW(status, kStatusHeight, 0, 0));
    int toolsHeight = static_cast<int>(SendMessageW(tools, kBarNeededHeight, 0, 0));
    int commandsWidth = static_cast<int>(SendMessageW(commands, kBarNeededWidth, 0, 0));
    RECT view{0, 0, scale.PixelsX(state.source.dialog.width), scale.PixelsY(state.source.dialog.height)};
    // Adds the frame around the scaled size, so the client area inside it is the dialog's size
    // exactly.
    AdjustWindowRectEx(&view, kDialogViewStyle & ~WS_CHILD, FALSE, kDialogViewExStyle);
    int viewWidth = view.right - view.left, viewHeight = view.bottom - view.top;
    int top = kCommandBarHeight + statusHeight;
    int mockLeft = kToolsWidth + kMargin, mockTop = top + kMargin;
    // The wider of the mock-up and the command bar decides. With a view of 300 the first is 70 +
    // 300 + 10 = 380; a bar that needs 400 makes it 405.
    int width = std::max(mockLeft + viewWidth + kMargin, commandsWidth + 5);
    int height = std::max(mockTop + viewHeight + kMargin, toolsHeight + statusHeight + 34);
    MoveWindow(commands, 0, 0, width, kCommandBarHeight, TRUE);
    MoveWindow(status, 0, kCommandBarHeight, width, statusHeight, TRUE);
    MoveWindow(tools, 0, top, kToolsWidth, toolsHeight, TRUE);
    MoveWindow(dialogFrame, mockLeft, mockTop, viewWidth, viewHeight, TRUE);
    MoveWindow(dialogView, 0, 0, viewWidth, viewHeight, TRUE);
    // The selection window covers the whole client area from 0, 0, so the region Redraw gives it
    // can use the editor's own coordinates.
    MoveWindow(select, 0, 0, width, height, FALSE);
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, GetWindowLongW(window, GWL_STYLE), FALSE, GetWindowLongW(window, GWL_EXSTYLE));
    int outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
    if (!place) {
        SetWindowPos(window, nullptr, 0, 0, outerWidth, outerHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Centred across and a quarter of the spare height from the top: 1000 high with a window of
    // 600 gives 100. A window taller than the screen starts at 0, which keeps its title bar in
    // reach.
    SetWindowPos(window, nullptr, (screenWidth - outerWidth) / 2, std::max((screenHeight - outerHeight) / 4, 0),
                 outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void DialogEditorWindow::RefreshTools() {
    for (int tool = kSelectTool; tool <= kLastAddTool; ++tool) {
        SendMessageW(tools, kBarEnable, tool, state.Enabled(tool));
        // All tools but the current one are raised, so the current one looks pressed.
        SendMessageW(tools, kBarRaise, tool, tool != state.tool);
    }
    // These are the toolbar commands for which Enabled depends on the selection; for the rest it
    // answers true.
    for (int command : {kDeleteCommand, kCutCommand, kInFrontCommand, kBehindCommand})
        SendMessageW(commands, kBarEnable, command, state.Enabled(command));
}

// The selection window is shaped to the frame it draws, and the mock-up clips it out, so
// the frame stays on top whichever window paints first.
void DialogEditorWindow::Redraw() {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    for (const RECT &band : FrameOf(ElementPixels(state.Selection()))) {
        HRGN part = CreateRectRgnIndirect(&band);
        CombineRgn(shape, shape, part, RGN_OR);
        DeleteObject(part);
    }
    // The system owns the region after this call, so `shape` is not deleted here, unlike the
    // parts. No repaint is asked for because the next line repaints the whole window at once.
    SetWindowRgn(select, shape, FALSE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The full refresh after an edit. The order matters: Layout sizes the window around the new
// dialog, and SelectionChanged then measures the laid-out windows for the selection frame. A press
// that merely selects calls SelectionChanged alone and spares the rebuilding.
void DialogEditorWindow::Sync() {
    BuildMockup();
    Layout(false);
    SelectionChanged();
}

void DialogEditorWindow::SelectionChanged() {
    RefreshTools();
    ShowStatus(state.Description(state.Selection()));
    Redraw();
    if (properties) properties->Follow();
}

void DialogEditorWindow::ShowStatus(const std::wstring &text) { SetWindowTextW(status, text.c_str()); }

std::wstring DialogEditorWindow::CommandText(int command) const {
    wchar_t text[256] = L"";
    // The help texts are string resources numbered like their commands; a number without a text
    // leaves the buffer empty.
    LoadStringW(instance, command, text, 256);
    return text;
}

// Menu help: an item shows its help text ("String not defined." when it has none, the
// system menu's under their own numbers), popups and separators clear the bar, and the
// closed menu gives it back to the selection.
void DialogEditorWindow::MenuSelect(UINT item, UINT flags, HMENU menu) {
    // Windows reports a closed menu with all flag bits set and no menu handle.
    if (flags == 0xFFFF && !menu) {
        ShowStatus(state.Description(state.Selection()));
        return;
    }
    if (flags & (MF_POPUP | MF_SEPARATOR)) {
        ShowStatus(L"");
        return;
    }
    std::wstring text = CommandText(static_cast<int>(item));
    if (text.empty()) text = L"String not defined.";
    // The 7 is the length of the placeholder. The search starts over after each replacement, so
    // the title must not contain the placeholder itself.
    for (size_t at; (at = text.find(L"%TITLE%")) != std::wstring::npos;) text.replace(at, 7, kEditorTitle);
    ShowStatus(text);
}

// The client area of the mock-up in the editor's client coordinates. Measuring from the client
// origin leaves the mock-up's own border out, so unit 0, 0 falls on the first pixel inside it.
RECT DialogEditorWindow::DialogPixels() const {
    POINT origin{0, 0};
    MapWindowPoints(dialogView, window, &origin, 1);
    return {origin.x, origin.y, origin.x + scale.PixelsX(state.source.dialog.width),
            origin.y + scale.PixelsY(state.source.dialog.height)};
}

RECT DialogEditorWindow::PixelsOf(int element, const UnitRect &rect) const {
    RECT dialog = DialogPixels();
    // For the dialog only the size of the rectangle counts, since it starts at its own origin; an
    // item is moved by that origin.
    if (element == EditorState::kDialog)
        return {dialog.left, dialog.top, dialog.left + scale.PixelsX(rect.width), dialog.top + scale.PixelsY(rect.height)};
    RECT pixels = scale.Pixels(rect);
    OffsetRect(&pixels, dialog.left, dialog.top);
    return pixels;
}

RECT DialogEditorWindow::ElementPixels(int element) const { return PixelsOf(element, state.RectOf(element)); }

// The way back from pixels to units. Points left of or above the dialog give negative differences;
// the drag methods limit the result.
POINT DialogEditorWindow::UnitsAt(POINT inEditor) const {
    RECT dialog = DialogPixels();
    return {scale.UnitsX(inEditor.x - dialog.left), scale.UnitsY(inEditor.y - dialog.top)};
}

HitResult DialogEditorWindow::Hit(POINT inEditor) const {
    std::vector<RECT> items;
    // The rectangles go in item order, so a place in this list is also an item's index.
    for (int i = 0; i < state.Count(); ++i) items.push_back(ElementPixels(i));
    return HitTest(inEditor, DialogPixels(), items, state.Selection());
}

void DialogEditorWindow::SetCursorFor(POINT inEditor) {
    if (state.tool != kSelectTool) {
        RECT dialog = DialogPixels();
        // With an add tool the cursor promises an item only inside the dialog, the same test Press
        // makes before it starts one.
        SetCursor(PtInRect(&dialog, inEditor) ? shared.add : LoadCursorW(nullptr, IDC_ARROW));
        return;
    }
    HitResult hit = Hit(inEditor);
    LPCWSTR size = SizeCursorOf(hit.edges);
    // Edges with a sizing cursor come first; a hit that takes all edges shows the move cursor, and
    // the rest the arrow.
    if (size) SetCursor(LoadCursorW(nullptr, size));
    else SetCursor(hit.edges == kEdgeMove ? shared.move : LoadCursorW(nullptr, IDC_ARROW));
}

void DialogEditorWindow::PaintGrid(HDC dc) {
    const Grid &grid = state.source.grid;
    if (!grid.shown) return;
    int width = scale.PixelsX(state.source.dialog.width), height = scale.PixelsY(state.source.dialog.height);
    // The steps are counted in units and each point is converted afresh, so rounding does not add
    // up across the dialog. Both steps must be above zero or the loops would not end.
    for (int x = 0; scale.PixelsX(x) < width; x += grid.stepX)
        for (int y = 0; scale.PixelsY(y) < height; y += grid.stepY)
            SetPixel(dc, scale.PixelsX(x), scale.PixelsY(y), RGB(0, 0, 0));
}

void DialogEditorWindow::PaintSelection(HDC dc) {
    int selected = state.Selection();
    RECT e = ElementPixels(selected);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    for (const RECT &band : FrameOf(e)) FillRect(dc, &band, grey);
    DeleteObject(grey);
    const int s = kHandleSize;
    int midX = (e.left + e.right) / 2 - s / 2, midY = (e.top + e.bottom) / 2 - s / 2;
    // The handles lie just outside the rectangle. Right bottom, right and bottom come first
    // because the dialog, sized by those edges alone, gets the first three; an item gets all
    // eight.
    POINT handles[] = {{e.right, e.bottom}, {e.right, midY}, {midX, e.bottom},
                       {e.left - s, e.top - s}, {midX, e.top - s}, {e.right, e.top - s},
                       {e.left - s, midY}, {e.left - s, e.bottom}};
    int count = state.IsItem(selected) ? 8 : 3;
    for (int i = 0; i < count; ++i) {
        RECT handle{handles[i].x, handles[i].y, handles[i].x + s, handles[i].y + s};
        // A stock brush is borrowed and not deleted, unlike the grey one made above.
        FillRect(dc, &handle, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
}

void DialogEditorWindow::TakeFocus() {
    if (dialogView) SetFocus(dialogView);
}

void DialogEditorWindow::Key(UINT key) {
    for (const KeyRow &row : kKeys) {
        if (row.key != key) continue;
        // The action may close the editor, as Escape does, so nothing of the object is touched
        // after it.
        row.action(*this);
        return;
    }
}

void DialogEditorWindow::Mouse(UINT message, WPARAM, POINT inEditor) {
    switch (message) {
    case WM_LBUTTONDOWN:
    // A double click is handled as one more press; Press tells a second press by its time and
    // element.
    case WM_LBUTTONDBLCLK:
        Press(inEditor, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        Press(inEditor, true);
        break;
    case WM_MOUSEMOVE:
        if (press.active) Drag(inEditor);
        break;
    case WM_LBUTTONUP:
        Release(inEditor);
        break;
    default:
        break;
    }
}

void DialogEditorWindow::Press(POINT point, bool right) {
    TakeFocus();
    // Pressing the other button during a drag changes nothing.
    if (press.active) return;
    if (state.tool != kSelectTool && !right) {
        RECT dialog = DialogPixels();
        if (!PtInRect(&dialog, point)) return;
        POINT units = UnitsAt(point);
        UnitRect corner{units.x, units.y, 0, 0};
        if (state.source.grid.snap) {
            corner.x = SnapToStep(corner.x, state.source.grid.stepX);
            corner.y = SnapToStep(corner.y, state.source.grid.stepY);
        }
        // A new item counts as dragged from the start and already has the least size, so a click
        // without a movement adds one too. The corner is snapped beforehand, so the outline grows
        // from a grid point.
        press = {true, true, true, EditorState::kDialog, kEdgeRight | kEdgeBottom, point,
                 corner, state.DraggedNew(corner, 0, 0)};
        // With the capture, moves and the release arrive even when the pointer leaves the window.
        SetCapture(window);
        SetCursor(shared.add);
        DrawOutline();
        return;
    }
    HitResult hit = Hit(point);
    if (!hit.onElement) return;
    DWORD now = GetMessageTime();
    // The times are unsigned, so the difference stays right when the system's counter wraps round
    // to 0.
    bool second = !right && hit.element == lastPressElement && now - lastPressTime <= doubleClickTime;
    lastPressTime = now;
    lastPressElement = hit.element;
    if (hit.element != state.Selection()) {
        state.Select(hit.element);
        SelectionChanged();
    }
    if (right || second) {
        // A value no item index has, so a quick third press on an item does not count as a second
        // one again.
        lastPressElement = -2;
        Command(kPropertiesCommand);
        return;
    }
    if (!hit.edges) return;
    UnitRect start = state.RectOf(hit.element);
    // Sizing begins at once, while a move waits until Drag has seen the pointer leave the
    // threshold, so a plain click does not shift an item.
    press = {true, false, hit.edges != kEdgeMove, hit.element, hit.edges, point, start, start};
    SetCapture(window);
    if (press.dragging) DrawOutline();
}

void DialogEditorWindow::Drag(POINT point) {
    if (!press.dragging) {
        // The press stays a click while both distances are within the threshold; passing it in one
        // direction is enough to start the move.
        if (std::abs(point.x - press.from.x) <= kMoveThreshold && std::abs(point.y - press.from.y) <= kMoveThreshold)
            return;
        press.dragging = true;
        SetCursor(shared.move);
    }
    POINT units = UnitsAt(point), from = UnitsAt(press.from);
    // The distance is measured from the pressed point each time and applied to the starting
    // rectangle. A drag that ran into a limit therefore follows the pointer again as soon as it
    // comes back.
    int dx = units.x - from.x, dy = units.y - from.y;
    press.now = press.adding ? state.DraggedNew(press.start, dx, dy)
                             : state.Dragged(press.element, press.start, press.edges, dx, dy);
    DrawOutline();
    // While adding, Count() is an index past the items, which makes ProspectiveLine describe a new
    // item of the tool's kind.
    int element = press.adding ? state.Count() : press.element;
    // The status shows the snapped values that letting go would store, although the outline itself
    // follows the pointer freely.
    ShowStatus(state.ProspectiveLine(element, state.Snapped(press.now), static_cast<ItemKind>(state.tool)));
}

void DialogEditorWindow::Release(POINT) {
    if (!press.active) return;
    PressState done = press;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case would
    // otherwise take the finished drag for a cancelled one. The copy above keeps the values for
    // the rest of the method.
    press.active = false;
    // The outline must go before Sync repaints, since inverting it afterwards would leave a frame
    // behind.
    EraseOutline();
    if (GetCapture() == window) ReleaseCapture();
    if (done.adding) {
        state.Add(static_cast<ItemKind>(state.tool), done.now);
        Sync();
        return;
    }
    // When the rectangle snaps back to where it was, Place answers false and the status line
    // returns from the prospective values to the real ones.
    if (done.dragging && !(done.now == done.start) && state.Place(done.element, done.now)) Sync();
    else ShowStatus(state.Description(state.Selection()));
}

void DialogEditorWindow::DrawOutline() {
    EraseOutline();
    // The 0 does not mean item 0; it just differs from the dialog, so PixelsOf converts the new
    // rectangle as an item's.
    int element = press.adding ? 0 : press.element;
    press.outline = PixelsOf(element, press.now);
    HDC dc = GetDC(window);
    InvertFrame(dc, press.outline);
    ReleaseDC(window, dc);
    press.outlined = true;
}

void DialogEditorWindow::EraseOutline() {
    if (!press.outlined) return;
    HDC dc = GetDC(window);
    // Uses the stored pixels rather than press.now, which Drag has already replaced when it asks
    // for the next outline.
    InvertFrame(dc, press.outline);
    ReleaseDC(window, dc);
    press.outlined = false;
}

INT_PTR DialogEditorWindow::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == BarNotification()) {
        int command = static_cast<short>(LOWORD(wParam));
        // With 1 the command's help text is shown, with 0 the selection's description returns, and
        // other values carry the command out.
        if (lParam == 1) ShowStatus(CommandText(command));
        else if (lParam == 0) ShowStatus(state.Description(state.Selection()));
        else Command(command);
        return TRUE;
    }
    switch (message) {
    case WM_COMMAND:
        // Takes menu choices and button clicks (0) and accelerators (1); other notifications of
        // the controls are ignored.
        if (HIWORD(wParam) == 0 || HIWORD(wParam) == 1) Command(LOWORD(wParam));
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        // The halves are signed: with the capture held, a pointer one pixel left of the window
        // arrives as 0xFFFF and must become -1.
        Mouse(message, wParam, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return TRUE;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the drag is given up: the outline goes and the model
        // keeps its values.
        if (press.active && reinterpret_cast<HWND>(lParam) != window) {
            press.active = false;
            EraseOutline();
        }
        return TRUE;
    case WM_SETCURSOR: {
        HWND over = reinterpret_cast<HWND>(wParam);
        // Over the bars the answer is FALSE, which leaves the cursor to them.
        if (over != window && over != dialogFrame && !IsChild(dialogFrame, over)) return FALSE;
        POINT point;
        GetCursorPos(&point);
        ScreenToClient(window, &point);
        SetCursorFor(point);
        // A dialog procedure passes a message's real result through this slot; TRUE there says the
        // cursor has been set.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    case WM_MENUSELECT:
        MenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        return TRUE;
    case WM_SETTINGCHANGE:
        doubleClickTime = GetProfileIntW(L"windows", L"DoubleClickSpeed", 550);
        return FALSE;
    case WM_DESTROY:
        // An editor whose Create failed early never became the target and must leave the hooks
        // alone.
        if (hookTarget == this) {
            Unhook(helpHook);
            Unhook(menuHook);
            hookTarget = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// The commands: tools choose what a press in the dialog does; every other command
// returns the tool to select.
bool DialogEditorWindow::Command(int command) {
    if (command >= kSelectTool && command <= kLastAddTool) {
        // Choosing a tool changes neither items nor selection, so the bar is refreshed without a
        // Sync.
        if (!state.Enabled(command)) return false;
        state.tool = command;
        RefreshTools();
        return true;
    }
    if (!state.Enabled(command)) return false;
    state.tool = kSelectTool;
    switch (command) {
    case kHelpCommand:
        ShowHelp(HELP_CONTEXT, 1);
        break;
    case kPropertiesCommand:
        OpenProperties();
        break;
    case kDeleteCommand:
        state.Delete();
        break;
    case kCutCommand:
        // The copy comes first because it reads the item that Delete removes.
        CopySelection();
        state.Delete();
        break;
    case kCopyCommand:
        CopySelection();
        break;
    case kPasteCommand:
        PasteClipboard();
        break;
    case kInFrontCommand:
    case kBehindCommand:
        state.Reorder(command == kInFrontCommand);
        break;
    case kSelectBehindCommand:
        state.SelectBehind();
        break;
    case kSelectInFrontCommand:
        state.SelectInFront();
        break;
    case kGridCommand:
        GridSettings();
        break;
    case kSaveCommand:
    case IDCANCEL:
        Close(command == kSaveCommand);
        return true;
    default:
        return false;
    }
    // The properties dialog runs a message loop inside this call, and the editor may be closed
    // meanwhile, so the window is checked before it is rebuilt.
    if (window && IsWindow(window)) Sync();
    return true;
}

void DialogEditorWindow::ShowHelp(UINT command, ULONG_PTR data) {
    WinHelpW(window, HelpFile(instance).c_str(), command, data);
}

void DialogEditorWindow::OpenProperties() {
    // Run below handles messages while the dialog is open, so the command can arrive again; the
    // open dialog then shows the selection and comes to the front.
    if (properties) {
        properties->Follow();
        SetActiveWindow(properties->dialog);
        return;
    }
    PropertiesWindow open(*this);
    // The pointer is set just while Run is on the stack, because it refers to a local object.
    properties = &open;
    open.Run();
    properties = nullptr;
}

void DialogEditorWindow::GridSettings() {
    // The dialog edits a copy, so leaving it without OK keeps the present grid.
    Grid grid = state.source.grid;
    if (EditGrid(window, instance, grid)) state.SetGrid(grid);
}

void DialogEditorWindow::CopySelection() {
    std::wstring text = state.CopyText();
    if (!OpenClipboard(window)) return;
    EmptyClipboard();
    // The terminating zero is included, as the clipboard's text format requires: 10 characters
    // take 22 bytes.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void *to = GlobalLock(memory)) {
            memcpy(to, text.c_str(), bytes);
            GlobalUnlock(memory);
            // Once the clipboard accepts the memory the system owns it; it is freed here only when
            // that fails.
            if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void DialogEditorWindow::PasteClipboard() {
    if (!OpenClipboard(window)) return;
    std::wstring text;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        if (auto *from = static_cast<const wchar_t *>(GlobalLock(memory))) {
            // The size of the block bounds the search for the terminating zero. The text is copied
            // because the memory belongs to the clipboard and may go once it is closed.
            text.assign(from, wcsnlen(from, GlobalSize(memory) / sizeof(wchar_t)));
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    state.Paste(text);
}

void DialogEditorWindow::WriteBack() {
    // A read-only macro stays as it is, and the question about the skeleton is not asked either.
    if (area.ReadOnly()) return;
    area.WriteBlock(state.source);
    if (state.source.AsksForSkeleton() &&
        MessageBoxW(window, kSkeletonQuestion, kEditorTitle, MB_YESNO | MB_ICONQUESTION) == IDYES)
        area.Append(state.source.Skeleton());
}

// Save writes only a changed dialog; Cancel asks first when there are changes. Every
// close but No puts the macro editor's caret on the selected element's line.
bool DialogEditorWindow::Close(bool save) {
    bool write = save && state.source.changed;
    if (!save && state.source.changed) {
        int answer = MessageBoxW(window, L"Save changes?", kEditorTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        write = answer == IDYES;
        // Answering No leaves by a way of its own, since the other closes also move the caret.
        if (answer == IDNO) {
            result = kClosedCancel;
            ShowHelp(HELP_QUIT, 0);
            if (properties) properties->Close();
            EndDialog(window, result);
            return true;
        }
    }
    if (write) WriteBack();
    // Follows the writing, so the line number is applied to the text as it now stands.
    area.PutCaretOnLine(state.SelectedLine());
    result = save ? kClosedSaved : kClosedCancel;
    ShowHelp(HELP_QUIT, 0);
    // The properties loop runs inside the editor's own and has to end as well before control can
    // return to Run.
    if (properties) properties->Close();
    EndDialog(window, result);
    return true;
}

int RunDialogEditor(HWND editingArea) {
    if (!editingArea || !IsWindow(editingArea)) return kNotOpened;
    HMODULE module = nullptr;
    // Finds the module that holds this function, so the dialogs and bitmaps are loaded from there
    // even when the code lives in a library. The reference count is unchanged, so there is nothing
    // to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&RunDialogEditor), &module);
    try {
        DialogEditorWindow editor(module, editingArea);
        return editor.Run();
    } catch (...) {
        return kNotOpened;
    }
}

}  // namespace qv::dialog_editor
