// The editor's sheets and macro files as a user meets them: opening and saving files
// byte for byte, the save prompt with each answer, untitled names, saves that fail, the
// file dialogs, the one-line undo and the text rules of Tab and Enter. The editor runs
// on its own thread; the test drives it through messages and input, every wait bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_host.h"

namespace {

using namespace editor_test;

constexpr DWORD kFullStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_EDITBUTTONS |
                             BES_MULTISHEET | BES_APPLICATION;

// Host command list indexes.
enum HostIndex { kNew = 0, kOpen = 1, kSave = 2, kSaveAs = 3, kRun = 6, kEnd = 8, kToggleBreak = 12,
                 kUndo = 22, kClose = 33,
                 kSaveAll = 34, kOpenUses = 36, kCloseAll = 37 };

constexpr int kFileTypeCombo = 0x470;  // the file dialogs' "files of type" list
constexpr int kFileNameEdit = 0x47C;   // their file name field
constexpr int kReadOnlyBox = 0x410;    // "Open as read-only", hidden

class EditorSheets : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::wstring(L"" QV_BINARY_DIR) + L"\\sheets_files\\";
        for (auto &c : folder)
            if (c == L'/') c = L'\\';
        CreateDirectoryW(folder.c_str(), nullptr);
    }

    std::wstring Path(const std::wstring &name) const { return folder + name; }

    std::wstring Write(const std::wstring &name, const std::string &bytes) const {
        std::wstring path = Path(name);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE) {
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(file);
        }
        return path;
    }

    static std::string Read(const std::wstring &path) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE) return "<no file>";
        std::string bytes;
        char buffer[8192];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) bytes.append(buffer, read);
        CloseHandle(file);
        return bytes;
    }

    std::wstring folder;
};

std::wstring MacroName(const EditorHost &host) {
    wchar_t name[MAX_PATH + 20] = L"";
    host.Send(BEM_GETMACRONAME, MAX_PATH + 20, reinterpret_cast<LPARAM>(name));
    return name;
}

std::wstring Text(const EditorHost &host) { return gui::TextOf(host.Child(106)); }

// Replaces characters `from` to `to` of the editing area as typing would.
void Edit(const EditorHost &host, long from, long to, const wchar_t *text) {
    host.Send(EM_SETSEL, from, to);
    host.Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

// The new-macro text of a Unicode control window, as the tests create it.
const wchar_t kNewMacro[] = L"Sub Main 'Unicode\r\n\t\r\nEnd Sub\r\n";

bool Command(const EditorHost &host, int index) { return host.Send(BEM_COMMAND, index, 1) != 0; }

TEST_F(EditorSheets, OpenAndSaveKeepEveryByte) {
    std::string longText;
    for (int i = 0; i < 4000; ++i) longText += "    Debug.Print \"line " + std::to_string(i) + "\"\r\n";
    struct {
        std::string file, saved;
    } const cases[] = {
        {"Sub Main\r\n\tDebug.Print \"\xE9t\xE9\"\r\nEnd Sub\r\n", ""},
        {"Sub Main\r\nEnd Sub", ""},                       // no line end at the end
        {"\r\n\r\n  ' blank lines around\r\n\r\n", ""},
        {"Sub Main\r\n" + longText + "End Sub\r\n", ""},  // past 64 KB
        {"Sub Main\r\nEnd Sub\r\n\x1A" "after the end mark", "Sub Main\r\nEnd Sub\r\n"},
        {"Sub Main\nEnd Sub\n", "Sub Main\r\nEnd Sub\r\n"},  // the area holds CR LF
    };
    EditorHost host(kFullStyle);
    int index = 0;
    for (const auto &c : cases) {
        std::wstring path = Write(L"round_trip_" + std::to_wstring(index++) + L".qvb", c.file);
        ASSERT_TRUE(Open(host, path));
        EXPECT_EQ(MacroName(host), path);
        EXPECT_EQ(host.Send(EM_GETMODIFY), 0);
        host.Send(EM_SETMODIFY, 1);
        EXPECT_TRUE(Command(host, kSave));
        EXPECT_EQ(host.Send(EM_GETMODIFY), 0) << index;
        std::string expected = c.saved.empty() ? c.file : c.saved;
        std::string saved = Read(path);
        EXPECT_EQ(saved.size(), expected.size()) << index;
        EXPECT_TRUE(saved == expected) << index;
    }
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 6);
    EXPECT_EQ(host.boxesShown, 0);
}

