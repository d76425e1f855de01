// The editor control as a host meets it: created on a thread of its own, driven from the
// test thread through window messages, every wait with a time limit. Each state of the
// editor is saved as a screenshot under build/screenshots.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "editor_host.h"

namespace {

using editor_test::EditorHost;
using editor_test::Open;
using editor_test::WriteMacro;

constexpr DWORD kFullStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_EDITBUTTONS |
                             BES_MULTISHEET | BES_APPLICATION;
constexpr UINT kToolbarWidth = WM_USER + 10;

// Host command list indexes of some commands.
enum HostIndex { kNew = 0, kRun = 6, kPause = 7, kEnd = 8, kStepInto = 9, kToggleBreak = 12,
                 kFind = 26, kFont = 29, kCopy = 24, kSelectAll = 31, kTopic = 20, kAbout = 21,
                 kPrint = 4, kPrintSetup = 5, kBrowse = 15 };

TEST(EditorWindow, ChildWindowsHaveTheirClassesIdsAndStyles) {
    EditorHost host(kFullStyle);
    ASSERT_NE(host.editor, nullptr);
    struct {
        int id;
        const wchar_t *className;
        bool visible;
    } const children[] = {
        {100, L"_QuorvelToolbar", true}, {101, L"_QuorvelTabbar", false}, {102, L"Edit", false},
        {103, L"Edit", false},           {104, L"Edit", false},           {105, L"Edit", false},
        {106, L"RichEdit20W", true},     {107, L"_QuorvelStatusbar", true},
    };
    for (const auto &c : children) {
        HWND child = host.Child(c.id);
        ASSERT_NE(child, nullptr) << c.id;
        std::wstring name = gui::ClassOf(child);
        if (c.id == 106) EXPECT_TRUE(name == L"RICHEDIT" || name == L"RichEdit20W" || name == L"RichEdit20A") << c.id;
        else EXPECT_EQ(CompareStringOrdinal(name.c_str(), -1, c.className, -1, TRUE), CSTR_EQUAL) << c.id;
        EXPECT_EQ(IsWindowVisible(child) != 0, c.visible) << c.id;
    }
    LONG edit = GetWindowLongW(host.Child(106), GWL_STYLE);
    EXPECT_TRUE(edit & ES_MULTILINE);
    EXPECT_TRUE(edit & ES_NOHIDESEL);
    LONG pane = GetWindowLongW(host.Child(102), GWL_STYLE);
    EXPECT_TRUE(pane & WS_VSCROLL);
    EXPECT_TRUE(pane & WS_HSCROLL);
    EXPECT_TRUE(pane & ES_MULTILINE);
    EXPECT_TRUE(GetWindowLongW(host.Child(104), GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongW(host.Child(105), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(GetWindowLongW(host.Child(102), GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongW(host.editor, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_NE(GetMenu(host.editor), nullptr);
    EXPECT_EQ(gui::TextOf(host.Child(106)), L"Sub Main 'Unicode\r\n\t\r\nEnd Sub\r\n");
    EXPECT_EQ(host.Caption(), L"(untitled 1) - Quorvel Basic [design]");
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "editor_design").empty());
}

TEST(EditorWindow, LayoutFollowsTheSizeAndTheSplit) {
    EditorHost host(kFullStyle | BES_ALWAYSSPLIT, 640, 480);
    for (SIZE size : {SIZE{640, 480}, SIZE{900, 700}}) {
        SetWindowPos(host.editor, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        host.Settle();
        RECT client;
        GetClientRect(host.editor, &client);
        RECT toolbar = gui::ClientRectIn(host.Child(100)), tabs = gui::ClientRectIn(host.Child(101));
        RECT panes = gui::ClientRectIn(host.Child(102)), edit = gui::ClientRectIn(host.Child(106));
        RECT status = gui::ClientRectIn(host.Child(107));
        EXPECT_EQ(toolbar.top, 0);
        EXPECT_EQ(toolbar.right, client.right);
        EXPECT_EQ(tabs.top, toolbar.bottom);
        EXPECT_EQ(panes.top, tabs.bottom);
        EXPECT_EQ(edit.top, panes.bottom + 4);
        EXPECT_EQ(edit.bottom, status.top);
        EXPECT_EQ(status.left, -2);
        EXPECT_EQ(status.bottom, client.bottom + 2);
        int remaining = status.top - tabs.bottom - 4;
        EXPECT_EQ(panes.bottom - panes.top, remaining / 3) << size.cx;
        EXPECT_TRUE(IsWindowVisible(host.Child(101)));
        EXPECT_TRUE(IsWindowVisible(host.Child(102)));
    }
    // The splitter dragged to the very top keeps a 60-pixel pane area.
    RECT panes = gui::ClientRectIn(host.Child(102));
    POINT grip = {100, panes.bottom + 1};
    PostMessageW(host.editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grip.x, grip.y));
    PostMessageW(host.editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grip.x, 0));
    PostMessageW(host.editor, WM_LBUTTONUP, 0, MAKELPARAM(grip.x, 0));
    host.Settle();
    panes = gui::ClientRectIn(host.Child(102));
    EXPECT_EQ(panes.bottom - panes.top, 60);
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "editor_split").empty());
    // Turning the split off hides the tabs and panes in design state.
    host.Send(BEM_SETVIEW, BES_ALWAYSSPLIT, 0);
    EXPECT_FALSE(IsWindowVisible(host.Child(101)));
    EXPECT_FALSE(IsWindowVisible(host.Child(102)));
    EXPECT_EQ(gui::ClientRectIn(host.Child(106)).top, gui::ClientRectIn(host.Child(100)).bottom);
}

TEST(EditorWindow, ToolbarAndStatusBarAnswerTheirMessages) {
    EditorHost host(kFullStyle);
    HWND toolbar = host.Child(100), status = host.Child(107);
    EXPECT_NE(SendMessageW(toolbar, WM_USER, 0, 0), 0);                  // the description
    EXPECT_EQ(SendMessageW(toolbar, WM_USER + 3, 129, 0), 1);            // Run is shown
    EXPECT_EQ(SendMessageW(toolbar, WM_USER + 1, 129, 0), 1);            // and enabled
    EXPECT_EQ(SendMessageW(toolbar, WM_USER + 1, 130, 0), 0);            // Pause is not
    EXPECT_EQ(SendMessageW(toolbar, WM_USER + 2, 129, 0), 1);            // raised
    EXPECT_EQ(SendMessageW(toolbar, WM_USER + 9, 0, 0), 29);             // one etched row
    LRESULT wide = SendMessageW(toolbar, WM_USER + 8, 0, 0);
    SendMessageW(toolbar, kToolbarWidth, 0, 10);                         // laid out for 50
    EXPECT_GT(SendMessageW(toolbar, WM_USER + 9, 0, 0), 22 * 19);
    EXPECT_EQ(SendMessageW(toolbar, WM_USER + 8, 0, 0), 5 + 23 + 5);
    SendMessageW(toolbar, kToolbarWidth, 0, 28672);
    SendMessageW(toolbar, WM_USER + 7, 101, 0);                          // hide Open
    EXPECT_EQ(SendMessageW(toolbar, WM_USER + 3, 101, 0), 0);
    EXPECT_EQ(SendMessageW(toolbar, WM_USER + 8, 0, 0), wide - 23);
    SendMessageW(toolbar, WM_USER + 7, 101, 1);

    SetWindowTextW(status, L"Ready to run");
    EXPECT_EQ(gui::TextOf(status), L"Ready to run");
    EXPECT_EQ(SendMessageW(status, WM_GETTEXTLENGTH, 0, 0), 12);
    LRESULT height = SendMessageW(status, WM_USER, 0, 0);
    EXPECT_GE(height, 12);
    RECT r = gui::ClientRectIn(status);
    EXPECT_EQ(r.bottom - r.top, height);

    // Pressing a button shows its help text; releasing clears it and runs the command.
    POINT press = {5 + 5 * 23 + 7 + 4 * 23 + 7 + 23 + 7 + 10, 12};  // the Run button
    // The pointer itself rests on the button, so the moves it reports keep it held.
    POINT screen = press;
    ClientToScreen(toolbar, &screen);
    SetCursorPos(screen.x, screen.y);
    host.Settle();
    PostMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    host.Settle();
    EXPECT_EQ(host.Status(), L"Start or resume the current macro");
    EXPECT_EQ(SendMessageW(toolbar, WM_USER + 2, 129, 0), 0);  // held down
    PostMessageW(toolbar, WM_LBUTTONUP, 0, MAKELPARAM(400, 200));  // released elsewhere
    host.Settle();
    EXPECT_EQ(host.Status(), L"");
    EXPECT_EQ(SendMessageW(toolbar, WM_USER + 2, 129, 0), 1);
    EXPECT_EQ(host.Send(BEM_ISRUNNING), 0);
}

TEST(EditorWindow, HostMessagesAnswerAsDocumented) {
    EditorHost host(kFullStyle);
    wchar_t text[64];
    struct {
        UINT message;
        const wchar_t *expected;
    } const texts[] = {{BEM_GETEXTPREFIX, L"App."},
                       {BEM_GETFILETYPES, L"Quorvel Basic|All Files"},
                       {BEM_GETEXTENSIONS, L"QVB|*"},
                       {BEM_GETMACRONAME, L"(untitled 1)"}};
    for (const auto &t : texts) {
        host.Send(t.message, 64, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::wstring(text), t.expected) << t.message;
    }
    host.Send(BEM_GETEXTPREFIX, 3, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"Ap");  // cut to the buffer and terminated
    host.Send(BEM_SETEXTPREFIX, 0, reinterpret_cast<LPARAM>(L"Host."));
    host.Send(BEM_GETEXTPREFIX, 64, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"Host.");

    struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
    } const cases[] = {
        {BEM_ISBREAK, 0, 0, 0},          {BEM_ISRUNNING, 0, 0, 0},
        {BEM_GETCOLOR, 0, 0, 0x00C00000}, {BEM_GETCOLOR, 4, 0, 0x000000FF},
        {BEM_GETCOLOR, 5, 0, 0},         {BEM_SETCOLOR, 5, 0x123456, 1},
        {BEM_GETCOLOR, 5, 0, 0},         {BEM_COMMAND, 47, 1, 0},
        {BEM_COMMAND, WPARAM(-1), 1, 0}, {BEM_COMMAND, kRun, 0, 1},
        {BEM_COMMAND, kPause, 0, 0},     {BEM_COMMAND, kNew, 0, 1},
        {BEM_KEY, VK_F5, 0, 1},          {BEM_KEY, 'A', 0, 0},
        {BEM_ISRUNNING, 0, 0, 0},        // F5 through BEM_KEY started nothing
        {BEM_GETSHEETCOUNT, 0, 0, 1},    {BEM_GETSHEETINDEX, 0, 0, 1},
        {BEM_SETSHEETINDEX, 0, 0, 1},    {BEM_SETSHEETINDEX, 0, 2, 0},
        {BEM_SETSHEETINDEX, 0, 1, 1},    {BEM_HASNOCODEUNIT, 0, 0, 0},
        {BEM_GETLOADMODE, 0, 0, 0},      {BEM_SETLOADMODE, 0, 1, 1},
        {BEM_GETLOADMODE, 0, 0, 1},      {BEM_SETLOADMODE, 0, 0, 1},
        {BEM_CREATEHANDLER, 0, 0, 0},
        {EM_GETMODIFY, 0, 0, 0},         {BEM_CLOSEALL, 0, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(host.Send(c.message, c.wParam, c.lParam), c.result)
            << c.message << " " << c.wParam << " " << c.lParam;
    auto *handler = reinterpret_cast<IDispatch *>(
        host.Send(BEM_CREATEHANDLER, 0, reinterpret_cast<LPARAM>(L"Sub OnClick(X As Integer)")));
    ASSERT_NE(handler, nullptr);
    handler->Release();
    auto *fire = reinterpret_cast<IDispatch *>(host.Send(BEM_FIRE, 0, 0));
    ASSERT_NE(fire, nullptr);
    fire->Release();
    host.Send(BEM_SETCOLOR, 2, 0x00112233);
    EXPECT_EQ(host.Send(BEM_GETCOLOR, 2), 0x00112233);

    // Text of another edit message reaches the editing area.
    host.Send(EM_SETSEL, 0, 3);
    DWORD start = 0, end = 0;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
    host.Send(BEM_STATUS, 129, 0);
    EXPECT_EQ(host.Status(), L"Start or resume the current macro");
    host.Send(BEM_STATUS, 108, 0);
    EXPECT_EQ(host.Status(), L"Exit Quorvel Basic");
    host.Send(BEM_STATUS, 0, reinterpret_cast<LPARAM>(L"From the host"));
    EXPECT_EQ(host.Status(), L"From the host");
}

TEST(EditorWindow, ReportErrorShowsTheLineOrABox) {
    EditorHost host(kFullStyle);
    std::wstring path = WriteMacro(L"report_error_sample.qvb",
                                   "Sub Main\r\n" "    Debug.Print 1\r\n" "    Debug.Print 2\r\n"
                                   "    Debug.Print 3\r\n" "End Sub\r\n");
    std::wstring description = L"Bad thing happened\n[" + path + L"|Main#3";
    QV_ERRORRECORD record = {0, 10080, description.c_str()};
    EXPECT_EQ(host.Send(BEM_REPORTERROR, 0, reinterpret_cast<LPARAM>(&record)), 1);
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 1);  // the untitled sheet was reused
    EXPECT_EQ(host.Status(), L"Bad thing happened");
    DWORD start = 0, end = 0;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    LRESULT third = host.Send(EM_LINEINDEX, 2);
    EXPECT_EQ(start, static_cast<DWORD>(third));
    EXPECT_EQ(end - start, 17u);  // the whole line "    Debug.Print 3"

    QV_ERRORRECORD aborted = {static_cast<HRESULT>(0x80004004), 0, nullptr};
    EXPECT_EQ(host.Send(BEM_REPORTERROR, 0, reinterpret_cast<LPARAM>(&aborted)), 1);
    EXPECT_EQ(host.boxesShown.load(), 0);
    struct {
        QV_ERRORRECORD record;
        const char *box;
    } const boxes[] = {
        {{0, 10080, L"Type mismatch."}, "Report Error|(10080) Type mismatch."},
        {{static_cast<HRESULT>(0x80020009), 0, nullptr}, "Report Error|OLE error code = 0x80020009"},
        {{0, 57, nullptr}, "Report Error|Error code = 57"},
    };
    int shown = 0;
    for (const auto &b : boxes) {
        EXPECT_EQ(host.Send(BEM_REPORTERROR, 0, reinterpret_cast<LPARAM>(&b.record)), 0);
        host.Settle();
        EXPECT_EQ(host.boxesShown.load(), ++shown);
        EXPECT_EQ(host.lastBox, b.box);
    }
    EXPECT_EQ(host.Send(BEM_REPORTERROR, 0, 0), 0);
    host.Settle();
    EXPECT_EQ(host.lastBox, "Report Error|Error condition reported, but no error information provided.");
}

TEST(EditorWindow, CaptionFollowsTitleSheetAndModifiedFlag) {
    EditorHost host(kFullStyle);
    host.Send(BEM_SETTITLE, 0, reinterpret_cast<LPARAM>(L"Macro Host"));
    EXPECT_EQ(host.Caption(), L"(untitled 1) - Macro Host [design]");
    SetWindowTextW(host.editor, L"Report Tool");
    EXPECT_EQ(host.Caption(), L"(untitled 1) - Report Tool [design]");
    std::wstring path = WriteMacro(L"Report.QVB", "Sub Main\r\nEnd Sub\r\n");
    ASSERT_TRUE(Open(host, path));
    EXPECT_EQ(host.Caption(), L"report - Report Tool [design]");
    host.Send(EM_SETMODIFY, 1);
    EXPECT_EQ(host.Caption(), L"report * - Report Tool [design]");
    EXPECT_EQ(host.Send(EM_GETMODIFY), 1);
    wchar_t title[80];
    host.Send(BEM_GETTITLE, 80, reinterpret_cast<LPARAM>(title));
    EXPECT_EQ(std::wstring(title), L"report * - Report Tool [design]");
    host.Send(EM_SETMODIFY, 0);
    // Typing marks the sheet modified too.
    host.Send(EM_SETSEL, 0, 0);
    host.Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"' note\r\n"));
    host.Settle();
    EXPECT_EQ(host.Caption(), L"report * - Report Tool [design]");
}

