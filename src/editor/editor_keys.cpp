// Keys and focus: the subclass procedures of the editing area and the panes, which pass
// key-downs through the shortcut handler first, the focus hand-over between the control
// window and its children, and the keyboard hook that gives F1 to the editor.
#include <windows.h>

#include "editor/basic_editor.h"
#include "editor/find/find_replace.h"
#include "editor/shortcuts.h"
#include "editor/toolbar/toolbar.h"

namespace qv::editor {

namespace {

// Only one editor at a time holds the F1 hook: the one that installed it last.
HHOOK helpHook = nullptr;
HWND helpHookOwner = nullptr;

int Modifiers() {
    int combined = 0;
    if (GetKeyState(VK_SHIFT) < 0) combined |= kShift;
    if (GetKeyState(VK_CONTROL) < 0) combined |= kCtrl;
    if (GetKeyState(VK_MENU) < 0) combined |= kAlt;
    return combined;
}

LRESULT CALLBACK HelpKeyHook(int code, WPARAM key, LPARAM info) {
    bool down = !(info & 0x80000000);
    if (code == HC_ACTION && down && key == VK_F1 && helpHookOwner &&
        GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        int command = GetKeyState(VK_SHIFT) < 0 ? 154 : 155;
        PostMessageW(helpHookOwner, ToolbarNotifyMessage(), command, -1);
        return 1;
    }
    return CallNextHookEx(helpHook, code, key, info);
}

void InstallHelpHook(HWND owner) {
    if (!helpHook) helpHook = SetWindowsHookExW(WH_KEYBOARD, HelpKeyHook, nullptr, GetCurrentThreadId());
    helpHookOwner = owner;
}

void RemoveHelpHook(HWND owner) {
    if (helpHookOwner != owner) return;
    if (helpHook) UnhookWindowsHookEx(helpHook);
    helpHook = nullptr;
    helpHookOwner = nullptr;
}

// The part shared by both subclass procedures; answers true when the message was used.
bool ChildMessage(BasicEditor &editor, HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN:
        if (editor.ShortcutKey(static_cast<int>(wParam), true)) {
            editor.swallowChar = true;
            return true;
        }
        editor.swallowChar = false;
        return false;
    case WM_CHAR: case WM_SYSCHAR:
        if (editor.swallowChar) {
            editor.swallowChar = false;
            return true;
        }
        return false;
    case WM_SETFOCUS:
        editor.ChildFocused(GetDlgCtrlID(child));
        return false;
    case WM_KILLFOCUS:
        editor.ChildLostFocus();
        return false;
    case WM_RBUTTONDOWN: {
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(child, &point);
        editor.ShowContextMenu(point, true);
        return true;
    }
    case WM_COPY:
        return editor.CopyCaretLine(child);
    case WM_GETDLGCODE:
        return false;
    }
    return false;
}

bool AltDown() { return GetKeyState(VK_MENU) < 0; }

// The editing area's own text behaviour: its one-line undo (RichEdit), Tab over several
// lines and the indent after Enter. Answers true when the message was used up.
bool EditAreaMessage(BasicEditor &editor, HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT &result) {
    switch (message) {
    case WM_UNDO: case EM_UNDO:
        if (!editor.richEdit) return false;
        result = editor.UndoLine();
        return true;
    case EM_CANUNDO:
        if (!editor.richEdit) return false;
        result = editor.CanUndoLine(editor.sheets.Current());
        return true;
    case WM_KEYDOWN:
        // The block change is made on the character; the key itself does nothing. With
        // Ctrl no character follows, so the key makes the change and any late one is
        // swallowed.
        if (wParam != VK_TAB || AltDown() || !editor.TabOverLines()) return false;
        if (GetKeyState(VK_CONTROL) < 0) {
            editor.IndentBlock(GetKeyState(VK_SHIFT) < 0);
            editor.swallowChar = true;
        }
        return true;
    case WM_CHAR:
        if (wParam == L'\t' && !AltDown() && editor.TabOverLines()) {
            editor.IndentBlock(GetKeyState(VK_SHIFT) < 0);
            return true;
        }
        if (wParam == L'\r') {
            result = CallWindowProcW(editor.editProc, edit, message, wParam, lParam);
            editor.IndentNewLine();
            return true;
        }
        return false;
    }
    return false;
}

bool ReadOnlyTyping(BasicEditor &editor, UINT message, WPARAM wParam) {
    if (message != WM_CHAR || !(editor.Styles() & BES_EDITLOCKED)) return false;
    if (wParam < 32 && wParam != '\r' && wParam != '\t' && wParam != '\b') return false;
    editor.ShowStatus((editor.Styles() & BES_READONLY) ? L"Macro is read only." : L"End macro before editing.",
                      true);
    return true;
}

}  // namespace