// The prompt as the user answers it, on a changed sheet closed from the menu.
TEST_F(EditorSheets, ClosingAChangedSheetAsksAndFollowsTheAnswer) {
    const std::string original = "Sub Main\r\nEnd Sub\r\n";
    struct {
        int answer;
        bool readOnly;
        int sheetsAfter;
        const char *fileAfter;
        bool modifiedAfter;
    } const cases[] = {
        {IDYES, false, 1, "' edited\r\nSub Main\r\nEnd Sub\r\n", false},
        {IDNO, false, 1, "Sub Main\r\nEnd Sub\r\n", false},
        {IDCANCEL, false, 2, "Sub Main\r\nEnd Sub\r\n", true},
        {IDYES, true, 2, "Sub Main\r\nEnd Sub\r\n", true},  // the save fails: nothing closes
    };
    for (const auto &c : cases) {
        std::wstring other = Write(L"prompt_other.qvb", original);
        std::wstring path = Write(L"prompt.qvb", original);
        if (c.readOnly) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        EditorHost host(kFullStyle, 760, 540, false, false);
        ASSERT_TRUE(Open(host, other));
        ASSERT_TRUE(Open(host, path));
        Edit(host, 0, 0, L"' edited\r\n");
        PostMessageW(host.editor, WM_COMMAND, 102, 0);
        HWND box = WaitForEditorDialog(host, L"Quorvel Basic");
        ASSERT_NE(box, nullptr) << c.answer;
        EXPECT_EQ(BoxText(box), L"Would you like to save the changes made in '" + path + L"'?");
        EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
        EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
        EXPECT_NE(GetDlgItem(box, IDCANCEL), nullptr);
        if (c.answer == IDYES && !c.readOnly) gui::SaveScreenshot(box, "editor_sheets_save_prompt");
        PressButton(box, c.answer);
        if (c.readOnly) {
            HWND failed = WaitForEditorDialog(host, L"Quorvel Basic");
            ASSERT_NE(failed, nullptr);
            EXPECT_EQ(BoxText(failed), L"Macro was not saved.");
            PressButton(failed, IDOK);
        }
        host.Settle();
        EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), c.sheetsAfter) << c.answer;
        EXPECT_EQ(Read(path), c.fileAfter) << c.answer;
        EXPECT_EQ(MacroName(host), c.sheetsAfter == 1 ? other : path) << c.answer;
        if (c.sheetsAfter == 2) {
            EXPECT_EQ(host.Send(EM_GETMODIFY) != 0, c.modifiedAfter) << c.answer;
            EXPECT_EQ(Text(host), L"' edited\r\nSub Main\r\nEnd Sub\r\n");
            EXPECT_EQ(host.Caption(), L"prompt * - Quorvel Basic [design]");
        }
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        host.Send(EM_SETMODIFY, 0);
    }
}

