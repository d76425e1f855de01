// The texts of the toolbar's tool tips: a command's menu name with its shortcut, as in
// "Find (Ctrl+F)", taken from the full menu; the help text where the menu has none.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "editor/basic_editor.h"

namespace qv::editor {

namespace {

constexpr int kFullMenu = 104;

// "&Find...\tCtrl+F" becomes "Find (Ctrl+F)".
std::wstring TipFromMenuText(const std::wstring &item) {
    std::wstring name, keys;
    size_t tab = item.find(L'\t');
    for (wchar_t c : item.substr(0, tab))
        if (c != L'&') name += c;
    while (!name.empty() && name.back() == L'.') name.pop_back();
    if (tab != std::wstring::npos) keys = item.substr(tab + 1);
    return keys.empty() ? name : name + L" (" + keys + L")";
}

std::wstring TipText(BasicEditor &editor, int command) {
    wchar_t item[128] = L"";
    if (HMENU menu = LoadMenuW(EditorInstance(), MAKEINTRESOURCEW(kFullMenu))) {
        GetMenuStringW(menu, command, item, 128, MF_BYCOMMAND);
        DestroyMenu(menu);
    }
    return item[0] ? TipFromMenuText(item) : editor.HelpText(command);
}

}  // namespace

bool ToolTipText(BasicEditor &editor, NMHDR *header) {
    if (header->code != TTN_GETDISPINFOW) return false;
    auto *info = reinterpret_cast<NMTTDISPINFOW *>(header);
    std::wstring text = TipText(editor, static_cast<int>(header->idFrom));
    lstrcpynW(info->szText, text.c_str(), sizeof info->szText / sizeof info->szText[0]);
    info->lpszText = info->szText;
    return true;
}

}  // namespace qv::editor
