// Debugging in the editor as a user meets it: break points toggled in the editing area,
// runs and steps through the Debug commands, the Immediate, Watch, Stack and Loaded panes
// read after each step. The editor runs on a thread of its own; the test clicks, types
// and chooses commands through window messages, every wait with a time limit.
#include <gtest/gtest.h>

#include <richedit.h>

#include <string>

#include "editor_host.h"

namespace {

using editor_test::EditorHost;

constexpr DWORD kStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_EDITBUTTONS | BES_APPLICATION;

enum Command : int {
    kImmediatePane = 121, kWatchPane = 122, kStackPane = 123, kLoadedPane = 124,
    kRun = 129, kEnd = 131, kStepInto = 132, kStepOver = 133, kStepOut = 134,
    kStepToCursor = 135, kToggleBreak = 136, kQuickWatch = 137, kAddWatch = 138,
    kSetNext = 140, kShowNext = 141,
};
enum Child : int { kImmediate = 102, kWatch = 103, kStack = 104, kLoaded = 105, kEdit = 106 };

constexpr char kSession[] =
    "Sub Show(n)\r\n"               // 1
    "    Debug.Print n * 2\r\n"     // 2
    "End Sub\r\n"                   // 3
    "Sub Main\r\n"                  // 4
    "    Dim x As Integer\r\n"      // 5
    "    x = 1\r\n"                 // 6
    "    Show x\r\n"                // 7
    "    x = 5\r\n"                 // 8
    "    ' a comment\r\n"           // 9
    "    Debug.Print \"x=\" & x\r\n"  // 10
    "End Sub\r\n";                  // 11

// Chooses a command as the menu does; the editor does its work before the answer.
void Choose(EditorHost &host, int command) {
    host.Send(WM_COMMAND, command, 0);
    host.Settle();
}

// A click in the editing area at a 1-based line and 0-based column: the caret goes
// there and the editing area has the focus, as the Debug commands on the caret need.
void ClickLine(EditorHost &host, long line, int column = 4) {
    HWND edit = host.Child(kEdit);
    LRESULT at = host.Send(EM_LINEINDEX, line - 1) + column;
    POINTL point = {};
    SendMessageTimeoutW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), at, SMTO_NORMAL, 5000, nullptr);
    POINT screen = {point.x + 1, point.y + 2};
    ClientToScreen(edit, &screen);
    SetCursorPos(screen.x, screen.y);
    LPARAM where = MAKELPARAM(point.x + 1, point.y + 2);
    PostMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(edit, WM_LBUTTONUP, 0, where);
    host.Settle();
}

// Types into a pane as the keyboard would, "\r" being Enter; the work of each Enter is
// done before the next character.
void Type(EditorHost &host, int pane, const std::wstring &text) {
    for (wchar_t c : text) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(host.Child(pane), WM_CHAR, c, 1, SMTO_NORMAL, 8000, &result);
        if (c == L'\r') host.Settle();
    }
    host.Settle();
}

// Puts the caret at the end of a pane.
void CaretToEnd(EditorHost &host, int pane) {
    HWND window = host.Child(pane);
    int length = GetWindowTextLengthW(window);
    SendMessageTimeoutW(window, EM_SETSEL, length, length, SMTO_NORMAL, 5000, nullptr);
}

std::wstring Pane(EditorHost &host, int pane) { return gui::TextOf(host.Child(pane)); }

// The 1-based line the editing area's selection starts on, and whether the selection
// is that whole line.
struct Selection {
    long line;
    bool wholeLine;
};
Selection EditSelection(EditorHost &host) {
    DWORD start = 0, end = 0;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    long line = static_cast<long>(host.Send(EM_LINEFROMCHAR, start));
    LRESULT first = host.Send(EM_LINEINDEX, line);
    LRESULT length = host.Send(EM_LINELENGTH, first);
    return {line + 1, start == static_cast<DWORD>(first) && end == static_cast<DWORD>(first + length)};
}

