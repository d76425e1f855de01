// The toolbar's tool tips: the platform's tooltip control, one tool per shown button,
// asked through its messages and met as a user does, by resting the mouse on a button.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "editor_host.h"

namespace {

using editor_test::EditorHost;

// Checks the tooltip control of the editor's toolbar from outside, through window messages and
// real mouse input. A test builds an EditorHost, takes the toolbar as child 100 and has TipsOf
// search the editor's thread for the tooltip window. ToolFor then reads one button's registration
// from that window, keyed by toolbar handle and command number. The tools are compared with the
// buttons the toolbar reports as shown, before and after the layout changes, and a second test
// moves the pointer until a tip appears.
constexpr DWORD kStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_EDITBUTTONS |
                         BES_APPLICATION;
constexpr UINT kIsShown = WM_USER + 3;
// A shown button whose command is absent here would not be counted by ShownButtons, and the
// comparison with the tooltip's own tool count would fail.
const short kButtons[] = {100, 101, 103, 105, 106, 109, 110, 111, 112, 139, 129,
                          130, 131, 136, 137, 132, 133, 134, 116};

// Returning TRUE keeps the enumeration going after a match, so with several tooltip windows on the
// thread the last one found wins.
BOOL CALLBACK FindTips(HWND window, LPARAM found) {
    if (gui::ClassOf(window) == TOOLTIPS_CLASSW) *reinterpret_cast<HWND *>(found) = window;
    return TRUE;
}

// A tooltip is a popup, not a child of the editor, hence the search by thread; the result is null
// if none exists.
HWND TipsOf(EditorHost &host) {
    HWND tips = nullptr;
    EnumThreadWindows(GetWindowThreadProcessId(host.editor, nullptr), FindTips,
                      reinterpret_cast<LPARAM>(&tips));
    return tips;
}

struct Tool {
    bool exists = false;
    RECT rect = {};
    std::wstring text;
};

// For an unregistered command exists is false, and the rectangle keeps the zeros it was
// initialised with.
Tool ToolFor(HWND tips, HWND toolbar, UINT command) {
    Tool t;
    TTTOOLINFOW info = {};
    info.cbSize = sizeof info;
    info.hwnd = toolbar;
    info.uId = command;
    t.exists = SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
    t.rect = info.rect;
    wchar_t text[128] = L"";
    // Set only after the first query, which with a null pointer here returns no text; the 128 sent
    // below is the buffer's size in characters.
    info.lpszText = text;
    SendMessageW(tips, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&info));
    t.text = text;
    return t;
}

int ShownButtons(HWND toolbar) {
    int n = 0;
    for (short command : kButtons) n += SendMessageW(toolbar, kIsShown, command, 0) != 0;
    return n;
}

TEST(ToolbarTips, EveryShownButtonHasATipWithItsNameAndShortcut) {
    EditorHost host(kStyle);
    HWND toolbar = host.Child(100), tips = TipsOf(host);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(GetWindow(tips, GW_OWNER), host.editor);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), ShownButtons(toolbar));
    struct {
        UINT command;
        const wchar_t *text;
    } const cases[] = {
        {100, L"New (Ctrl+N)"}, {106, L"Print (Ctrl+P)"},  {109, L"Undo (Ctrl+Z)"},
        {139, L"Browse"},       {129, L"Run (F5)"},        {130, L"Pause (Esc)"},
        {136, L"Toggle Break (F9)"}, {132, L"Step Into (F8)"}, {116, L"UserDialog"},
    };
    for (const auto &c : cases) {
        Tool t = ToolFor(tips, toolbar, c.command);
        EXPECT_TRUE(t.exists) << c.command;
        EXPECT_EQ(t.text, c.text) << c.command;
        EXPECT_EQ(t.rect.right - t.rect.left, 23) << c.command;
        EXPECT_EQ(t.rect.bottom - t.rect.top, 22) << c.command;
    }
    // Save All is hidden with one sheet: no tip.
    EXPECT_FALSE(ToolFor(tips, toolbar, 105).exists);
    // Hidden edit buttons lose their tips, and the buttons after them move left with theirs.
    RECT before = ToolFor(tips, toolbar, 139).rect;
    host.Send(BEM_SETVIEW, BES_EDITBUTTONS, 0);
    EXPECT_FALSE(ToolFor(tips, toolbar, 110).exists);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), ShownButtons(toolbar));
    // Asked again because the earlier rectangle is a copy that does not follow the button.
    RECT after = ToolFor(tips, toolbar, 139).rect;
    EXPECT_LT(after.left, before.left);
    // Wrapped into rows, a tip follows its button.
    SetWindowPos(host.editor, nullptr, 0, 0, 200, 400, SWP_NOMOVE | SWP_NOZORDER);
    host.Settle();
    EXPECT_GT(ToolFor(tips, toolbar, 116).rect.top, 3);
}

TEST(ToolbarTips, RestingTheMouseOnAButtonShowsItsTip) {
    EditorHost host(kStyle);
    HWND toolbar = host.Child(100), tips = TipsOf(host);
    ASSERT_NE(tips, nullptr);
    // A tooltip without the always-tip style appears only while its owner window is active.
    SetForegroundWindow(host.editor);
    host.Settle();
    RECT r = ToolFor(tips, toolbar, 129).rect;
    POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Tool rectangles are in the toolbar's client coordinates, while the mouse input needs screen
    // positions.
    ClientToScreen(toolbar, &centre);
    // Two moves: entering the toolbar, then resting on the button.
    for (POINT p : {POINT{centre.x - 3, centre.y}, centre}) {
        INPUT move = {};
        move.type = INPUT_MOUSE;
        // Absolute input runs from 0 to 65535 across the primary screen: at a width of 1920, x =
        // 960 gives 960 * 65535 / 1919 = 32784.
        move.mi.dx = p.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
        move.mi.dy = p.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
        move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &move, sizeof move);
        // The condition is never true, so this is a plain pause between the moves.
        gui::WaitFor([] { return false; }, 100);
    }
    ASSERT_TRUE(gui::WaitFor([&] { return IsWindowVisible(tips) != 0; }, 5000));
    TTTOOLINFOW current = {};
    current.cbSize = sizeof current;
    EXPECT_TRUE(SendMessageW(tips, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, 129u);
    RECT tip;
    GetWindowRect(tips, &tip);
    EXPECT_GE(tip.top, centre.y);  // below the pointer
    gui::SaveScreenshot(tips, "toolbar_tip");
    gui::SaveScreenshot(host.editor, "toolbar_tip_editor");
}

}  // namespace