TEST_F(EditorSheets, CloseAllAndClosingTheWindowAsk) {
    EditorHost host(kFullStyle, 760, 540, false, false);
    Edit(host, 0, 0, L"' changed\r\n");
    // Close All from the host, answered with Cancel, then with No.
    LRESULT result = -2;
    {
        gui::Worker ask([&] { result = host.Send(BEM_CLOSEALL); });
        HWND box = WaitForEditorDialog(host, L"Quorvel Basic");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(BoxText(box), L"Would you like to save the changes made in '(untitled 1)'?");
        PressButton(box, IDCANCEL);
        ASSERT_TRUE(ask.Join(5000));
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(host.Send(EM_GETMODIFY), 1);
    // The window's Close asks the same; Cancel keeps it, No lets it go.
    PostMessageW(host.editor, WM_CLOSE, 0, 0);
    HWND box = WaitForEditorDialog(host, L"Quorvel Basic");
    ASSERT_NE(box, nullptr);
    PressButton(box, IDCANCEL);
    host.Settle();
    ASSERT_TRUE(IsWindow(host.editor));
    EXPECT_NE(Text(host).find(L"' changed"), std::wstring::npos);
    PostMessageW(host.editor, WM_CLOSE, 0, 0);
    box = WaitForEditorDialog(host, L"Quorvel Basic");
    ASSERT_NE(box, nullptr);
    PressButton(box, IDNO);
    EXPECT_TRUE(gui::WaitFor([&] { return !IsWindow(host.editor); }, 5000));
}

TEST_F(EditorSheets, UntitledNamesCountUpAndNineSheetsAtMost) {
    EditorHost host(kFullStyle);
    EXPECT_EQ(MacroName(host), L"(untitled 1)");
    EXPECT_EQ(Text(host), kNewMacro);
    for (int n = 2; n <= 9; ++n) {
        ASSERT_TRUE(Command(host, kNew));
        EXPECT_EQ(MacroName(host), L"(untitled " + std::to_wstring(n) + L")");
        EXPECT_EQ(host.Send(BEM_GETSHEETINDEX), n);
    }
    DWORD start = 0, end = 0;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 20u);  // line 2, after the tab
    EXPECT_EQ(end, 20u);
    // A tenth sheet is refused, by New and by opening a file (the changed ninth sheet
    // cannot take it).
    Command(host, kNew);
    host.Pump();
    EXPECT_EQ(host.lastBox, "Quorvel Basic|Can't open another sheet.");
    std::wstring path = Write(L"tenth.qvb", "Sub Main\r\nEnd Sub\r\n");
    host.Send(EM_SETMODIFY, 1);
    EXPECT_FALSE(Open(host, path));
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 9);
    EXPECT_EQ(host.boxesShown, 2);
    EXPECT_EQ(MacroName(host), L"(untitled 9)");
    host.Send(EM_SETMODIFY, 0);
    // Close All leaves one sheet; with no other untitled sheet the numbers start again.
    ASSERT_TRUE(Command(host, kCloseAll));
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 1);
    EXPECT_EQ(MacroName(host), L"(untitled 1)");
    ASSERT_TRUE(Command(host, kNew));
    EXPECT_EQ(MacroName(host), L"(untitled 2)");
    ASSERT_TRUE(Command(host, kClose));
    EXPECT_EQ(MacroName(host), L"(untitled 1)");
    // An unchanged untitled sheet takes the file opened into it.
    ASSERT_TRUE(Open(host, path));
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 1);
    EXPECT_EQ(MacroName(host), path);
    // Closing the only sheet gives it the new-macro text again.
    ASSERT_TRUE(Command(host, kClose));
    EXPECT_EQ(MacroName(host), L"(untitled 1)");
    EXPECT_EQ(Text(host), kNewMacro);
    // With one sheet, New replaces the text (after the prompt) and keeps one sheet.
    host.Send(BEM_SETVIEW, BES_MULTISHEET, 0);
    ASSERT_TRUE(Open(host, path));
    ASSERT_TRUE(Command(host, kNew));
    EXPECT_EQ(MacroName(host), L"(untitled 1)");
    EXPECT_EQ(host.Send(BEM_GETSHEETINDEX), 1);
    EXPECT_EQ(host.boxesShown, 2);
}

TEST_F(EditorSheets, AFailedSaveKeepsTheTextTheNameAndTheFlag) {
    struct {
        const wchar_t *file;
        bool readOnly, removeFolder;
    } const cases[] = {
        {L"read_only.qvb", true, false},
        {L"gone\\macro.qvb", false, true},
    };
    EditorHost host(kFullStyle);
    int boxes = 0;
    for (const auto &c : cases) {
        CreateDirectoryW(Path(L"gone").c_str(), nullptr);
        std::wstring path = Write(c.file, "Sub Main\r\nEnd Sub\r\n");
        ASSERT_TRUE(Open(host, path));
        if (c.readOnly) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        if (c.removeFolder) {
            DeleteFileW(path.c_str());
            RemoveDirectoryW(Path(L"gone").c_str());
        }
        Edit(host, 0, 0, L"' kept\r\n");
        Command(host, kSave);
        host.Pump();
        EXPECT_EQ(host.boxesShown, ++boxes) << c.file;
        EXPECT_EQ(host.lastBox, "Quorvel Basic|Macro was not saved.");
        EXPECT_EQ(host.Send(EM_GETMODIFY), 1) << c.file;
        EXPECT_EQ(MacroName(host), path);
        EXPECT_EQ(Text(host), L"' kept\r\nSub Main\r\nEnd Sub\r\n");
        EXPECT_EQ(Read(path), c.readOnly ? "Sub Main\r\nEnd Sub\r\n" : "<no file>") << c.file;
        // Save All stops at the same failure.
        Command(host, kSaveAll);
        host.Pump();
        EXPECT_EQ(host.boxesShown, ++boxes) << c.file;
        EXPECT_EQ(host.Send(EM_GETMODIFY), 1) << c.file;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        host.Send(EM_SETMODIFY, 0);
    }
}

