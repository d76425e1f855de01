// The editor's window procedure: routes each message to the BasicEditor and keeps
// anything from escaping into the host.
#include <windows.h>

#include <richedit.h>

#include <new>

#include "editor/basic_editor.h"
#include "editor/toolbar/toolbar.h"

namespace qv::editor {

namespace {

constexpr WORD kEditChange = 768;      // EN_CHANGE
constexpr UINT kSelectionChange = 1794;  // EN_SELCHANGE of the RichEdit control
constexpr UINT kOldEditFirst = 1024, kOldEditLast = 1058;  // edit messages on non-NT systems

POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

LRESULT NcCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
    auto *editor = new (std::nothrow) BasicEditor(window);
    if (!editor) return FALSE;
    SetWindowLongW(window, 4, static_cast<LONG>(reinterpret_cast<LONG_PTR>(editor)));
    if (!(create->style & BES_NOCODEUNIT)) editor->codeUnit = CU_CreateCodeUnit();
    if (!editor->codeUnit && !(create->style & BES_NOCODEUNIT)) {
        SetWindowLongW(window, 4, 0);
        delete editor;
        return FALSE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Notifications of the children: the editing area's changes go to the host.
void ChildCommand(BasicEditor &editor, WPARAM wParam, LPARAM lParam) {
    int id = LOWORD(wParam);
    WORD code = HIWORD(wParam);
    if (lParam == 0 || id < kImmediateId) {
        if (lParam == 0) editor.RunCommand(id);
        return;
    }
    if (id != kEditId) {
        if (code == kEditChange || code == EN_SETFOCUS) editor.QueueUpdate(kUpdateCommands);
        return;
    }
    if (code == kEditChange) editor.TextChanged();
    HWND parent = GetParent(editor.window);
    if (parent && code != kEditChange)
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(editor.window), code),
                     reinterpret_cast<LPARAM>(editor.window));
}

void ToolbarNotify(BasicEditor &editor, WPARAM command, LPARAM code) {
    int number = static_cast<short>(LOWORD(command));
    if (code == 1) {
        editor.ShowStatus(editor.HelpText(number));
        SetFocus(editor.window);
    } else if (code == 0) {
        editor.ClearStatusText();
    } else if (code == -1) {
        editor.RunCommand(number);
    }
}

void Paint(BasicEditor &editor) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(editor.window, &ps);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &ps.rcPaint, face);
    EndPaint(editor.window, &ps);
    editor.pendingUpdates &= static_cast<unsigned short>(~kUpdatePosted);
}

bool SetCursorFor(BasicEditor &editor, LPARAM lParam) {
    if (LOWORD(lParam) != HTCLIENT) return false;
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(editor.window, &point);
    if (!editor.OverSplitter(point) && !editor.dragging) return false;
    SetCursor(Shared().splitterCursor ? Shared().splitterCursor : LoadCursorW(nullptr, IDC_SIZENS));
    return true;
}

// The edit messages that act on a sheet rather than on the editing area.
bool SheetEditMessage(BasicEditor &editor, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT &result) {
    // The 16-bit-era numbers run from WM_USER in the order of today's, which start at
    // EM_GETSEL (1032 is EM_GETMODIFY, 1055 EM_SETREADONLY).
    UINT m = message;
    if (NonNtSystem() && m >= kOldEditFirst && m <= kOldEditLast) m = m - kOldEditFirst + EM_GETSEL;
    // Only the sheet messages take the sheet a host addressed, which lasts for one query.
    switch (m) {
    case EM_GETMODIFY: {
        Sheet *sheet = editor.AddressedSheet();
        result = sheet && sheet->modified;
        return true;
    }
    case EM_SETMODIFY:
        if (Sheet *sheet = editor.AddressedSheet()) editor.SetSheetModified(*sheet, wParam != 0);
        result = 0;
        return true;
    case EM_CANUNDO: case EM_UNDO: {
        Sheet *sheet = editor.AddressedSheet();
        if (sheet == &editor.sheets.Current()) result = SendMessageW(editor.editWindow, m, 0, 0);
        else result = m == EM_CANUNDO && sheet && editor.CanUndoLine(*sheet);
        return true;
    }
    case EM_SETREADONLY: {
        LONG style = GetWindowLongW(editor.window, GWL_STYLE);
        style = wParam ? style | BES_READONLY : style & ~BES_READONLY;
        SetWindowLongW(editor.window, GWL_STYLE, style);
        editor.RefreshCommands();
        result = TRUE;
        return true;
    }
    }
    if (m >= EM_GETSEL && m <= EM_GETSEL + (kOldEditLast - kOldEditFirst)) {
        result = SendMessageW(editor.editWindow, m, wParam, lParam);
        return true;
    }
    return false;
}

HWND FocusedChildWindow(BasicEditor &editor) {
    HWND child = editor.Child(editor.focusedChild);
    return child ? child : editor.editWindow;
}