// Whether a line of the editing area carries the break-point bullet.
bool Bulleted(EditorHost &host, long line) {
    HWND edit = host.Child(kEdit);
    DWORD start = 0, end = 0;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    LRESULT first = host.Send(EM_LINEINDEX, line - 1);
    host.Send(EM_SETSEL, first, first);
    PARAFORMAT format = {};
    format.cbSize = sizeof format;
    SendMessageTimeoutW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format), SMTO_NORMAL, 5000, nullptr);
    host.Send(EM_SETSEL, start, end);
    return format.wNumbering == PFN_BULLET;
}

std::wstring SessionPath() { return editor_test::WriteMacro(L"debug_session.qvb", kSession); }

std::wstring StackLine(const wchar_t *procedure, int line, const wchar_t *listing) {
    wchar_t number[8];
    swprintf(number, 8, L"%3d", line);
    return std::wstring(L"[debug_session.qvb|") + procedure + L"#" + number + L"] " + listing;
}

// Clicks a line of a pane, or double-clicks it, as the mouse does: the pointer is
// moved there first, since the control follows it while the button is down.
void ClickPaneLine(EditorHost &host, int pane, int line, bool twice) {
    HWND window = host.Child(pane);
    DWORD_PTR first = 0;
    SendMessageTimeoutW(window, EM_LINEINDEX, line, 0, SMTO_NORMAL, 5000, &first);
    DWORD_PTR packed = 0;
    SendMessageTimeoutW(window, EM_POSFROMCHAR, first, 0, SMTO_NORMAL, 5000, &packed);
    POINT point = {LOWORD(packed) + 2, HIWORD(packed) + 2};
    POINT screen = point;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    LPARAM where = MAKELPARAM(point.x, point.y);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(window, WM_LBUTTONUP, 0, where);
    if (twice) {
        PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
        PostMessageW(window, WM_LBUTTONUP, 0, where);
    }
    host.Settle();
}