// A character the system's code page has no byte for would be lost in the file: such a
// text is not written, and the sheet keeps it. (The plain editing area holds any
// character; the RichEdit one only those of the code page.)
TEST_F(EditorSheets, ATextTheFileCannotHoldIsNotSaved) {
    std::wstring path = Write(L"code_page.qvb", "Sub Main\r\nEnd Sub\r\n");
    EditorHost host(kFullStyle | BES_PLAINEDIT);
    ASSERT_TRUE(Open(host, path));
    Edit(host, 0, 0, L"' \x0416\x4E2D\r\n");
    Command(host, kSave);
    host.Pump();
    EXPECT_EQ(host.lastBox, "Quorvel Basic|Macro was not saved.");
    EXPECT_EQ(host.Send(EM_GETMODIFY), 1);
    EXPECT_EQ(Read(path), "Sub Main\r\nEnd Sub\r\n");
    EXPECT_EQ(Text(host), L"' \x0416\x4E2D\r\nSub Main\r\nEnd Sub\r\n");
    host.Send(EM_SETMODIFY, 0);
}

// A sheet shown again has its text, selection and view as they were left.
TEST_F(EditorSheets, SwitchingSheetsKeepsTheSelectionAndTheView) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "' line " + std::to_string(i) + "\r\n";
    std::wstring first = Write(L"view_first.qvb", text);
    std::wstring second = Write(L"view_second.qvb", "Sub Main\r\nEnd Sub\r\n");
    EditorHost host(kFullStyle);
    ASSERT_TRUE(Open(host, first));
    host.Send(EM_SETSEL, 2000, 2005);
    long top = static_cast<long>(host.Send(EM_GETFIRSTVISIBLELINE));
    host.Send(EM_LINESCROLL, 0, 40);
    long scrolled = static_cast<long>(host.Send(EM_GETFIRSTVISIBLELINE));
    ASSERT_GT(scrolled, top);
    ASSERT_TRUE(Open(host, second));
    EXPECT_EQ(Text(host), L"Sub Main\r\nEnd Sub\r\n");
    ASSERT_TRUE(Command(host, 38));  // Show macro 1
    EXPECT_EQ(MacroName(host), first);
    DWORD start = 0, end = 0;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2000u);
    EXPECT_EQ(end, 2005u);
    EXPECT_EQ(host.Send(EM_GETFIRSTVISIBLELINE), scrolled);
    gui::SaveScreenshot(host.editor, "editor_sheets_shown_again");
}

// Opening a macro that is open switches to its sheet and keeps its changes; Save All then
// writes every sheet in turn.
TEST_F(EditorSheets, OpeningAnOpenMacroSwitchesAndSaveAllWritesEverySheet) {
    std::wstring first = Write(L"all_first.qvb", "Sub First\r\nEnd Sub\r\n");
    std::wstring second = Write(L"all_second.qvb", "Sub Second\r\nEnd Sub\r\n");
    EditorHost host(kFullStyle);
    ASSERT_TRUE(Open(host, first));
    Edit(host, 0, 0, L"' one\r\n");
    ASSERT_TRUE(Open(host, second));
    Edit(host, 0, 0, L"' two\r\n");
    std::wstring upper = first;
    CharUpperW(upper.data());
    ASSERT_TRUE(Open(host, upper));  // names compare without regard to case
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 2);
    EXPECT_EQ(MacroName(host), first);
    EXPECT_EQ(Text(host), L"' one\r\nSub First\r\nEnd Sub\r\n");
    EXPECT_EQ(host.Send(EM_GETMODIFY), 1);
    ASSERT_TRUE(Command(host, kSaveAll));
    EXPECT_EQ(Read(first), "' one\r\nSub First\r\nEnd Sub\r\n");
    EXPECT_EQ(Read(second), "' two\r\nSub Second\r\nEnd Sub\r\n");
    for (int sheet : {1, 2}) {
        host.Send(BEM_SETSHEETINDEX, 0, sheet);
        EXPECT_EQ(host.Send(EM_GETMODIFY), 0) << sheet;
    }
    EXPECT_EQ(host.boxesShown, 0);
}

// With one sheet, opening another macro first has to end the one that runs; a macro that
// cannot end yet keeps its sheet.
TEST_F(EditorSheets, AMacroThatRunsKeepsItsOnlySheet) {
    std::wstring busy = Write(L"busy.qvb", "Sub Main\r\n    Do\r\n        DoEvents\r\n    Loop\r\nEnd Sub\r\n");
    std::wstring other = Write(L"busy_other.qvb", "Sub Main\r\nEnd Sub\r\n");
    EditorHost host(kFullStyle & ~BES_MULTISHEET);
    ASSERT_TRUE(Open(host, busy));
    PostMessageW(host.editor, WM_COMMAND, 129, 0);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) != 0; }, 10000));
    EXPECT_EQ(host.Enabled(kOpen), false);  // the locked sheet offers no Open
    EXPECT_FALSE(Open(host, other));
    EXPECT_EQ(MacroName(host), busy);
    EXPECT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 10000));
    host.Pump();
    EXPECT_EQ(host.lastBox, "Quorvel Basic|Can't load, macro is in use.");
    // Idle again, the same request opens the macro.
    EXPECT_TRUE(Open(host, other));
    EXPECT_EQ(MacroName(host), other);
}