LRESULT Clipboard(BasicEditor &editor, UINT message) {
    HWND target = FocusedChildWindow(editor);
    if (message == WM_PASTE && target == editor.editWindow) {
        SendMessageW(editor.editWindow, editor.richEdit ? EM_PASTESPECIAL : WM_PASTE,
                     editor.richEdit ? CF_UNICODETEXT : 0, 0);
        return 0;
    }
    return SendMessageW(target, message, 0, 0);
}

LRESULT Dispatch(BasicEditor &editor, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = editor.window;
    LRESULT result = 0;
    if (message == ToolbarNotifyMessage()) {
        ToolbarNotify(editor, wParam, lParam);
        return 0;
    }
    if (HostMessage(editor, message, wParam, lParam, result)) return result;
    if (SheetEditMessage(editor, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_CREATE:
        return editor.Create(*reinterpret_cast<CREATESTRUCTW *>(lParam)) ? 0 : -1;
    case WM_SIZE: editor.Layout(); return 0;
    case WM_PAINT:
        if (wParam) PaintImage(editor, reinterpret_cast<HDC>(wParam));
        else Paint(editor);
        return 0;
    case WM_PRINTCLIENT: PaintImage(editor, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_PRINT: PrintImage(editor, reinterpret_cast<HDC>(wParam), lParam); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS: PostMessageW(window, BEM_SETCHILDFOCUS, 0, 0); return 0;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    case WM_COMMAND: ChildCommand(editor, wParam, lParam); return 0;
    case WM_NOTIFY:
        if (ToolTipText(editor, reinterpret_cast<NMHDR *>(lParam))) return 0;
        if (reinterpret_cast<NMHDR *>(lParam)->code == kSelectionChange) {
            editor.SelectionChanged();
            editor.QueueUpdate(kUpdateCommands);
        }
        return 0;
    case WM_INITMENU: editor.InitMenu(reinterpret_cast<HMENU>(wParam)); return 0;
    case WM_INITMENUPOPUP:
        editor.InitPopup(reinterpret_cast<HMENU>(wParam), !editor.inContextMenu);
        return 0;
    case WM_MENUSELECT:
        editor.MenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        return 0;
    case WM_SETCURSOR:
        if (SetCursorFor(editor, lParam)) return TRUE;
        break;
    case WM_LBUTTONDOWN:
        if (editor.OverSplitter(PointOf(lParam))) editor.BeginSplitterDrag(PointOf(lParam));
        return 0;
    case WM_MOUSEMOVE: editor.TrackSplitter(PointOf(lParam)); return 0;
    case WM_LBUTTONUP: editor.EndSplitterDrag(PointOf(lParam)); return 0;
    case WM_RBUTTONDOWN: {
        POINT point = PointOf(lParam);
        ClientToScreen(window, &point);
        editor.ShowContextMenu(point, true);
        return 0;
    }
    case WM_SETTEXT:
        editor.SetTitle(TextIn(window, lParam));
        return TRUE;
    case WM_SETFONT:
        editor.ApplyFont(reinterpret_cast<HFONT>(wParam), false);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(editor.font);
    case WM_CUT: case WM_COPY: case WM_CLEAR: case WM_PASTE: return Clipboard(editor, message);
    case WM_UNDO: return SendMessageW(FocusedChildWindow(editor), WM_UNDO, 0, 0);
    case WM_CLOSE: editor.Close(); return 0;
    case WM_QUERYENDSESSION: return editor.CanClose();
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE && editor.TopLevel() && !(editor.Styles() & BES_APPLICATION)) {
            ShowWindow(window, SW_MINIMIZE);
            return 0;
        }
        break;
    case WM_DESTROY: editor.Destroy(); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Every changed sheet is offered for saving; none is closed.
bool BasicEditor::CanClose() {
    if (codeUnit && !CU_Shutdown(codeUnit)) return false;
    for (int position = 1; position <= sheets.Count(); ++position) {
        if (!sheets.At(position)->modified) continue;
        MakeCurrent(position);
        if (!SavePrompt()) return false;
    }
    return true;
}

void BasicEditor::Close() {
    if (codeUnit && !CU_Shutdown(codeUnit)) {
        PostMessageW(window, BEM_RETRYCLOSE, 0, 0);
        return;
    }
    if (!CloseAllSheets()) return;
    ReleaseCodeUnit();
    if (TopLevel()) DestroyWindow(window);
}

}  // namespace qv::editor

extern "C" LRESULT WINAPI BasicEditorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    using namespace qv::editor;
    try {
        if (message == WM_NCCREATE) return NcCreate(window, message, wParam, lParam);
        BasicEditor *editor = BasicEditor::From(window);
        if (!editor) return DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            SetWindowLongW(window, 4, 0);
            delete editor;
            return DefWindowProcW(window, message, wParam, lParam);
        }
        return Dispatch(*editor, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}
