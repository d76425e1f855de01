// Find, Replace and Again as a user meets them: the platform's find and replace dialogs
// over the editor, filled in and pressed from the test thread while the editor's thread
// runs the dialog's loop; every wait has a time limit.
#include <gtest/gtest.h>

#include <windows.h>

#include <dlgs.h>
#include <richedit.h>

#include <memory>
#include <ostream>
#include <string>

#include "editor_host.h"

namespace {

using editor_test::EditorHost;

constexpr DWORD kStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_EDITBUTTONS |
                         BES_APPLICATION;
constexpr int kFindCommand = 117, kReplaceCommand = 118, kAgainCommand = 119;
constexpr wchar_t kText[] = L"Sub Main\r\n  total = Total + 1\r\n  Print total\r\nEnd Sub\r\n";
constexpr wchar_t kNotFound[] = L"Search string not found.";

struct Selection {
    DWORD start = 0, end = 0;
    bool operator==(const Selection &o) const { return start == o.start && end == o.end; }
};

std::ostream &operator<<(std::ostream &out, const Selection &s) {
    return out << "(" << s.start << "," << s.end << ")";
}

class FindReplace {
public:
    explicit FindReplace(DWORD style = kStyle) : host(style, 760, 540, false, false) {
        SetText(kText);
    }

    LRESULT ToEdit(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(host.Child(106), message, wParam, lParam, SMTO_NORMAL, 8000, &result);
        return static_cast<LRESULT>(result);
    }
    void SetText(const wchar_t *text) const {
        ToEdit(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        Select(0, 0);
    }
    std::wstring Text() const { return gui::TextOf(host.Child(106)); }
    void Select(DWORD start, DWORD end) const {
        ToEdit(EM_SETSEL, start, end);
        host.Settle();
    }
    Selection Selected() const {
        Selection s;
        ToEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&s.start), reinterpret_cast<LPARAM>(&s.end));
        return s;
    }
    // The command posted as the menu would, so the editor's thread runs the dialog's loop
    // while this thread goes on.
    void Post(int command) const { PostMessageW(host.editor, WM_COMMAND, command, 0); }
    HWND OpenDialog(int command) const {
        Post(command);
        return gui::WaitForTopWindow(L"#32770", command == kFindCommand ? L"Find" : L"Replace", 5000);
    }
    // The message box the editor shows, its text read and OK pressed; "" when none came.
    std::wstring AnswerBox(DWORD timeoutMs = 5000) const {
        HWND box = gui::WaitForTopWindow(L"#32770", L"Quorvel Basic", timeoutMs);
        if (!box) return L"";
        std::wstring text = gui::TextOf(GetDlgItem(box, 0xFFFF));
        if (!shot.empty()) gui::SaveScreenshot(box, shot);
        gui::ClickButton(box, IDOK);
        gui::WaitFor([&] { return !IsWindow(box); }, 5000);
        return text;
    }
    static bool Closes(HWND dialog) {
        return gui::WaitFor([&] { return !IsWindow(dialog); }, 5000);
    }

    EditorHost host;
    std::string shot;  // a screenshot of the next box under this name
};