// A deleted block takes its break points with it; the later ones move up with their
// lines, so the macro stops where the user marked it.
TEST_F(EditorSheets, BreakPointsFollowDeletedLines) {
    std::wstring path = Write(L"break_points.qvb",
                              "Sub Main\r\n"                 // 1
                              "    Debug.Print \"a\"\r\n"     // 2
                              "    Debug.Print \"b\"\r\n"     // 3, a break point
                              "    Debug.Print \"c\"\r\n"     // 4
                              "    Debug.Print \"d\"\r\n"     // 5
                              "    Debug.Print \"e\"\r\n"     // 6, a break point
                              "End Sub\r\n");
    EditorHost host(kFullStyle);
    ASSERT_TRUE(Open(host, path));
    auto lineStart = [&](long line) { return static_cast<long>(host.Send(EM_LINEINDEX, line - 1)); };
    for (long line : {3, 6}) {
        host.Send(EM_SETSEL, lineStart(line), lineStart(line));
        ASSERT_TRUE(Command(host, kToggleBreak)) << line;
    }
    // From the end of line 2 to the end of line 4: lines 3 and 4 go.
    Edit(host, lineStart(3) - 2, lineStart(5) - 2, L"");
    ASSERT_EQ(Text(host), L"Sub Main\r\n    Debug.Print \"a\"\r\n    Debug.Print \"d\"\r\n"
                          L"    Debug.Print \"e\"\r\nEnd Sub\r\n");
    // Whole lines from a line start: line 2 ("a") goes with its break point, and the
    // line of "e" moves up with its one.
    host.Send(EM_SETSEL, lineStart(2), lineStart(2));
    ASSERT_TRUE(Command(host, kToggleBreak));
    Edit(host, lineStart(2), lineStart(3), L"");
    ASSERT_EQ(Text(host), L"Sub Main\r\n    Debug.Print \"d\"\r\n    Debug.Print \"e\"\r\nEnd Sub\r\n");
    PostMessageW(host.editor, WM_COMMAND, 129, 0);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 10000));
    host.Settle();
    EXPECT_EQ(gui::TextOf(host.Child(102)), L"d\r\n");  // stopped on the line of "e"
    gui::SaveScreenshot(host.editor, "editor_sheets_break_point_moved");
    Command(host, kEnd);
    EXPECT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 10000));
}

// What runs is the sheet's text, saved or not: the engine reads an open macro from the
// editor, here a library named by the uses comment of another sheet.
TEST_F(EditorSheets, MacrosRunWithTheUnsavedTextOfTheirSheets) {
    std::wstring lib = Write(L"answer_lib.qvb", "Function Answer()\r\n    Answer = 1\r\nEnd Function\r\n");
    std::string libName(lib.begin(), lib.end());
    std::wstring main = Write(L"answer_main.qvb", "'#Uses \"" + libName +
                                                      "\"\r\nSub Main\r\n    Debug.Print Answer()\r\nEnd Sub\r\n");
    EditorHost host(kFullStyle);
    ASSERT_TRUE(Open(host, lib));
    std::wstring text = Text(host);
    size_t one = text.find(L"= 1");
    ASSERT_NE(one, std::wstring::npos);
    Edit(host, static_cast<long>(one + 2), static_cast<long>(one + 3), L"42");
    ASSERT_TRUE(Open(host, main));
    PostMessageW(host.editor, WM_COMMAND, 129, 0);
    EXPECT_TRUE(gui::WaitFor([&] { return gui::TextOf(host.Child(102)).find(L"42") != std::wstring::npos; },
                             10000))
        << "Immediate: " << testing::PrintToString(gui::TextOf(host.Child(102)));
    EXPECT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 10000));
    EXPECT_EQ(Read(lib), "Function Answer()\r\n    Answer = 1\r\nEnd Function\r\n");
    EXPECT_EQ(host.boxesShown, 0) << host.lastBox;
}

