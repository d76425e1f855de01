// The About dialog: its caption and texts, and the answer for OK and Cancel. A helper
// thread finds the dialog among the test thread's windows and closes it.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"

namespace {

struct Closer {
    DWORD thread;
    WORD button;
    std::string caption, title, version;
    volatile bool done = false;   // the box has returned
};

// Only the About box is answered (its caption starts "About "): another dialog of the test
// thread must not take the answer and leave the box waiting.
BOOL CALLBACK CloseDialog(HWND window, LPARAM data) {
    auto *closer = reinterpret_cast<Closer *>(data);
    char name[64] = "", text[256] = "";
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    GetWindowTextA(window, text, sizeof text);
    if (strncmp(text, "About ", 6) != 0) return TRUE;
    closer->caption = text;
    GetDlgItemTextA(window, 101, text, sizeof text);
    closer->title = text;
    GetDlgItemTextA(window, 102, text, sizeof text);
    closer->version = text;
    PostMessageW(window, WM_COMMAND, closer->button, 0);
    return FALSE;
}

// Answers the box as soon as it shows, and again while it stays (a posted answer may
// arrive before the dialog's loop runs); after ten seconds it stops trying.
DWORD WINAPI CloseWhenShown(void *data) {
    auto *closer = static_cast<Closer *>(data);
    for (int i = 0; i < 500 && !closer->done; ++i) {
        Sleep(20);
        EnumThreadWindows(closer->thread, CloseDialog, reinterpret_cast<LPARAM>(closer));
    }
    return 0;
}

BOOL ShowAndClose(Closer &closer, const char *title) {
    closer.thread = GetCurrentThreadId();
    HANDLE helper = CreateThread(nullptr, 0, CloseWhenShown, &closer, 0, nullptr);
    BOOL answer = OA_QuorvelAboutBox(nullptr, title, 0x204080);
    closer.done = true;
    WaitForSingleObject(helper, 15000);
    CloseHandle(helper);
    return answer;
}

TEST(AboutBox, ShowsTitleAndVersionAndAnswersOk) {
    Closer ok{0, IDOK, "", "", "", false};
    EXPECT_TRUE(ShowAndClose(ok, "Macro Host"));
    EXPECT_EQ(ok.caption, "About Macro Host");
    EXPECT_EQ(ok.title, "Macro Host");
    EXPECT_EQ(ok.version, "Version 2.9.05/32");
    Closer cancel{0, IDCANCEL, "", "", "", false};
    EXPECT_FALSE(ShowAndClose(cancel, nullptr));
    EXPECT_EQ(cancel.caption, "About ");
}

}  // namespace
