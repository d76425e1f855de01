// GetFilePath shows the system's file dialog with the macro's name, extension filter,
// directory and title, and answers the full path chosen or "" when cancelled.
#include <gtest/gtest.h>

#include <string>

#include "macro_worker_fixture.h"

namespace {

constexpr DWORD kDialogWait = 10000;
constexpr int kFileTypeCombo = 0x470;   // the dialog's "files of type" list

using FileDialogTest = MacroWorkerTest;

TEST_F(FileDialogTest, SaveDialogOffersTheExtensionsFilterAndAnswersTheFullPath) {
    RunInBackground(
        L"    Debug.Print \"[\" & GetFilePath(\"notes.txt\", \"txtx\", \"C:\\\", , 2) & \"]\"\r\n");
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"Get File Path", kDialogWait);
    ASSERT_NE(dialog, nullptr);
    HWND types = GetDlgItem(dialog, kFileTypeCombo);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(SendMessageW(types, CB_GETCOUNT, 0, 0), 1);
    wchar_t entry[128] = L"";
    SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(entry, L"Get File Path(*.txt)");   // the first three characters only
    gui::WaitFor([] { return false; }, 300);       // let the dialog finish painting
    gui::SaveScreenshot(dialog, "file_dialog_save");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(Finish(kDialogWait));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Printed(0), L"[C:\\notes.txt]");
}

TEST_F(FileDialogTest, OpenDialogCarriesTheTitleAndAnswersEmptyWhenCancelled) {
    RunInBackground(L"    Debug.Print \"[\" & GetFilePath(, , , \"Pick a report\") & \"]\"\r\n");
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"Pick a report", kDialogWait);
    ASSERT_NE(dialog, nullptr);
    wchar_t entry[128] = L"";
    SendMessageW(GetDlgItem(dialog, kFileTypeCombo), CB_GETLBTEXT, 0,
                 reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(entry, L"Get File Path(*.*)");
    gui::SaveScreenshot(dialog, "file_dialog_open");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    ASSERT_TRUE(Finish(kDialogWait));
    EXPECT_EQ(Printed(0), L"[]");
}

// Presses a button of the dialog as a click would.
void Press(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

struct BoxSearch {
    HWND dialog;
    HWND found;
};

BOOL CALLBACK ConsiderBox(HWND window, LPARAM data) {
    auto *search = reinterpret_cast<BoxSearch *>(data);
    if (window == search->dialog || !IsWindowVisible(window) || gui::ClassOf(window) != L"#32770")
        return TRUE;
    search->found = window;
    return FALSE;
}

// A second box of the worker's thread, shown over the file dialog (a warning or a
// question), waited for; null when none came.
HWND WaitForBoxOver(HWND dialog, DWORD threadId, DWORD timeoutMs) {
    BoxSearch search = {dialog, nullptr};
    gui::WaitFor([&] {
        EnumThreadWindows(threadId, ConsiderBox, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    }, timeoutMs);
    return search.found;
}

// What each option asks before it answers: a name that does not exist (the open options
// that need one warn and stay open), and one that does (the save options that guard it
// ask first).
TEST_F(FileDialogTest, EachOptionGuardsTheNameAsItsDialogFlagsSay) {
    HANDLE file = CreateFileW(L"C:\\qv_exists.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    struct Case {
        const wchar_t *name;
        int option;
        int answer;   // the button pressed on the box it shows, 0 when it shows none
        const wchar_t *result;
    };
    const Case cases[] = {
        {L"qv_missing.txt", 0, IDOK, L"[]"},    // must exist: a warning, then Cancel
        {L"qv_missing.txt", 4, IDOK, L"[]"},
        {L"qv_missing.txt", 1, IDYES, L"[C:\\qv_missing.txt]"},   // asks to create it
        {L"qv_missing.txt", 5, IDYES, L"[C:\\qv_missing.txt]"},
        {L"qv_exists.txt", 3, IDYES, L"[C:\\qv_exists.txt]"},     // asks to overwrite it
        {L"qv_exists.txt", 7, IDYES, L"[C:\\qv_exists.txt]"},
        {L"qv_exists.txt", 2, 0, L"[C:\\qv_exists.txt]"},         // saves without asking
        {L"qv_exists.txt", 6, 0, L"[C:\\qv_exists.txt]"},
        {L"qv_exists.txt", 0, 0, L"[C:\\qv_exists.txt]"},
    };
    for (const Case &c : cases) {
        callback.printed.clear();
        RunInBackground(L"    Debug.Print \"[\" & GetFilePath(\"" + std::wstring(c.name) +
                        L"\", \"txt\", \"C:\\\", , " + std::to_wstring(c.option) +
                        L") & \"]\"\r\n");
        HWND dialog = gui::WaitForTopWindow(L"#32770", L"Get File Path", kDialogWait);
        ASSERT_NE(dialog, nullptr);
        Press(dialog, IDOK);
        HWND box = WaitForBoxOver(dialog, worker->ThreadId(), c.answer ? kDialogWait : 600);
        EXPECT_EQ(box != nullptr, c.answer != 0) << "option " << c.option;
        if (box) {
            if (c.option == 3) gui::SaveScreenshot(box, "file_dialog_overwrite_prompt");
            Press(box, c.answer);
            if (c.answer == IDOK) {
                gui::WaitFor([&] { return !IsWindow(box); }, kDialogWait);
                Press(dialog, IDCANCEL);
            }
        }
        ASSERT_TRUE(Finish(kDialogWait)) << "option " << c.option;
        EXPECT_EQ(Printed(0), c.result) << "option " << c.option;
    }
    DeleteFileW(L"C:\\qv_exists.txt");
}

// Options 0 to 3 leave the current directory as it was; 4 to 7 move it to the folder
// of the file chosen.
TEST_F(FileDialogTest, TheLowerOptionsKeepTheCurrentDirectory) {
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    SetCurrentDirectoryW(L"C:\\");
    const int options[] = {0, 4};
    for (int option : options) {
        callback.printed.clear();
        RunInBackground(L"    ChDir \"C:\\\"\r\n"
                        L"    Debug.Print GetFilePath(\"win.ini\", \"ini\", \"C:\\windows\", , " +
                        std::to_wstring(option) + L")\r\n    Debug.Print CurDir()\r\n");
        HWND dialog = gui::WaitForTopWindow(L"#32770", L"Get File Path", kDialogWait);
        ASSERT_NE(dialog, nullptr);
        gui::SaveScreenshot(dialog, "file_dialog_directory_" + std::to_string(option));
        Press(dialog, IDOK);
        ASSERT_TRUE(Finish(kDialogWait));
        EXPECT_EQ(_wcsicmp(Printed(0).c_str(), L"C:\\windows\\win.ini"), 0) << "option " << option;
        EXPECT_EQ(_wcsicmp(Printed(1).c_str(), option == 0 ? L"C:\\" : L"C:\\windows"), 0)
            << "option " << option;
    }
    SetCurrentDirectoryW(before);
}

}  // namespace