TEST_F(EditorSheets, OpenUsesOpensTheNamedMacros) {
    CreateDirectoryW(Path(L"uses").c_str(), nullptr);
    std::wstring first = Write(L"uses\\first.qvb", "Sub First\r\nEnd Sub\r\n");
    std::wstring second = Write(L"second.qvb", "Sub Second\r\nEnd Sub\r\n");
    std::string secondName(second.begin(), second.end());
    std::wstring main = Write(L"uses\\main.qvb", "'#Uses \"first.qvb\"\r\n  '#uses \"" + secondName +
                                                     "\"\r\nSub Main\r\nEnd Sub\r\n");
    EditorHost host(kFullStyle);
    ASSERT_TRUE(Open(host, main));
    ASSERT_TRUE(Command(host, kOpenUses));
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 3);
    EXPECT_EQ(MacroName(host), second);
    host.Send(BEM_SETSHEETINDEX, 0, 2);
    EXPECT_EQ(MacroName(host), first);
    EXPECT_EQ(host.boxesShown, 0);
    // A sheet without uses comments says so; a missing file stops the scan.
    ASSERT_TRUE(Command(host, kOpenUses));
    host.Pump();
    EXPECT_EQ(host.lastBox, "Quorvel Basic|No '#Uses statements found.");
    std::wstring broken = Write(L"broken.qvb", "'#Uses \"missing.qvb\"\r\n'#Uses \"second.qvb\"\r\n");
    ASSERT_TRUE(Open(host, broken));
    Command(host, kOpenUses);
    host.Pump();
    EXPECT_EQ(host.lastBox, "Quorvel Basic|Can't open macro file.");
    EXPECT_EQ(host.boxesShown, 2);
}