TEST(DebugPanes, AScriptedSessionThroughTheDebugCommands) {
    EditorHost host(kStyle);
    ASSERT_TRUE(editor_test::Open(host, SessionPath()));
    // A break point on the call in Main, set in design state.
    ClickLine(host, 7);
    Choose(host, kToggleBreak);
    EXPECT_TRUE(Bulleted(host, 7));
    EXPECT_FALSE(Bulleted(host, 6));
    EXPECT_EQ(host.Caption(), L"debug_session - Quorvel Basic [design]");

    // Run stops before the break-point line: the Stack pane shows where, the line is
    // selected in the editing area.
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    EXPECT_EQ(host.Caption(), L"debug_session - Quorvel Basic [break]");
    EXPECT_EQ(host.Status(), L"Paused.");
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 7, L"Show x") + L"\r\n");
    Selection at = EditSelection(host);
    EXPECT_EQ(at.line, 7);
    EXPECT_TRUE(at.wholeLine);

    // A watch on x, taken from the caret in the editing area.
    ClickLine(host, 6, 4);
    Choose(host, kAddWatch);
    EXPECT_EQ(Pane(host, kWatch), L"x -> 1%\r\n");
    EXPECT_TRUE(IsWindowVisible(host.Child(kWatch)));
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "debug_panes_watch").empty());

    // Step Into enters Show at its header; the stack has both procedures, innermost first.
    Choose(host, kStepInto);
    ASSERT_EQ(host.Send(BEM_ISBREAK), 1);
    EXPECT_EQ(Pane(host, kStack),
              StackLine(L"Show", 1, L"Sub Show(n As Variant)") + L"\r\n" + StackLine(L"Main", 7, L"Show x") + L"\r\n");
    EXPECT_EQ(EditSelection(host).line, 1);
    Choose(host, kStepInto);
    EXPECT_EQ(Pane(host, kStack),
              StackLine(L"Show", 2, L"Debug.Print n * 2%") + L"\r\n" + StackLine(L"Main", 7, L"Show x") + L"\r\n");
    EXPECT_EQ(EditSelection(host).line, 2);
    EXPECT_TRUE(Bulleted(host, 7));  // the break point stays after stepping off it
    // In Show, x is no variable: the watch shows the error in its line.
    Choose(host, kWatchPane);
    EXPECT_EQ(Pane(host, kWatch).compare(0, 15, L"x -> **ERROR** "), 0) << Pane(host, kWatch);

    // Choosing Main's Stack line shows its line and makes it the place of evaluation.
    Choose(host, kStackPane);
    ClickPaneLine(host, kStack, 1, true);
    at = EditSelection(host);
    EXPECT_EQ(at.line, 7);
    EXPECT_TRUE(at.wholeLine);
    Choose(host, kImmediatePane);
    CaretToEnd(host, kImmediate);
    Type(host, kImmediate, L"?x\r");
    EXPECT_EQ(Pane(host, kImmediate), L"?x\r\n1%\r\n");
    Type(host, kImmediate, L"?n\r");
    EXPECT_EQ(Pane(host, kImmediate), L"?x\r\n1%\r\n?n\r\n**ERROR**\r\n");
    EXPECT_FALSE(host.Status().empty());
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "debug_panes_stack").empty());

    // Step Out runs the rest of Show and stops at Main's next line.
    Choose(host, kStepOut);
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 8, L"x = 5%") + L"\r\n");
    EXPECT_EQ(Pane(host, kImmediate), L"?x\r\n1%\r\n?n\r\n**ERROR**\r\n2%\r\n");
    // Step Over runs the assignment; the watch follows.
    Choose(host, kStepOver);
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 10, L"Debug.Print \"x=\" & x") + L"\r\n");
    Choose(host, kWatchPane);
    EXPECT_EQ(Pane(host, kWatch), L"x -> 5%\r\n");

    // An assignment typed into the Immediate pane; the "=" inside the string is no split.
    Choose(host, kImmediatePane);
    SetWindowTextW(host.Child(kImmediate), L"");
    Type(host, kImmediate, L"x = 7\r?x\r");
    EXPECT_EQ(Pane(host, kImmediate), L"x = 7\r\n?x\r\n7%\r\n");

    // Set Next Statement back to the line that sets x to 5, then step over it.
    ClickLine(host, 8);
    Choose(host, kSetNext);
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 8, L"x = 5%") + L"\r\n");
    Choose(host, kStepOver);
    Choose(host, kWatchPane);
    EXPECT_EQ(Pane(host, kWatch), L"x -> 5%\r\n");
    // Show Next Statement brings the selection back from wherever the caret went.
    ClickLine(host, 2);
    Choose(host, kShowNext);
    at = EditSelection(host);
    EXPECT_EQ(at.line, 10);
    EXPECT_TRUE(at.wholeLine);

    // A call typed into the Immediate pane prints after everything else; a statement
    // the evaluator cannot run reports its error in the status bar.
    Choose(host, kImmediatePane);
    SetWindowTextW(host.Child(kImmediate), L"");
    Type(host, kImmediate, L"Show(21)\r");
    EXPECT_EQ(Pane(host, kImmediate), L"Show(21)\r\n42%\r\n");
    Type(host, kImmediate, L"Call  Show(2)\r");
    EXPECT_EQ(Pane(host, kImmediate), L"Show(21)\r\n42%\r\nCall  Show(2)\r\n4%\r\n");
    SetWindowTextW(host.Child(kImmediate), L"");
    Type(host, kImmediate, L"Show 21\r");
    EXPECT_EQ(Pane(host, kImmediate), L"Show 21\r\n");
    EXPECT_FALSE(host.Status().empty());

    // Trace on, then run to the end: the lines are traced and trace goes off at the end.
    CaretToEnd(host, kImmediate);
    Type(host, kImmediate, L"Trace\r");
    EXPECT_EQ(Pane(host, kImmediate), L"Show 21\r\nTrace\r\nTRACE ON\r\n");
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
    host.Settle();
    std::wstring immediate = Pane(host, kImmediate);
    EXPECT_NE(immediate.find(L"x=5\r\n"), std::wstring::npos) << immediate;
    EXPECT_NE(immediate.find(L"|Main# 10]"), std::wstring::npos) << immediate;
    EXPECT_EQ(immediate.substr(immediate.size() - 11), L"TRACE OFF\r\n");
    EXPECT_EQ(host.Caption(), L"debug_session - Quorvel Basic [design]");
    EXPECT_EQ(host.Status(), L"Idle.");
    EXPECT_TRUE(Bulleted(host, 7));
}