TEST(EditorWindow, MenuCommandsAndShortcutsDispatch) {
    EditorHost host(kFullStyle);
    // View > Status Bar from the menu bar.
    PostMessageW(host.editor, WM_COMMAND, 126, 0);
    host.Settle();
    EXPECT_FALSE(IsWindowVisible(host.Child(107)));
    PostMessageW(host.editor, WM_COMMAND, 126, 0);
    host.Settle();
    EXPECT_TRUE(IsWindowVisible(host.Child(107)));
    // A menu opened shows every command's state: greyed where disabled, checked styles.
    HMENU bar = GetMenu(host.editor);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 7);
    HMENU view = GetSubMenu(bar, 2);
    host.Send(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 2);
    EXPECT_TRUE(GetMenuState(bar, 125, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(bar, 128, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(bar, 122, MF_BYCOMMAND) & MF_GRAYED);
    HMENU file = GetSubMenu(bar, 0);
    host.Send(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_FALSE(GetMenuState(bar, 100, MF_BYCOMMAND) & MF_GRAYED);  // New
    EXPECT_TRUE(GetMenuState(bar, 103, MF_BYCOMMAND) & MF_GRAYED);   // Save: nothing changed
    EXPECT_EQ(GetMenuItemID(file, GetMenuItemCount(file) - 1), 108u);  // E&xit of the application
    // The sheet popup lists the sheets with their shortcut.
    HMENU sheet = GetSubMenu(bar, 5);
    host.Send(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sheet), 5);
    ASSERT_EQ(GetMenuItemCount(sheet), 6);
    wchar_t item[80];
    GetMenuStringW(sheet, 5, item, 80, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(item), L"&1 (untitled 1)\tCtrl+1");
    EXPECT_TRUE(GetMenuState(sheet, 144, MF_BYCOMMAND) & MF_CHECKED);
    // Without several sheets and file commands the bar loses "&Sheet" and "&File".
    host.Send(BEM_SETVIEW, BES_MULTISHEET | BES_FILECOMMANDS, 0);
    EXPECT_EQ(GetMenuItemCount(GetMenu(host.editor)), 5);
    host.Send(BEM_SETVIEW, BES_FILECOMMANDS, BES_FILECOMMANDS);
    HMENU trimmed = GetSubMenu(GetMenu(host.editor), 0);
    EXPECT_EQ(GetMenuItemCount(trimmed), 9);  // Close, Save All and a separator removed; Exit added
    EXPECT_EQ(GetMenuItemID(trimmed, 2), 103u);
    // A menu item's help text shows while it is highlighted.
    host.Send(WM_MENUSELECT, MAKEWPARAM(117, MF_STRING), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(host.Status(), L"Find a text string in the current macro");
    host.Send(WM_MENUSELECT, MAKEWPARAM(61536, MF_STRING | MF_SYSMENU), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(host.Status(), L"Quits Quorvel Basic and prompts to save an altered macro");
    host.Send(WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(host.Status(), L"");
    host.Send(WM_MENUSELECT, MAKEWPARAM(999, MF_STRING), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(host.Status(), L"String not defined.");
}

TEST(EditorWindow, RunPauseEndAndErrorStates) {
    EditorHost host(kFullStyle);
    std::wstring path = WriteMacro(L"editor_states.qvb",
                                   "Sub Main\r\n"
                                   "    Dim i As Long\r\n"
                                   "    Debug.Print \"started\"\r\n"
                                   "    Do\r\n"
                                   "        i = i + 1\r\n"
                                   "        Wait 0.01\r\n"
                                   "    Loop\r\n"
                                   "End Sub\r\n");
    ASSERT_TRUE(Open(host, path));
    // F5 typed into the editing area runs the macro; the host sees it running.
    PostMessageW(host.Child(106), WM_KEYDOWN, VK_F5, 0);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) != 0; }, 8000));
    host.Settle();
    EXPECT_EQ(host.Caption(), L"editor_states - Quorvel Basic [run]");
    EXPECT_EQ(host.Status(), L"Running...");
    EXPECT_EQ(gui::TextOf(host.Child(102)), L"started\r\n");
    struct {
        int index;
        bool running, stopped;
    } const states[] = {{kRun, false, true}, {kPause, true, false}, {kEnd, true, true},
                        {kStepInto, false, true}, {kCopy, true, true}, {kSelectAll, false, false}};
    for (const auto &s : states) EXPECT_EQ(host.Enabled(s.index), s.running) << "run " << s.index;
    EXPECT_NE(GetWindowLongW(host.editor, GWL_STYLE) & BES_EDITLOCKED, 0);
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "editor_run").empty());

    host.Send(BEM_PAUSE, 0, 1);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    EXPECT_EQ(host.Caption(), L"editor_states - Quorvel Basic [break]");
    EXPECT_EQ(host.Status(), L"Paused.");
    for (const auto &s : states) EXPECT_EQ(host.Enabled(s.index), s.stopped) << "break " << s.index;
    EXPECT_TRUE(IsWindowVisible(host.Child(101)));
    // A click on the second tab shows the Watch pane; the Immediate pane hides.
    PostMessageW(host.Child(101), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(97, 12));
    host.Settle();
    EXPECT_TRUE(IsWindowVisible(host.Child(103)));
    EXPECT_FALSE(IsWindowVisible(host.Child(102)));
    PostMessageW(host.Child(101), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 12));
    host.Settle();
    EXPECT_TRUE(IsWindowVisible(host.Child(102)));
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "editor_break").empty());

    // The end collapses a selection to its start, wherever that is in its line.
    LRESULT word = host.Send(EM_LINEINDEX, 1) + 8;
    host.Send(EM_SETSEL, word, word + 5);
    host.Send(BEM_RUN, 0, 0);  // End
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
    host.Settle();
    DWORD collapsedStart = 0, collapsedEnd = 0;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&collapsedStart), reinterpret_cast<LPARAM>(&collapsedEnd));
    EXPECT_EQ(collapsedStart, static_cast<DWORD>(word));
    EXPECT_EQ(collapsedEnd, static_cast<DWORD>(word));
    EXPECT_EQ(host.Caption(), L"editor_states - Quorvel Basic [design]");
    EXPECT_EQ(host.Status(), L"Idle.");
    EXPECT_FALSE(IsWindowVisible(host.Child(101)));
    EXPECT_EQ(GetWindowLongW(host.editor, GWL_STYLE) & BES_EDITLOCKED, 0);

    // A run-time error stops the macro at its line: the caret goes there and the status
    // bar shows the description; End then leaves the break state.
    std::wstring failing = WriteMacro(L"editor_error.qvb",
                                      "Sub Main\r\n"
                                      "    Dim a As Integer\r\n"
                                      "    a = 40000\r\n"
                                      "End Sub\r\n");
    ASSERT_TRUE(Open(host, failing));
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 2);
    host.Send(BEM_RUN, 0, 1);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    EXPECT_EQ(host.Status(), L"Overflow.");
    EXPECT_EQ(host.Caption(), L"editor_error - Quorvel Basic [break]");
    DWORD start = 0, end = 0;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(host.Send(EM_LINEFROMCHAR, start), 2);
    for (const auto &s : states) EXPECT_EQ(host.Enabled(s.index), s.stopped) << "error " << s.index;
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "editor_error").empty());
    host.Send(BEM_RUN, 0, 0);
    EXPECT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
}

