// GetFilePath shows the system's file dialog with the macro's name, extension filter,
// directory and title, and answers the full path chosen or "" when cancelled.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui_support.h"
#include "host_unit_fixture.h"

namespace {

constexpr DWORD kDialogWait = 10000;
constexpr int kFileTypeCombo = 0x470;   // the dialog's "files of type" list

class FileDialogTest : public HostUnitTest {
protected:
    void RunInBackground(const std::wstring &body) {
        worker = std::make_unique<gui::Worker>([this, body] { error = RunMain(body); });
    }
    std::unique_ptr<gui::Worker> worker;
    long error = -1;
};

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
    ASSERT_TRUE(worker->Join(kDialogWait));
    EXPECT_EQ(error, 0);
    ASSERT_EQ(callback.printed.size(), 1u);
    EXPECT_EQ(callback.printed[0], L"[C:\\notes.txt]\r\n");
}

TEST_F(FileDialogTest, OpenDialogCarriesTheTitleAndAnswersEmptyWhenCancelled) {
    RunInBackground(L"    Debug.Print \"[\" & GetFilePath(, , , \"Pick a report\") & \"]\"\r\n");
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"Pick a report", kDialogWait);
    ASSERT_NE(dialog, nullptr);
    wchar_t entry[128] = L"";
    SendMessageW(GetDlgItem(dialog, kFileTypeCombo), CB_GETLBTEXT, 0,
                 reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(entry, L"Get File Path(*.*)");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    ASSERT_TRUE(worker->Join(kDialogWait));
    ASSERT_EQ(callback.printed.size(), 1u);
    EXPECT_EQ(callback.printed[0], L"[]\r\n");
}

}  // namespace