bool BasicEditor::ShortcutKey(int virtualKey, bool execute) {
    if (IsModifierKey(virtualKey)) return false;
    int combined = virtualKey | Modifiers();
    int command = ShortcutCommand(combined, Styles());
    if (command == 0) {
        bool tab = (combined & ~(kShift | kCtrl)) == VK_TAB && focusedChild == kEditId;
        return !execute && tab && TabOverLines();
    }
    if (!execute) return true;
    if (command == kContextMenuShortcut) {
        POINT point = {2, 2};
        ClientToScreen(editWindow, &point);
        ShowContextMenu(point, false);
        return true;
    }
    RefreshCommands();
    if (CommandEnabled(command)) PostMessageW(window, ToolbarNotifyMessage(), command, -1);
    else MessageBeep(0);
    return true;
}

void BasicEditor::ChildFocused(int id) {
    focusedChild = id;
    if (focusRestore) {
        focusRestore = false;
        InstallHelpHook(window);
    } else {
        PostMessageW(window, BEM_FOCUSSELF, 0, 0);
    }
    QueueUpdate(kUpdateCommands);
}

void BasicEditor::ChildLostFocus() { RemoveHelpHook(window); }

void BasicEditor::SetChildFocus() {
    HWND child = Child(focusedChild);
    if (!child || !IsWindowVisible(child)) {
        focusedChild = kEditId;
        child = editWindow;
    }
    focusRestore = true;
    if (GetFocus() == child) {
        focusRestore = false;
        InstallHelpHook(window);
        return;
    }
    SetFocus(child);
    focusRestore = false;
}

LRESULT CALLBACK EditAreaProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    BasicEditor *editor = BasicEditor::From(GetParent(edit));
    if (!editor || !editor->editProc) return DefWindowProcW(edit, message, wParam, lParam);
    try {
        if (message == FindReplaceMessage() && message) {
            qv::find::DialogRequest(*editor, lParam);
            return 0;
        }
        if (ChildMessage(*editor, edit, message, wParam, lParam)) return 0;
        if (ReadOnlyTyping(*editor, message, wParam)) return 0;
        LRESULT result = 0;
        if (EditAreaMessage(*editor, edit, message, wParam, lParam, result)) return result;
    } catch (...) {
        return 0;
    }
    return CallWindowProcW(editor->editProc, edit, message, wParam, lParam);
}

LRESULT CALLBACK PaneProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam) {
    BasicEditor *editor = BasicEditor::From(GetParent(pane));
    int index = GetDlgCtrlID(pane) - kImmediateId;
    if (!editor || index < 0 || index >= 4 || !editor->paneProcs[index])
        return DefWindowProcW(pane, message, wParam, lParam);
    try {
        if (ChildMessage(*editor, pane, message, wParam, lParam)) return 0;
        if (editor->PaneMessageBefore(index, message, wParam)) return 0;
        LRESULT result = CallWindowProcW(editor->paneProcs[index], pane, message, wParam, lParam);
        editor->PaneMessageAfter(index, message, wParam);
        return result;
    } catch (...) {
        return 0;
    }
}

}  // namespace qv::editor