TEST(DebugPanes, StepOverACallAndStepToTheCursor) {
    EditorHost host(kStyle);
    ASSERT_TRUE(editor_test::Open(host, SessionPath()));
    // Quick Watch while the panes are hidden answers in a message box.
    ClickLine(host, 6, 4);
    int shown = host.boxesShown.load();
    Choose(host, kQuickWatch);
    EXPECT_EQ(host.boxesShown.load(), shown + 1);
    EXPECT_EQ(host.lastBox.compare(0, 30, "Quorvel Basic|x -> **ERROR**\r\n"), 0) << host.lastBox;
    // Step Into from design state starts the macro and stops at its first line.
    ClickLine(host, 6);
    Choose(host, kStepInto);
    ASSERT_EQ(host.Send(BEM_ISBREAK), 1);
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 4, L"Sub Main()") + L"\r\n");
    Choose(host, kStepOver);
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 6, L"x = 1%") + L"\r\n");
    Choose(host, kStepOver);
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 7, L"Show x") + L"\r\n");
    // Step Over on the call stops at the next line of the same procedure.
    Choose(host, kStepOver);
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 8, L"x = 5%") + L"\r\n");
    EXPECT_EQ(Pane(host, kImmediate), L"2%\r\n");
    // Step to Cursor runs to the caret line; the comment line cannot be reached.
    ClickLine(host, 9);
    int boxes = host.boxesShown.load();
    Choose(host, kStepToCursor);
    EXPECT_EQ(host.boxesShown.load(), boxes + 1);
    EXPECT_EQ(host.lastBox, "Quorvel Basic|Unreachable line.");
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 8, L"x = 5%") + L"\r\n");
    ClickLine(host, 10);
    Choose(host, kStepToCursor);
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 10, L"Debug.Print \"x=\" & x") + L"\r\n");
    // The temporary break point is gone: it shows no bullet and the sheet lists none.
    EXPECT_FALSE(Bulleted(host, 10));
    // Quick Watch puts the line into the Immediate pane, at the place of evaluation.
    ClickLine(host, 8, 4);
    Choose(host, kQuickWatch);
    EXPECT_EQ(Pane(host, kImmediate), L"2%\r\nx -> 5%\r\n");
    EXPECT_TRUE(IsWindowVisible(host.Child(kImmediate)));
    // Break Point not set: the engine refuses a comment line while the macro runs.
    ClickLine(host, 9);
    Choose(host, kToggleBreak);
    EXPECT_EQ(host.Status(), L"Break point not set.");
    EXPECT_FALSE(Bulleted(host, 9));
    ClickLine(host, 10);
    Choose(host, kToggleBreak);
    EXPECT_TRUE(Bulleted(host, 10));
    // Step to Cursor onto a line with a break point of its own leaves that break point.
    ClickLine(host, 8);
    Choose(host, kSetNext);
    ClickLine(host, 10);
    Choose(host, kStepToCursor);
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 10, L"Debug.Print \"x=\" & x") + L"\r\n");
    EXPECT_TRUE(Bulleted(host, 10));
    ClickLine(host, 8);
    Choose(host, kSetNext);
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 10, L"Debug.Print \"x=\" & x") + L"\r\n");
    // Run goes on from the break-point line it stands on.
    SetWindowTextW(host.Child(kImmediate), L"");
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
    host.Settle();
    EXPECT_EQ(Pane(host, kImmediate), L"x=5\r\n");
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
    EXPECT_EQ(Pane(host, kStack), L"");
}

// A step that lands on a break-point line stops there once: Run then goes on.
TEST(DebugPanes, RunGoesOnFromABreakPointLineReachedByStepping) {
    EditorHost host(kStyle);
    ASSERT_TRUE(editor_test::Open(host, SessionPath()));
    ClickLine(host, 10);
    Choose(host, kToggleBreak);
    Choose(host, kStepInto);
    for (int i = 0; i < 4; ++i) Choose(host, kStepOver);
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 10, L"Debug.Print \"x=\" & x") + L"\r\n");
    SetWindowTextW(host.Child(kImmediate), L"");
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
    host.Settle();
    EXPECT_EQ(Pane(host, kImmediate), L"x=5\r\n");
}