std::wstring printed;
std::string notified;
void WINAPI RecordPrint(HWND, const wchar_t *text) { printed += text; }
long WINAPI RecordNotify(HWND, long type) {
    notified += std::to_string(type) + " ";
    return 0;
}

// The example is a file with bare line feeds; the editor shows and runs it as lines.
TEST(EditorWindow, TheTourExampleRunsIntoTheImmediatePane) {
    EditorHost host(kFullStyle);
    printed.clear();
    notified = " ";
    host.Send(BEM_SETDEBUGPRINTCALLBACK, 0, reinterpret_cast<LPARAM>(RecordPrint));
    host.Send(BEM_SETNOTIFYCALLBACK, 0, reinterpret_cast<LPARAM>(RecordNotify));
    std::wstring path = L"" QV_SOURCE_DIR "/examples/editor_tour.qvb";
    ASSERT_TRUE(Open(host, path));
    EXPECT_EQ(host.Send(BEM_RUN, 0, 1), 1);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
    host.Settle();
    const wchar_t *output = L"Squares 1 to 10 add up to 385\r\nDone.\r\n";
    EXPECT_EQ(gui::TextOf(host.Child(102)), output);
    EXPECT_EQ(printed, output);
    EXPECT_LT(notified.find(" 1 "), notified.find(" 2 ")) << notified;
    EXPECT_NE(notified.find(" 2 "), std::string::npos) << notified;
    EXPECT_EQ(host.Caption(), L"editor_tour - Quorvel Basic [design]");
    EXPECT_EQ(host.Status(), L"Idle.");
}