// The system's dialogs, met as a user meets them: the file name typed, then OK.
TEST_F(EditorSheets, OpenAndSaveAsGoThroughTheFileDialogs) {
    std::wstring source = Write(L"dialog_source.qvb", "Sub Main\r\n    Debug.Print \"dialog\"\r\nEnd Sub\r\n");
    std::wstring target = Path(L"dialog_target.qvb");
    DeleteFileW(target.c_str());
    EditorHost host(kFullStyle, 760, 540, false, false);
    PostMessageW(host.editor, WM_COMMAND, 101, 0);
    HWND open = WaitForEditorDialog(host, L"Open", 10000);
    ASSERT_NE(open, nullptr);
    HWND types = GetDlgItem(open, kFileTypeCombo);
    ASSERT_EQ(SendMessageW(types, CB_GETCOUNT, 0, 0), 2);
    wchar_t entry[128] = L"";
    SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(entry, L"Quorvel Basic (*.QVB)");
    SendMessageW(types, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(entry, L"All Files (*.*)");
    EXPECT_EQ(SendMessageW(types, CB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(open, kReadOnlyBox)));
    EXPECT_EQ(gui::TextOf(GetDlgItem(open, kFileNameEdit)), L"*.QVB");
    gui::SaveScreenshot(open, "editor_sheets_open_dialog");
    SetDlgItemTextW(open, kFileNameEdit, source.c_str());
    PressButton(open, IDOK);
    ASSERT_TRUE(gui::WaitFor([&] { return MacroName(host) == source; }, 5000)) << MacroName(host);
    EXPECT_EQ(Text(host), L"Sub Main\r\n    Debug.Print \"dialog\"\r\nEnd Sub\r\n");
    // Save As starts from the sheet's name and writes where the user chose.
    Edit(host, 0, 0, L"' saved as\r\n");
    PostMessageW(host.editor, WM_COMMAND, 104, 0);
    HWND save = WaitForEditorDialog(host, L"Save As", 10000);
    ASSERT_NE(save, nullptr);
    EXPECT_NE(gui::TextOf(GetDlgItem(save, kFileNameEdit)).find(L"dialog_source"), std::wstring::npos);
    gui::SaveScreenshot(save, "editor_sheets_save_dialog");
    SetDlgItemTextW(save, kFileNameEdit, target.c_str());
    PressButton(save, IDOK);
    ASSERT_TRUE(gui::WaitFor([&] { return MacroName(host) == target; }, 5000)) << MacroName(host);
    EXPECT_EQ(Read(target), "' saved as\r\nSub Main\r\n    Debug.Print \"dialog\"\r\nEnd Sub\r\n");
    EXPECT_EQ(Read(source), "Sub Main\r\n    Debug.Print \"dialog\"\r\nEnd Sub\r\n");
    EXPECT_EQ(host.Send(EM_GETMODIFY), 0);
    EXPECT_EQ(host.Caption(), L"dialog_target - Quorvel Basic [design]");
    // Cancelling the dialog of an untitled sheet's Save writes nothing.
    PostMessageW(host.editor, WM_COMMAND, 100, 0);
    host.Settle();
    PostMessageW(host.editor, WM_COMMAND, 103, 0);
    save = WaitForEditorDialog(host, L"Save As", 10000);
    ASSERT_NE(save, nullptr);
    PressButton(save, IDCANCEL);
    host.Settle();
    EXPECT_EQ(MacroName(host), L"(untitled 1)");
    EXPECT_EQ(host.Send(BEM_GETSHEETCOUNT), 2);
    gui::SaveScreenshot(host.editor, "editor_sheets_after_save_as");
}

// The host's file types and extensions make the filter and the default extension; with
// BES_NOCHANGEDIR the dialogs leave the current directory where it was.
TEST_F(EditorSheets, FileDialogsFollowTheFileTypeSettings) {
    struct {
        DWORD extraStyle;
        bool directoryKept;
    } const cases[] = {{BES_NOCHANGEDIR, true}, {0, false}};
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    for (const auto &c : cases) {
        std::wstring name = c.extraStyle ? L"typed_kept" : L"typed_moved";
        std::wstring saved = Path(name + L".MAC");
        DeleteFileW(saved.c_str());
        SetCurrentDirectoryW(L"C:\\");
        EditorHost host(kFullStyle | c.extraStyle, 760, 540, false, false);
        host.Send(BEM_SETFILETYPES, 0, reinterpret_cast<LPARAM>(L"Macros|Text"));
        host.Send(BEM_SETEXTENSIONS, 0, reinterpret_cast<LPARAM>(L"MAC|TXT"));
        PostMessageW(host.editor, WM_COMMAND, 104, 0);
        HWND save = WaitForEditorDialog(host, L"Save As", 10000);
        ASSERT_NE(save, nullptr);
        HWND types = GetDlgItem(save, kFileTypeCombo);
        ASSERT_EQ(SendMessageW(types, CB_GETCOUNT, 0, 0), 2);
        wchar_t entry[128] = L"";
        SendMessageW(types, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(entry));
        EXPECT_STREQ(entry, L"Text (*.TXT)");
        SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
        EXPECT_STREQ(entry, L"Macros (*.MAC)");
        // A name typed without an extension takes the first one (in the dialog's case).
        SetDlgItemTextW(save, kFileNameEdit, (folder + name).c_str());
        PressButton(save, IDOK);
        ASSERT_TRUE(gui::WaitFor([&] { return _wcsicmp(MacroName(host).c_str(), saved.c_str()) == 0; }, 5000))
            << MacroName(host);
        EXPECT_EQ(Read(saved), "Sub Main 'Unicode\r\n\t\r\nEnd Sub\r\n");
        // The caption drops the first extension.
        EXPECT_EQ(host.Caption(), name + L" - Quorvel Basic [design]");
        wchar_t now[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, now);
        EXPECT_EQ(_wcsicmp(now, L"C:\\") == 0, c.directoryKept) << now;
    }
    SetCurrentDirectoryW(before);
}

TEST_F(EditorSheets, OneLineUndoRestoresTheLineAndTheFlagAndRedoes) {
    std::wstring path = Write(L"undo.qvb", "Sub Main\r\n    x = 1\r\nEnd Sub\r\n");
    EditorHost host(kFullStyle);
    ASSERT_TRUE(Open(host, path));
    EXPECT_EQ(host.Send(EM_CANUNDO), 0);
    Edit(host, 18, 19, L"2");  // the "1" of line 2
    EXPECT_EQ(Text(host), L"Sub Main\r\n    x = 2\r\nEnd Sub\r\n");
    EXPECT_EQ(host.Send(EM_CANUNDO), 1);
    EXPECT_EQ(host.Caption(), L"undo * - Quorvel Basic [design]");
    host.Send(EM_UNDO);
    EXPECT_EQ(Text(host), L"Sub Main\r\n    x = 1\r\nEnd Sub\r\n");
    EXPECT_EQ(host.Send(EM_GETMODIFY), 0);
    EXPECT_EQ(host.Caption(), L"undo - Quorvel Basic [design]");
    DWORD start = 0, end = 0;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 10u);  // the line is selected
    EXPECT_EQ(end, 19u);
    // A second Undo redoes, through the Undo command.
    host.Settle();
    ASSERT_TRUE(Command(host, kUndo));
    EXPECT_EQ(Text(host), L"Sub Main\r\n    x = 2\r\nEnd Sub\r\n");
    EXPECT_EQ(host.Send(EM_GETMODIFY), 1);
    // A change of the number of lines leaves nothing to undo, and so does the host's
    // clearing of the flag.
    Edit(host, 19, 19, L"\r\n    y = 3");
    EXPECT_EQ(host.Send(EM_CANUNDO), 0);
    Edit(host, 10, 10, L"'");
    EXPECT_EQ(host.Send(EM_CANUNDO), 1);
    host.Send(EM_SETMODIFY, 0);
    EXPECT_EQ(host.Send(EM_CANUNDO), 0);
}