TEST(DebugPanes, AnInvalidBreakPointIsClearedAtRun) {
    EditorHost host(kStyle);
    ASSERT_TRUE(editor_test::Open(host, SessionPath()));
    // In design state any line takes a break point; the comment line cannot keep one.
    ClickLine(host, 9);
    Choose(host, kToggleBreak);
    ClickLine(host, 6);
    Choose(host, kToggleBreak);
    EXPECT_TRUE(Bulleted(host, 9));
    int boxes = host.boxesShown.load();
    Choose(host, kRun);
    host.Settle();
    EXPECT_EQ(host.boxesShown.load(), boxes + 1);
    EXPECT_EQ(host.lastBox, "Quorvel Basic|One or more invalid break points cleared.");
    EXPECT_FALSE(Bulleted(host, 9));
    EXPECT_TRUE(Bulleted(host, 6));
    // The macro did not run on: it waits before its first line, nothing printed.
    EXPECT_EQ(host.Send(BEM_ISBREAK), 1);
    EXPECT_EQ(Pane(host, kImmediate), L"");
    EXPECT_EQ(host.Caption(), L"debug_session - Quorvel Basic [break]");
    // Run again runs to the kept break point.
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    EXPECT_EQ(Pane(host, kStack), StackLine(L"Main", 6, L"x = 1%") + L"\r\n");
    EXPECT_EQ(host.boxesShown.load(), boxes + 1);
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "debug_panes_break_points").empty());
    Choose(host, kEnd);
}

TEST(DebugPanes, ImmediateAndWatchLinesInEveryForm) {
    EditorHost host(kStyle | BES_ALWAYSSPLIT);
    // In design state the Immediate pane evaluates without a macro.
    CaretToEnd(host, kImmediate);
    Type(host, kImmediate, L"?1+1\r");
    EXPECT_EQ(Pane(host, kImmediate), L"?1+1\r\n2%\r\n");
    DWORD start = 0;
    SendMessageTimeoutW(host.Child(kImmediate), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0, SMTO_NORMAL,
                        5000, nullptr);
    EXPECT_EQ(start, 10u);  // the start of the line after the value
    // Enter on an earlier line replaces the line below it and keeps the rest.
    SendMessageTimeoutW(host.Child(kImmediate), EM_SETSEL, 2, 2, SMTO_NORMAL, 5000, nullptr);
    Type(host, kImmediate, L"0\r");
    EXPECT_EQ(Pane(host, kImmediate), L"?10+1\r\n11%\r\n");
    Type(host, kImmediate, L"Trace\r");
    EXPECT_EQ(Pane(host, kImmediate), L"?10+1\r\n11%\r\nTrace\r\nTRACE ON\r\n");
    Type(host, kImmediate, L"Trace\r");
    EXPECT_EQ(Pane(host, kImmediate).substr(29), L"Trace\r\nTRACE OFF\r\n");

    // A long string and one with a line break, watched while a macro waits.
    const char *macro =
        "Sub Main\r\n"
        "    Dim s As String, t As String\r\n"
        "    s = String(300, \"q\")\r\n"
        "    t = \"one\" & Chr(13) & Chr(10) & \"two\"\r\n"
        "    Stop\r\n"
        "    Debug.Print String(30000, \"w\")\r\n"
        "End Sub\r\n";
    ASSERT_TRUE(editor_test::Open(host, editor_test::WriteMacro(L"debug_watch_forms.qvb", macro)));
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    Choose(host, kWatchPane);
    Type(host, kWatch, L"s\rt\r  -> nothing\r1/0\r");
    std::vector<std::wstring> expected = {
        L"s -> \"" + std::wstring(99, L'q') + L"...",
        L"t -> \"one\x01\x01two\"",
        L"1/0 -> **ERROR** (Divide by zero.)",
    };
    EXPECT_EQ(Pane(host, kWatch), expected[0] + L"\r\n" + expected[1] + L"\r\n" + expected[2] + L"\r\n");
    // A watch edited in place: Enter on its line evaluates every watch again.
    HWND watch = host.Child(kWatch);
    DWORD_PTR lineEnd = expected[0].size();
    SendMessageTimeoutW(watch, EM_SETSEL, 0, lineEnd, SMTO_NORMAL, 5000, nullptr);
    SendMessageTimeoutW(watch, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"Len(s)"), SMTO_NORMAL, 5000, nullptr);
    Type(host, kWatch, L"\r");
    EXPECT_EQ(Pane(host, kWatch), L"Len(s) -> 300&\r\n" + expected[1] + L"\r\n" + expected[2] + L"\r\n");
    DWORD caret = 0;
    SendMessageTimeoutW(watch, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0, SMTO_NORMAL, 5000, nullptr);
    EXPECT_EQ(caret, 16u);  // the start of the next watch
    // A watch deleted: its line emptied and Enter.
    DWORD_PTR next = 16 + expected[1].size();
    SendMessageTimeoutW(watch, EM_SETSEL, 16, next, SMTO_NORMAL, 5000, nullptr);
    SendMessageTimeoutW(watch, WM_CLEAR, 0, 0, SMTO_NORMAL, 5000, nullptr);
    Type(host, kWatch, L"\r");
    EXPECT_EQ(Pane(host, kWatch), L"Len(s) -> 300&\r\n" + expected[2] + L"\r\n");
    // An assignment of a quoted string holding "=".
    Choose(host, kImmediatePane);
    SetWindowTextW(host.Child(kImmediate), L"");
    Type(host, kImmediate, L"t = \"a=b\"\r?t\r");
    EXPECT_EQ(Pane(host, kImmediate), L"t = \"a=b\"\r\n?t\r\n\"a=b\"\r\n");
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "debug_panes_immediate").empty());
    // 30000 characters without a line end keep their last 20000.
    SetWindowTextW(host.Child(kImmediate), L"");
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
    host.Settle();
    EXPECT_EQ(Pane(host, kImmediate), std::wstring(19998, L'w') + L"\r\n");
}