TEST(EditorWindow, SheetsSwitchThroughTheirCommands) {
    EditorHost host(kFullStyle);
    std::wstring first = WriteMacro(L"sheet_one.qvb", "Sub Main\r\n    Debug.Print 1\r\nEnd Sub\r\n");
    std::wstring second = WriteMacro(L"sheet_two.qvb", "Sub Main\r\n    Debug.Print 2\r\nEnd Sub\r\n");
    ASSERT_TRUE(Open(host, first));
    ASSERT_TRUE(Open(host, second));
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 2);
    EXPECT_EQ(host.Send(BEM_GETSHEETINDEX), 2);
    host.Send(EM_SETMODIFY, 1);
    const int kSheet1 = 38;
    EXPECT_EQ(host.Send(BEM_COMMAND, kSheet1, 1), 1);
    EXPECT_EQ(host.Send(BEM_GETSHEETINDEX), 1);
    EXPECT_EQ(gui::TextOf(host.Child(106)), L"Sub Main\r\n    Debug.Print 1\r\nEnd Sub\r\n");
    EXPECT_EQ(host.Caption(), L"sheet_one - Quorvel Basic [design]");
    // The second sheet keeps its text and its modified flag while hidden.
    EXPECT_EQ(host.Send(BEM_SETSHEETINDEX, 0, 2), 1);
    EXPECT_EQ(host.Send(EM_GETMODIFY), 1);
    wchar_t name[300];
    host.Send(BEM_SETSHEETINDEX, 0, 2);
    host.Send(BEM_GETMACRONAME, 300, reinterpret_cast<LPARAM>(name));
    EXPECT_EQ(CompareStringOrdinal(name, -1, second.c_str(), -1, TRUE), CSTR_EQUAL);
    // Opening a macro that is open only switches to it.
    ASSERT_TRUE(Open(host, second));
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 2);
    EXPECT_EQ(gui::TextOf(host.Child(106)), L"Sub Main\r\n    Debug.Print 2\r\nEnd Sub\r\n");
    EXPECT_EQ(host.Caption(), L"sheet_two * - Quorvel Basic [design]");
    // Running the current sheet runs its text as shown, through the editor's ReadMacro.
    host.Send(EM_SETSEL, 0, -1);
    host.Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"Sub Main\r\n    Debug.Print \"edited\"\r\nEnd Sub\r\n"));
    EXPECT_EQ(host.Send(BEM_RUN, 0, 1), 1);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
    EXPECT_EQ(gui::TextOf(host.Child(102)), L"edited\r\n");
}

