#include "editor/toolbar/toolbar_tips.h"

#include <commctrl.h>

namespace qv::editor {

namespace {

constexpr wchar_t kTipsProperty[] = L"QuorvelToolbarTips";

TTTOOLINFOW ToolOf(HWND toolbar, UINT command) {
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = toolbar;
    tool.uId = command;
    return tool;
}

}  // namespace

void CreateToolbarTips(HWND toolbar) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, toolbar, nullptr,
                                reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(toolbar, GWLP_HINSTANCE)),
                                nullptr);
    // Without tips the toolbar works as before.
    if (tips) SetPropW(toolbar, kTipsProperty, tips);
}

void DestroyToolbarTips(HWND toolbar) {
    HWND tips = static_cast<HWND>(RemovePropW(toolbar, kTipsProperty));
    if (tips) DestroyWindow(tips);
}

HWND ToolbarTips(HWND toolbar) { return static_cast<HWND>(GetPropW(toolbar, kTipsProperty)); }

void UpdateToolbarTips(HWND toolbar, const short *commands, const ToolbarLayout &layout) {
    HWND tips = ToolbarTips(toolbar);
    if (!tips) return;
    // Tools are named by command; the old set goes and the shown buttons come back.
    while (SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0) > 0) {
        TTTOOLINFOW tool = ToolOf(toolbar, 0);
        if (!SendMessageW(tips, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) break;
        SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    if (!commands) return;
    for (int i = 0; i < layout.count; ++i) {
        const RECT &r = layout.buttons[i];
        if (commands[i] == kToolbarSeparator || r.right == r.left) continue;
        TTTOOLINFOW tool = ToolOf(toolbar, static_cast<UINT>(commands[i]));
        tool.uFlags = TTF_SUBCLASS;
        tool.rect = r;
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

}  // namespace qv::editor