TEST(DebugPanes, TheLoadedPaneListsAndOpensMacros) {
    EditorHost host(kStyle | BES_MULTISHEET);
    std::wstring used = editor_test::WriteMacro(L"debug_used.qvb",
                                                "Sub Helper\r\n    Debug.Print \"helped\"\r\nEnd Sub\r\n");
    std::string text = "'#Uses \"" + std::string(used.begin(), used.end()) + "\"\r\n" +
                       "Sub Main\r\n    Stop\r\n    Helper\r\nEnd Sub\r\n";
    std::wstring user = editor_test::WriteMacro(L"debug_user.qvb", text.c_str());
    ASSERT_TRUE(editor_test::Open(host, user));
    ClickLine(host, 4);
    Choose(host, kToggleBreak);
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    Choose(host, kLoadedPane);
    std::wstring loaded = Pane(host, kLoaded);
    EXPECT_NE(loaded.find(L"debug_user.qvb\r\n"), std::wstring::npos) << loaded;
    EXPECT_NE(loaded.find(L"debug_used.qvb\r\n"), std::wstring::npos) << loaded;
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 1);
    // A click on the used macro's line opens it in a sheet of its own.
    size_t at = loaded.find(L"debug_used.qvb");
    int line = 0;
    for (size_t i = 0; i < at && at != std::wstring::npos; ++i) line += loaded[i] == L'\n';
    ClickPaneLine(host, kLoaded, line, false);
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 2);
    EXPECT_EQ(host.Caption(), L"debug_used - Quorvel Basic [break]");
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "debug_panes_loaded").empty());
    // A key that moves the caret to the other line opens that macro.
    PostMessageW(host.Child(kLoaded), WM_KEYDOWN, line == 0 ? VK_DOWN : VK_UP, 0);
    host.Settle();
    EXPECT_EQ(host.Caption(), L"debug_user - Quorvel Basic [break]");
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 2);
    // Stepping into the used macro shows its lines in its own sheet.
    Choose(host, kStepInto);
    EXPECT_EQ(host.Caption(), L"debug_user - Quorvel Basic [break]");
    EXPECT_EQ(EditSelection(host).line, 4);
    Choose(host, kStepInto);
    Choose(host, kStepInto);
    EXPECT_EQ(host.Caption(), L"debug_used - Quorvel Basic [break]");
    EXPECT_EQ(EditSelection(host).line, 2);
    std::wstring stack = Pane(host, kStack);
    EXPECT_EQ(stack.compare(0, 29, L"[debug_used.qvb|Helper#  2] D"), 0) << stack;
    EXPECT_NE(stack.find(L"\r\n[debug_user.qvb|Main#  4] Helper\r\n"), std::wstring::npos) << stack;
    // Back on the first sheet its break point shows again.
    Choose(host, 144);
    EXPECT_EQ(host.Caption(), L"debug_user - Quorvel Basic [break]");
    EXPECT_TRUE(Bulleted(host, 4));
    EXPECT_FALSE(Bulleted(host, 3));
    Choose(host, kEnd);
}