void Press(std::initializer_list<WORD> keys) { gui::PressKeys(keys); }

// Keys typed into the editing area, with their modifiers, as a user types them.
TEST(EditorWindow, TypedShortcutsRunTheirCommands) {
    EditorHost host(kFullStyle);
    ASSERT_TRUE(editor_test::FocusEditingArea(host));
    PostMessageW(host.editor, WM_COMMAND, 128, 0);  // View > Always Split
    EXPECT_TRUE(gui::WaitFor([&] { return IsWindowVisible(host.Child(102)) != 0; }, 5000));
    host.Send(BEM_SETCHILDFOCUS);
    host.Settle();
    // In design state Ctrl+E is enabled only while the split is kept, and hides it.
    Press({VK_CONTROL, 'E'});
    EXPECT_TRUE(gui::WaitFor([&] { return IsWindowVisible(host.Child(102)) == 0; }, 5000));
    EXPECT_FALSE(GetWindowLongW(host.editor, GWL_STYLE) & BES_ALWAYSSPLIT);
    Press({VK_CONTROL, 'E'});  // now disabled: a beep, nothing shown
    host.Settle();
    EXPECT_FALSE(IsWindowVisible(host.Child(102)));
    std::wstring before = gui::TextOf(host.Child(106));
    Press({VK_CONTROL, 'N'});  // New adds a second sheet with the new-macro text
    EXPECT_TRUE(gui::WaitFor([&] { return host.Send(BEM_GETSHEETCOUNT) == 2; }, 5000));
    EXPECT_EQ(gui::TextOf(host.Child(106)), before);
    Press({'Q'});  // a plain key is no shortcut and reaches the text
    EXPECT_TRUE(gui::WaitFor([&] { return gui::TextOf(host.Child(106)).find(L'q') != std::wstring::npos; }, 5000));
    host.Settle();
    EXPECT_EQ(host.Caption(), L"(untitled 2) * - Quorvel Basic [design]");
    // Several-sheet mode stays while a changed sheet is kept by the prompt (the recorder
    // ends it with OK, which cancels).
    host.Send(BEM_SETVIEW, BES_MULTISHEET, 0);
    EXPECT_TRUE(GetWindowLongW(host.editor, GWL_STYLE) & BES_MULTISHEET);
    host.Pump();
    EXPECT_EQ(host.lastBox, "Quorvel Basic|Would you like to save the changes made in '(untitled 2)'?");
}