TEST_F(EditorSheets, TabIndentsBlocksEnterKeepsTheIndentAndCopyTakesTheLine) {
    std::wstring path = Write(L"indent.qvb", "Sub Main\r\n  \tA = 1\r\n      B = 2\r\nEnd Sub\r\n");
    EditorHost host(kFullStyle);
    ASSERT_TRUE(Open(host, path));
    ASSERT_TRUE(FocusEditingArea(host));
    host.Send(EM_SETSEL, 10, 33);  // lines 2 and 3, ending at the start of line 4
    gui::PressKeys({VK_SHIFT, VK_TAB});
    const std::wstring outdented = L"Sub Main\r\nA = 1\r\n  B = 2\r\nEnd Sub\r\n";
    ASSERT_TRUE(gui::WaitFor([&] { return Text(host) == outdented; }, 5000)) << testing::PrintToString(Text(host));
    DWORD start = 0, end = 0;
    host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(end, 26u);  // still the two whole lines
    gui::PressKeys({VK_TAB});
    const std::wstring indented = L"Sub Main\r\n\tA = 1\r\n\t  B = 2\r\nEnd Sub\r\n";
    ASSERT_TRUE(gui::WaitFor([&] { return Text(host) == indented; }, 5000)) << testing::PrintToString(Text(host));
    // Enter at the end of an indented line starts the next with the same indent.
    host.Send(EM_SETSEL, 16, 16);
    gui::PressKeys({VK_RETURN});
    const std::wstring entered = L"Sub Main\r\n\tA = 1\r\n\t\r\n\t  B = 2\r\nEnd Sub\r\n";
    ASSERT_TRUE(gui::WaitFor([&] { return Text(host) == entered; }, 5000)) << testing::PrintToString(Text(host));
    // A single-line selection takes a plain tab.
    host.Send(EM_SETSEL, 0, 3);
    gui::PressKeys({VK_TAB});
    ASSERT_TRUE(gui::WaitFor([&] { return Text(host).compare(0, 7, L"\t Main\r") == 0; }, 5000))
        << testing::PrintToString(Text(host));
    // Ctrl+Tab indents as Tab does, Ctrl+Shift+Tab outdents.
    host.Send(EM_SETSEL, 8, 19);  // lines 2 and 3
    gui::PressKeys({VK_CONTROL, VK_TAB});
    const std::wstring controlIndented = L"\t Main\r\n\t\tA = 1\r\n\t\t\r\n\t  B = 2\r\nEnd Sub\r\n";
    EXPECT_TRUE(gui::WaitFor([&] { return Text(host) == controlIndented; }, 3000)) << testing::PrintToString(Text(host));
    gui::PressKeys({VK_CONTROL, VK_SHIFT, VK_TAB});
    const std::wstring controlOutdented = L"\t Main\r\n\tA = 1\r\n\t\r\n\t  B = 2\r\nEnd Sub\r\n";
    EXPECT_TRUE(gui::WaitFor([&] { return Text(host) == controlOutdented; }, 3000)) << testing::PrintToString(Text(host));
    gui::SaveScreenshot(host.editor, "editor_sheets_indented");
    // A read-only sheet keeps its lines, with or without Ctrl.
    host.Send(EM_SETREADONLY, 1);
    host.Send(EM_SETSEL, 8, 19);
    gui::PressKeys({VK_CONTROL, VK_TAB});
    gui::PressKeys({VK_TAB});
    host.Settle();
    EXPECT_EQ(Text(host), controlOutdented);
    EXPECT_EQ(host.Status(), L"Macro is read only.");
    host.Send(EM_SETREADONLY, 0);
    // Copy with nothing selected takes the caret line and a line end.
    host.Send(EM_SETSEL, 13, 13);
    host.Send(WM_COPY);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring copied = data ? static_cast<const wchar_t *>(GlobalLock(data)) : L"";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, L"\tA = 1\r\n");
}

}  // namespace