// Without several sheets a used macro has no sheet: its Stack line cannot be shown.
TEST(DebugPanes, ALineInAnotherMacroCannotBeShown) {
    EditorHost host(kStyle);
    std::wstring used = editor_test::WriteMacro(L"debug_other.qvb",
                                                "Sub Other\r\n    Debug.Print \"other\"\r\nEnd Sub\r\n");
    std::string text = "'#Uses \"" + std::string(used.begin(), used.end()) + "\"\r\n" +
                       "Sub Main\r\n    Stop\r\n    Other\r\nEnd Sub\r\n";
    ASSERT_TRUE(editor_test::Open(host, editor_test::WriteMacro(L"debug_caller.qvb", text.c_str())));
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    Choose(host, kStepInto);
    Choose(host, kStepInto);
    EXPECT_EQ(host.Status(), L"Can't show a line in another macro.");
    EXPECT_TRUE(IsWindowVisible(host.Child(kStack)));
    EXPECT_EQ(Pane(host, kStack).compare(0, 26, L"[debug_other.qvb|Other#  1"), 0) << Pane(host, kStack);
    DWORD start = 0, end = 1;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, end);
    EXPECT_EQ(host.Caption(), L"debug_caller - Quorvel Basic [break]");
    // The caller's Stack line still shows its line.
    ClickPaneLine(host, kStack, 1, false);
    EXPECT_EQ(EditSelection(host).line, 4);
    Choose(host, kEnd);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
}

// In load mode a refused break point is reported, and the macro stays loaded.
TEST(DebugPanes, LoadModeSendsTheBreakPointsToo) {
    EditorHost host(kStyle);
    ASSERT_TRUE(editor_test::Open(host, SessionPath()));
    EXPECT_EQ(host.Send(BEM_SETLOADMODE, 0, 1), 1);
    ClickLine(host, 9);
    Choose(host, kToggleBreak);
    int boxes = host.boxesShown.load();
    Choose(host, kRun);
    EXPECT_EQ(host.boxesShown.load(), boxes + 1);
    EXPECT_EQ(host.lastBox, "Quorvel Basic|One or more invalid break points cleared.");
    EXPECT_FALSE(Bulleted(host, 9));
    EXPECT_EQ(host.Send(BEM_ISBREAK), 0);
    EXPECT_EQ(host.Status(), L"Loaded.");
    EXPECT_EQ(host.Send(BEM_ISRUNNING), 1);
    Choose(host, kEnd);
    EXPECT_EQ(host.Send(BEM_ISRUNNING), 0);
}

// The stepping example: each pass of its loop stops; a watch on the total follows the
// steps and an assignment typed into the Immediate pane changes what it prints.
TEST(DebugPanes, TheSteppingExampleStopsInItsLoop) {
    EditorHost host(kStyle);
    ASSERT_TRUE(editor_test::Open(host, L"" QV_SOURCE_DIR "/examples/editor_stepping.qvb"));
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    EXPECT_EQ(EditSelection(host).line, 13);
    ClickLine(host, 14, 9);
    Choose(host, kAddWatch);
    EXPECT_EQ(Pane(host, kWatch), L"total -> 0%\r\n");
    Choose(host, kStepOver);
    Choose(host, kStepOver);
    EXPECT_EQ(EditSelection(host).line, 15);
    Choose(host, kWatchPane);
    EXPECT_EQ(Pane(host, kWatch), L"total -> 10%\r\n");
    Choose(host, kImmediatePane);
    Type(host, kImmediate, L"total = 100\r");
    Choose(host, kRun);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    host.Settle();
    EXPECT_EQ(Pane(host, kImmediate), L"total = 100\r\nstep 1: total = 100\r\n");
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "debug_panes_example").empty());
    Choose(host, kEnd);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
}

}  // namespace