TEST(EditorWindow, ClosingKeepsChangedTextAndOtherwiseEnds) {
    EditorHost host(kFullStyle);
    host.Send(EM_SETMODIFY, 1);
    PostMessageW(host.editor, WM_CLOSE, 0, 0);
    host.Settle();
    // The recorder ends the save prompt with OK, which cancels: the window stays open.
    ASSERT_TRUE(IsWindow(host.editor));
    EXPECT_EQ(host.lastBox, "Quorvel Basic|Would you like to save the changes made in '(untitled 1)'?");
    EXPECT_EQ(host.Send(WM_QUERYENDSESSION), 0);
    host.Send(EM_SETMODIFY, 0);
    EXPECT_EQ(host.Send(WM_QUERYENDSESSION), 1);
    PostMessageW(host.editor, WM_CLOSE, 0, 0);
    EXPECT_TRUE(gui::WaitFor([&] { return !IsWindow(host.editor); }, 5000));
}

// The context menu is tracked at the cursor; the test finds it, reads it and cancels it.
TEST(EditorWindow, ContextMenuFollowsTheState) {
    EditorHost host(kFullStyle | BES_CONTEXTMENUS);
    PostMessageW(host.Child(106), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 20));
    HWND menuWindow = gui::WaitForTopWindow(L"#32768", nullptr, 5000);
    ASSERT_NE(menuWindow, nullptr);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    ASSERT_NE(menu, nullptr);
    wchar_t text[80] = L"";
    GetMenuStringW(menu, 0, text, 80, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"&Sheet");
    EXPECT_EQ(GetMenuItemCount(menu), 12);
    EXPECT_EQ(GetMenuItemID(menu, 6), 129u);  // Run
    EXPECT_FALSE(GetMenuState(menu, 129, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu, 136, MF_BYCOMMAND) & MF_GRAYED);  // Toggle Break: a RichEdit area
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "editor_context_menu").empty());
    PostMessageW(host.editor, WM_CANCELMODE, 0, 0);
    EXPECT_TRUE(gui::WaitFor([] { return gui::WaitForTopWindow(L"#32768", nullptr, 20) == nullptr; }, 5000));
}