void Check(HWND dialog, int id, bool on) {
    SendMessageW(GetDlgItem(dialog, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Checked(HWND dialog, int id) {
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Counts the visible dialogs of this process.
BOOL CALLBACK CountDialog(HWND window, LPARAM count) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && gui::ClassOf(window) == L"#32770")
        ++*reinterpret_cast<int *>(count);
    return TRUE;
}

TEST(FindReplace, EachOptionFindsReplacesOrReports) {
    enum Action { FindNext = IDOK, Replace = psh1, ReplaceAll = psh2 };
    struct {
        const char *name;
        DWORD selStart, selEnd;
        Action action;
        const wchar_t *find, *replace;
        bool up, matchCase;
        Selection selected;
        const wchar_t *text;  // null: unchanged
        bool notFound;
    } const cases[] = {
        {"down from the start", 0, 0, FindNext, L"total", L"", false, false, {12, 17}, nullptr, false},
        {"down after a selection", 12, 17, FindNext, L"TOTAL", L"", false, false, {20, 25}, nullptr, false},
        {"case must match", 0, 0, FindNext, L"Total", L"", false, true, {20, 25}, nullptr, false},
        {"case finds nothing", 0, 0, FindNext, L"TOTAL", L"", false, true, {0, 0}, nullptr, true},
        {"up from the end", 55, 55, FindNext, L"total", L"", true, false, {39, 44}, nullptr, false},
        {"up before a selection", 39, 44, FindNext, L"total", L"", true, false, {20, 25}, nullptr, false},
        {"up from the start", 0, 0, FindNext, L"Sub", L"", true, false, {0, 0}, nullptr, true},
        {"parts of words match", 0, 0, FindNext, L"ota", L"", false, false, {13, 16}, nullptr, false},
        {"replace the next", 13, 13, Replace, L"total", L"sum", false, false, {20, 23},
         L"Sub Main\r\n  total = sum + 1\r\n  Print total\r\nEnd Sub\r\n", false},
        {"replace all", 0, 0, ReplaceAll, L"total", L"count", false, false, {39, 44},
         L"Sub Main\r\n  count = count + 1\r\n  Print count\r\nEnd Sub\r\n", false},
        {"replace all after the caret", 18, 18, ReplaceAll, L"total", L"n", false, false, {35, 36},
         L"Sub Main\r\n  total = n + 1\r\n  Print n\r\nEnd Sub\r\n", false},
        {"replace all with case", 0, 0, ReplaceAll, L"total", L"x", false, true, {35, 36},
         L"Sub Main\r\n  x = Total + 1\r\n  Print x\r\nEnd Sub\r\n", false},
        {"replace all keeping the text", 0, 0, ReplaceAll, L"Sub", L"Sub Sub", false, false, {54, 61},
         L"Sub Sub Main\r\n  total = Total + 1\r\n  Print total\r\nEnd Sub Sub\r\n", false},
        {"replace finds nothing", 0, 0, Replace, L"nothing", L"x", false, false, {0, 0}, nullptr, true},
    };
    FindReplace f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        f.SetText(kText);
        f.Select(c.selStart, c.selEnd);
        bool find = c.action == FindNext;
        HWND dialog = f.OpenDialog(find ? kFindCommand : kReplaceCommand);
        ASSERT_NE(dialog, nullptr);
        SetDlgItemTextW(dialog, edt1, c.find);
        if (!find) SetDlgItemTextW(dialog, edt2, c.replace);
        Check(dialog, chx2, c.matchCase);
        if (find) {
            Check(dialog, rad1, c.up);
            Check(dialog, rad2, !c.up);
        }
        gui::ClickButton(dialog, c.action);
        if (c.notFound) EXPECT_EQ(f.AnswerBox(), kNotFound);
        EXPECT_TRUE(FindReplace::Closes(dialog));
        f.host.Settle();
        EXPECT_EQ(f.Selected(), c.selected);
        EXPECT_EQ(f.Text(), c.text ? c.text : kText);
    }
    EXPECT_EQ(f.AnswerBox(300), L"");  // no box beyond those expected
}

TEST(FindReplace, DialogsShowTheOptionsKeptBetweenUses) {
    FindReplace f;
    HWND dialog = f.OpenDialog(kFindCommand);
    ASSERT_NE(dialog, nullptr);
    // The whole-word option is hidden: matches are never limited to whole words.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, chx1)));
    EXPECT_FALSE(Checked(dialog, chx2));
    EXPECT_TRUE(Checked(dialog, rad2));  // down at first
    EXPECT_EQ(gui::TextOf(GetDlgItem(dialog, edt1)), L"");
    // The hook centres the dialog on the screen.
    RECT r;
    GetWindowRect(dialog, &r);
    EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
    EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 2);
    SetDlgItemTextW(dialog, edt1, L"Print");
    gui::SaveScreenshot(dialog, "find_dialog");
    // Find again while the dialog is open: the same dialog, no second one.
    f.Post(kFindCommand);
    f.host.Settle();
    int dialogs = 0;
    EnumWindows(CountDialog, reinterpret_cast<LPARAM>(&dialogs));
    EXPECT_EQ(dialogs, 1);
    Check(dialog, chx2, true);
    Check(dialog, rad1, true);
    Check(dialog, rad2, false);
    f.Select(55, 55);
    gui::ClickButton(dialog, IDOK);
    ASSERT_TRUE(FindReplace::Closes(dialog));
    EXPECT_EQ(f.Selected(), (Selection{33, 38}));
    // Replace opens with the text searched, the case option kept, the replacement empty.
    dialog = f.OpenDialog(kReplaceCommand);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gui::TextOf(GetDlgItem(dialog, edt1)), L"Print");
    EXPECT_EQ(gui::TextOf(GetDlgItem(dialog, edt2)), L"");
    EXPECT_TRUE(Checked(dialog, chx2));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, chx1)));
    SetDlgItemTextW(dialog, edt2, L"Debug.Print");
    gui::SaveScreenshot(f.host.editor, "find_replace_editor");
    gui::SaveScreenshot(dialog, "find_replace_dialog");
    gui::ClickButton(dialog, IDCANCEL);
    EXPECT_TRUE(FindReplace::Closes(dialog));
    EXPECT_EQ(f.Text(), kText);
    // The Replace dialog has no direction: it replaces downwards even after a search up.
    f.Select(20, 20);
    dialog = f.OpenDialog(kReplaceCommand);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextW(dialog, edt1, L"total");
    Check(dialog, chx2, false);
    SetDlgItemTextW(dialog, edt2, L"X");
    gui::ClickButton(dialog, psh1);
    EXPECT_TRUE(FindReplace::Closes(dialog));
    EXPECT_EQ(f.Text(), L"Sub Main\r\n  total = X + 1\r\n  Print total\r\nEnd Sub\r\n");
}

