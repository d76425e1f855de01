// The editor's menus: the menu bar of a top-level control, the context menus, their
// trimming to the style bits, the "&Sheet" popup's sheet items and the menu help texts.
#include <windows.h>

#include "editor/basic_editor.h"

namespace qv::editor {

namespace {

constexpr int kMenuBar = 101;
constexpr int kDesignMenu = 102;
constexpr int kRunMenu = 103;
constexpr int kFullMenu = 104;
constexpr int kSheetPosition = 5;  // the "&Sheet" popup in the menu bar
constexpr int kFixedSheetItems = 5;

// The bar's popups are trimmed from the back so the positions stay valid.
void TrimMenu(HMENU bar, unsigned styles, bool topLevel) {
    if (!(styles & BES_MULTISHEET)) {
        DeleteMenu(bar, kSheetPosition, MF_BYPOSITION);
        if (HMENU file = GetSubMenu(bar, 0))
            for (int position : {6, 3, 2}) DeleteMenu(file, position, MF_BYPOSITION);
    }
    if (!(styles & BES_FILECOMMANDS)) {
        DeleteMenu(bar, 0, MF_BYPOSITION);
    } else if (topLevel && (styles & BES_APPLICATION)) {
        HMENU file = GetSubMenu(bar, 0);
        AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(file, MF_STRING, 108, L"E&xit");
    }
}

bool IsSheetPopup(HMENU popup) { return GetMenuItemID(popup, 0) == 142; }

}  // namespace

void BasicEditor::BuildMenuBar() {
    HMENU bar = LoadMenuW(EditorInstance(), MAKEINTRESOURCEW(kMenuBar));
    if (!bar) return;
    TrimMenu(bar, Styles(), TopLevel());
    HMENU old = GetMenu(window);
    SetMenu(window, bar);
    if (old) DestroyMenu(old);
    DrawMenuBar(window);
}

void BasicEditor::InitMenu(HMENU menu) {
    RefreshCommands();
    int first = (Styles() & BES_FILECOMMANDS) ? kFirstCommand : 109;
    for (int number = first; number <= kLastCommand; ++number)
        EnableMenuItem(menu, number, MF_BYCOMMAND | (CommandEnabled(number) ? MF_ENABLED : MF_GRAYED));
    for (int pane = 0; pane < 4; ++pane)
        CheckMenuItem(menu, 121 + pane,
                      MF_BYCOMMAND | (splitShown && visiblePane == pane ? MF_CHECKED : MF_UNCHECKED));
    static const unsigned bits[] = {BES_TOOLBAR, BES_STATUSBAR, BES_EDITBUTTONS, BES_ALWAYSSPLIT};
    for (int i = 0; i < 4; ++i)
        CheckMenuItem(menu, 125 + i, MF_BYCOMMAND | (Styles() & bits[i] ? MF_CHECKED : MF_UNCHECKED));
}

// A popup is initialised like the bar; the "&Sheet" popup gets one item per sheet.
void BasicEditor::InitPopup(HMENU popup, bool menuBar) {
    if (IsSheetPopup(popup)) {
        while (GetMenuItemCount(popup) > kFixedSheetItems)
            DeleteMenu(popup, kFixedSheetItems, MF_BYPOSITION);
        for (int i = 1; i <= sheets.Count(); ++i) {
            const Sheet &sheet = *sheets.At(i);
            std::wstring text = L"&" + std::to_wstring(i) + L" " + FileNamePart(sheet.name);
            if (sheet.modified) text += L" *";
            if (menuBar) text += L"\tCtrl+" + std::to_wstring(i);
            UINT flags = MF_STRING | (i == sheets.CurrentIndex() ? MF_CHECKED : 0);
            AppendMenuW(popup, flags, 143 + i, text.c_str());
        }
    }
    InitMenu(popup);
}

void BasicEditor::ShowContextMenu(POINT screenPoint, bool fromMouse) {
    unsigned styles = Styles();
    bool shortMenus = (styles & BES_CONTEXTMENUS) != 0;
    if (fromMouse && shortMenus) {
        POINT local = screenPoint;
        HWND target = nullptr;
        for (int id : {kEditId, kImmediateId, kWatchId, kStackId, kLoadedId}) {
            HWND child = Child(id);
            RECT r;
            GetWindowRect(child, &r);
            if (IsWindowVisible(child) && PtInRect(&r, screenPoint)) target = child;
        }
        if (target) {
            SetFocus(target);
            ScreenToClient(target, &local);
            SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(local.x, local.y));
            SendMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(local.x, local.y));
        }
    }
    int resource = shortMenus ? (Design() ? kDesignMenu : kRunMenu) : kFullMenu;
    HMENU menu = LoadMenuW(EditorInstance(), MAKEINTRESOURCEW(resource));
    if (!menu) return;
    HMENU popup = GetSubMenu(menu, 0);
    if (shortMenus && !(styles & BES_MULTISHEET)) {
        DeleteMenu(popup, 0, MF_BYPOSITION);  // the "&Sheet" submenu
        DeleteMenu(popup, 0, MF_BYPOSITION);  // and the separator after it
    } else if (!shortMenus) {
        TrimMenu(popup, styles, TopLevel());
    }
    inContextMenu = true;
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0,
                   Child(kToolbarId), nullptr);
    inContextMenu = false;
    DestroyMenu(menu);
}

// Menu help: items show their help text, popups and separators clear it; the system
// menu's items have theirs under their own numbers.
void BasicEditor::MenuSelect(UINT item, UINT flags, HMENU menu) {
    if (flags == 0xFFFF && !menu) {
        ClearStatusText();
        return;
    }
    if (flags & (MF_POPUP | MF_SEPARATOR)) {
        ClearStatusText();
        return;
    }
    static const UINT editMap[][2] = {{WM_CUT, 110}, {WM_COPY, 111}, {WM_PASTE, 112},
                                      {WM_CLEAR, 113}, {WM_UNDO, 109}, {EM_SETSEL, 115}};
    for (auto &pair : editMap)
        if (pair[0] == item) item = pair[1];
    ShowStatus(HelpText(static_cast<int>(item)));
}

}  // namespace qv::editor