TEST(EditorWindow, ChildControlWithoutCodeUnitOrMenus) {
    EditorHost host(BES_TOOLBAR | BES_NOCODEUNIT | BES_CONTEXTMENUS, 600, 360, true);
    ASSERT_NE(host.editor, nullptr);
    EXPECT_FALSE(IsMenu(GetMenu(host.editor)));
    EXPECT_EQ(host.Send(BEM_HASNOCODEUNIT), 1);
    EXPECT_FALSE(host.Enabled(kRun));
    EXPECT_EQ(host.Send(BEM_KEY, VK_F5), 0);  // the host's own keys in an embedded control
    EXPECT_EQ(host.Send(BEM_KEY, 'C'), 0);
    EXPECT_EQ(host.Caption(), L"(untitled 1) - Macro Host [design]");
    EXPECT_FALSE(IsWindowVisible(host.Child(107)));
    // The toolbar shows no file buttons without file commands.
    EXPECT_EQ(SendMessageW(host.Child(100), WM_USER + 3, 100, 0), 0);
    EXPECT_EQ(SendMessageW(host.Child(100), WM_USER + 3, 129, 0), 1);
    EXPECT_FALSE(gui::SaveScreenshot(host.frame, "editor_child").empty());
}

}  // namespace

// Browse on a paused macro opens the browser on the object named at the caret; the text
// of the paused macro is not changed by what the browser answers.
TEST(EditorWindow, BrowseOpensTheBrowserOnTheExpressionAtTheCaret) {
    EditorHost host(kFullStyle, 760, 540, false, false);
    const char *text = "Sub Main\r\n"
                       "    Dim table As Object\r\n"
                       "    Set table = CreateObject(\"Scripting.Dictionary\")\r\n"
                       "    Do\r\n"
                       "        Wait 0.01\r\n"
                       "    Loop\r\n"
                       "End Sub\r\n";
    ASSERT_TRUE(Open(host, WriteMacro(L"editor_browse.qvb", text)));
    EXPECT_TRUE(host.Enabled(kBrowse));
    host.Send(BEM_COMMAND, kRun, 1);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) != 0; }, 8000));
    EXPECT_FALSE(host.Enabled(kBrowse));
    host.Send(BEM_PAUSE, 0, 1);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    EXPECT_TRUE(host.Enabled(kBrowse));
    // The caret inside "table" on line 3.
    HWND edit = host.Child(106);
    LRESULT line3 = SendMessageW(edit, EM_LINEINDEX, 2, 0);
    SendMessageW(edit, EM_SETSEL, line3 + 10, line3 + 10);
    std::wstring before = gui::TextOf(edit);
    PostMessageW(host.editor, WM_COMMAND, 139, 0);
    HWND browser = gui::WaitForTopWindow(L"#32770", L"OLE Automation Members", 8000);
    ASSERT_NE(browser, nullptr);
    HWND types = GetDlgItem(browser, 110), members = GetDlgItem(browser, 111);
    wchar_t entry[200] = L"";
    SendMessageW(types, CB_GETLBTEXT, SendMessageW(types, CB_GETCURSEL, 0, 0),
                 reinterpret_cast<LPARAM>(entry));
    EXPECT_NE(std::wstring(entry).find(L"(table)"), std::wstring::npos) << entry;
    EXPECT_GT(SendMessageW(members, LB_GETCOUNT, 0, 0), 0);
    SendMessageW(members, LB_SETCURSEL, 0, 0);
    EXPECT_FALSE(gui::SaveScreenshot(browser, "editor_browse").empty());
    PostMessageW(browser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindow(browser); }, 8000));
    host.Settle();
    EXPECT_EQ(gui::TextOf(edit), before);
    host.Send(BEM_COMMAND, kEnd, 1);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
}