TEST(FindReplace, AgainOpensFindThenRepeatsTheLastAction) {
    FindReplace f;
    // F3 with nothing searched yet opens the Find dialog.
    ASSERT_TRUE(editor_test::FocusEditingArea(f.host));
    gui::PressKeys({VK_F3});
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"Find", 5000);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextW(dialog, edt1, L"total");
    gui::ClickButton(dialog, IDOK);
    ASSERT_TRUE(FindReplace::Closes(dialog));
    EXPECT_EQ(f.Selected(), (Selection{12, 17}));
    // Again searches on while the last action was a find, then says nothing is left.
    f.Post(kAgainCommand);
    f.host.Settle();
    EXPECT_EQ(f.Selected(), (Selection{20, 25}));
    f.Post(kAgainCommand);
    f.host.Settle();
    EXPECT_EQ(f.Selected(), (Selection{39, 44}));
    f.shot = "find_not_found";
    f.Post(kAgainCommand);
    EXPECT_EQ(f.AnswerBox(), kNotFound);
    f.shot.clear();
    EXPECT_EQ(f.Selected(), (Selection{39, 44}));
    // After a replace, Again replaces the next match.
    f.Select(0, 0);
    dialog = f.OpenDialog(kReplaceCommand);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextW(dialog, edt2, L"t");
    gui::ClickButton(dialog, psh1);
    ASSERT_TRUE(FindReplace::Closes(dialog));
    f.Post(kAgainCommand);
    f.host.Settle();
    EXPECT_EQ(f.Text(), L"Sub Main\r\n  t = t + 1\r\n  Print total\r\nEnd Sub\r\n");
    EXPECT_EQ(f.Selected(), (Selection{16, 17}));
    // On a read-only sheet Again only searches.
    f.host.Send(EM_SETREADONLY, 1);
    f.host.Settle();
    f.Post(kAgainCommand);
    f.host.Settle();
    EXPECT_EQ(f.Text(), L"Sub Main\r\n  t = t + 1\r\n  Print total\r\nEnd Sub\r\n");
    EXPECT_EQ(f.Selected(), (Selection{31, 36}));
    // Replace is refused there; Find still opens.
    EXPECT_EQ(f.host.Send(BEM_COMMAND, 27, 0), 0);
    EXPECT_NE(f.host.Send(BEM_COMMAND, 26, 0), 0);
    EXPECT_NE(f.host.Send(BEM_COMMAND, 28, 0), 0);
}

TEST(FindReplace, CommandsNeedTextInTheEditingArea) {
    FindReplace f;
    f.SetText(L"");
    f.host.Settle();
    for (int index : {26, 27, 28}) EXPECT_EQ(f.host.Send(BEM_COMMAND, index, 0), 0) << index;
    f.SetText(kText);
    f.host.Settle();
    for (int index : {26, 27, 28}) EXPECT_NE(f.host.Send(BEM_COMMAND, index, 0), 0) << index;
}

TEST(FindReplace, AQuitMessageClosesTheDialogAndEndsTheApplicationLoop) {
    auto f = std::make_unique<FindReplace>();
    HWND dialog = f->OpenDialog(kFindCommand);
    ASSERT_NE(dialog, nullptr);
    HWND editor = f->host.editor;
    PostThreadMessageW(GetWindowThreadProcessId(editor, nullptr), WM_QUIT, 0, 0);
    EXPECT_TRUE(FindReplace::Closes(dialog));
    // The quit message was posted again, so the host's own loop ended and closed the editor.
    EXPECT_TRUE(gui::WaitFor([&] { return !IsWindow(editor); }, 5000));
    f.reset();
}

TEST(FindReplace, ClosingTheEditorWithTheDialogOpenEndsBoth) {
    auto f = std::make_unique<FindReplace>(BES_TOOLBAR | BES_STATUSBAR | BES_APPLICATION);
    HWND dialog = f->OpenDialog(kReplaceCommand);
    ASSERT_NE(dialog, nullptr);
    HWND editor = f->host.editor;
    PostMessageW(editor, WM_CLOSE, 0, 0);
    EXPECT_TRUE(gui::WaitFor([&] { return !IsWindow(editor) && !IsWindow(dialog); }, 5000));
    f.reset();  // the editor's thread ended its loop and can be joined
}

TEST(FindReplace, ARequestWithoutTheEditorsOwnDialogIsIgnored) {
    FindReplace f;
    UINT request = RegisterWindowMessageW(L"commdlg_FindReplace");
    FINDREPLACEW foreign = {};
    foreign.lStructSize = sizeof foreign;
    foreign.Flags = FR_REPLACEALL;
    foreign.lpstrFindWhat = const_cast<wchar_t *>(L"total");
    foreign.lpstrReplaceWith = const_cast<wchar_t *>(L"gone");
    DWORD_PTR ignored;
    // No dialog is open: neither a record of someone else's nor a stray pointer is read.
    SendMessageTimeoutW(f.host.Child(106), request, 0, reinterpret_cast<LPARAM>(&foreign), SMTO_NORMAL, 5000, &ignored);
    SendMessageTimeoutW(f.host.Child(106), request, 0, 0x10, SMTO_NORMAL, 5000, &ignored);
    HWND dialog = f.OpenDialog(kReplaceCommand);
    ASSERT_NE(dialog, nullptr);
    SendMessageTimeoutW(f.host.Child(106), request, 0, reinterpret_cast<LPARAM>(&foreign), SMTO_NORMAL, 5000, &ignored);
    f.host.Settle();
    EXPECT_EQ(f.Text(), kText);
    EXPECT_TRUE(IsWindow(dialog));
    gui::ClickButton(dialog, IDCANCEL);
    EXPECT_TRUE(FindReplace::Closes(dialog));
    EXPECT_EQ(f.AnswerBox(300), L"");
}

TEST(FindReplace, TheHookIsExportedAndCentresADialog) {
    using Hook = UINT_PTR(CALLBACK *)(HWND, UINT, WPARAM, LPARAM);
    auto hook = reinterpret_cast<Hook>(GetProcAddress(GetModuleHandleW(L"QV_VUZ32.dll"), "FindReplaceHook"));
    ASSERT_NE(hook, nullptr);
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(hook(window, WM_SIZE, 0, 0), 0u);  // other messages go to the dialog
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(hook(window, WM_INITDIALOG, 0, 0), 1u);  // shown
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 200) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 100) / 2);
    DestroyWindow(window);
}

}  // namespace