// Print Setup and Print are offered with the file commands; Print Setup opens the
// platform's dialog, which here, without a printer, says that one must be installed.
TEST(EditorWindow, PrintSetupOpensThePrintDialog) {
    EditorHost host(kFullStyle, 760, 540, false, false);
    EXPECT_TRUE(host.Enabled(kPrint));
    EXPECT_TRUE(host.Enabled(kPrintSetup));
    PostMessageW(host.editor, WM_COMMAND, 107, 0);
    HWND dialog = gui::WaitForTopWindow(L"#32770", nullptr, 8000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(gui::SaveScreenshot(dialog, "editor_print_setup").empty());
    std::wstring caption = gui::TextOf(dialog);
    EXPECT_TRUE(caption == L"Print Setup" || caption == L"Print") << caption;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindow(dialog); }, 8000));
    host.Settle();
}

// The UserDialog command opens the dialog editor on the block around the caret; what
// it saves replaces the block in the sheet.
TEST(EditorWindow, UserDialogCommandEditsTheBlockAtTheCaret) {
    EditorHost host(kFullStyle, 760, 540, false, false);
    std::wstring path = L"" QV_SOURCE_DIR "/examples/dialog_editor.qvb";
    ASSERT_TRUE(Open(host, path));
    HWND edit = host.Child(106);
    auto lines = [](std::wstring text) {
        std::wstring out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
            out += text[i] == L'\r' ? L'\n' : text[i];
        }
        return out;
    };
    std::wstring before = lines(gui::TextOf(edit));
    DWORD_PTR at = 0;
    SendMessageTimeoutW(edit, EM_LINEINDEX, 7, 0, SMTO_NORMAL, 3000, &at);  // the TextBox line
    SendMessageTimeoutW(edit, EM_SETSEL, at, at, SMTO_NORMAL, 3000, nullptr);
    host.Settle();
    PostMessageW(host.editor, WM_COMMAND, 116, 0);
    HWND dialogEditor = gui::WaitForTopWindow(L"#32770", L"UserDialog Editor", 8000);
    ASSERT_NE(dialogEditor, nullptr);
    EXPECT_EQ(gui::TextOf(GetDlgItem(dialogEditor, 107)), L"1: TextBox 100,7,190,14,.UserName");
    HWND view = nullptr;
    for (HWND child : gui::Children(dialogEditor))
        if (gui::ClassOf(child) == L"_QV_MC_Grab") view = gui::Children(child)[0];
    ASSERT_NE(view, nullptr);
    PostMessageW(view, WM_KEYDOWN, VK_DELETE, 0);
    PostMessageW(dialogEditor, WM_COMMAND, 231, 0);  // save and exit
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindow(dialogEditor); }, 10000));
    host.Settle();
    std::wstring line = L"\t\tTextBox 100,7,190,14,.UserName\n";
    std::wstring expected = before;
    ASSERT_NE(expected.find(line), std::wstring::npos);
    expected.erase(expected.find(line), line.size());
    EXPECT_EQ(lines(gui::TextOf(edit)), expected);
    // The caret is on the line of the item selected last: the Text behind the TextBox.
    DWORD start = 0, end = 0;
    SendMessageTimeoutW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end),
                        SMTO_NORMAL, 3000, nullptr);
    DWORD_PTR caretLine = 0;
    SendMessageTimeoutW(edit, EM_LINEFROMCHAR, start, 0, SMTO_NORMAL, 3000, &caretLine);
    EXPECT_EQ(caretLine, 6u);
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "editor_after_user_dialog").empty());
}

// The adapters a host can install as the editor's callbacks: no automation object is ever
// attached to a control, so each does what the control does without a host callback. The
// callback class's methods are exported under the compiler's names.
TEST(EditorWindow, CallBackAdaptersAndExportedMethods) {
    EditorHost host(kFullStyle);
    EXPECT_EQ(CallBack_Help(host.editor, L"MsgBox"), 0);
    EXPECT_EQ(CallBack_Notify(host.editor, 3), -1);
    EXPECT_EQ(CallBack_WindowHandle(host.editor), host.editor);

    // DoEvents dispatches what waits in the calling thread's queue.
    HWND sink = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sink, nullptr);
    PostMessageW(sink, WM_CLOSE, 0, 0);
    CallBack_DoEvents(host.editor);
    EXPECT_FALSE(IsWindow(sink));
    if (IsWindow(sink)) DestroyWindow(sink);

    // The about box carries the control's title.
    host.Send(BEM_SETTITLE, 0, reinterpret_cast<LPARAM>(L"Macro Host"));
    gui::Worker about([&] { CallBack_AboutBox(host.editor); });
    HWND box = gui::WaitForTopWindow(L"#32770", L"About Macro Host", 5000);
    ASSERT_NE(box, nullptr);
    gui::SaveScreenshot(box, "editor_callback_about");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(about.Join(5000));

    HMODULE library = GetModuleHandleW(L"QV_VUZ32.dll");
    ASSERT_NE(library, nullptr);
    for (const char *name : {"_ZN8CallBack10DebugPrintEP9IDispatchPc",
                             "_ZN8CallBack8DoEventsEP9IDispatch", "_ZN8CallBack6NotifyEP9IDispatchs",
                             "_ZN8CallBack9ReadMacroEP9IDispatchPc", "_ZN8CallBack6WindowEv",
                             "CallBackDestroy"})
        EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
}
