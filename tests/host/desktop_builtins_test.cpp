// The builtins that reach outside the process: a host sandboxes them through its blocked
// keywords, and the clipboard is the one the rest of the desktop sees.
#include <gtest/gtest.h>

#include <string>

#include "gui_support.h"
#include "host_unit_fixture.h"

namespace {

// Each test passes macro lines to RunMain and compares its result with an error number: 0 for a
// clean run, 10540 for a blocked keyword. Printed text is read from the callback.
class DesktopBuiltinsTest : public HostUnitTest {
protected:
    // Takes the keywords as one string separated by spaces. The BSTR stays the caller's, so it is
    // freed here after the call.
    void Block(const wchar_t *keywords) {
        BSTR text = SysAllocString(keywords);
        EXPECT_EQ(unit->put_BlockedKeywords(text), S_OK);
        SysFreeString(text);
    }
};

TEST_F(DesktopBuiltinsTest, BlockedKeywordsRefuseEveryBuiltinThatLeavesTheProcess) {
    Block(L"Shell SendKeys AppActivate GetSetting SaveSetting DeleteSetting GetAllSettings "
          L"Clipboard");
    BSTR list = nullptr;
    ASSERT_EQ(unit->get_BlockedKeywords(&list), S_OK);
    // The list reads back in alphabetical order, whatever order it was set in, with a space after
    // every word including the last.
    EXPECT_EQ(Take(list), L"AppActivate Clipboard DeleteSetting GetAllSettings GetSetting "
                          L"SaveSetting SendKeys Shell ");
    // Shell and Clipboard appear both as a statement and as a function, since both forms must be
    // refused.
    const wchar_t *const lines[] = {
        L"    Shell \"cmd.exe\"\r\n",
        L"    Dim id As Long\r\n    id = Shell(\"cmd.exe\", 1)\r\n",
        L"    SendKeys \"abc\", True\r\n",
        L"    AppActivate \"Notepad\"\r\n",
        L"    Debug.Print GetSetting(\"A\", \"B\", \"C\")\r\n",
        L"    SaveSetting \"A\", \"B\", \"C\", \"D\"\r\n",
        L"    DeleteSetting \"A\"\r\n",
        L"    Dim v\r\n    v = GetAllSettings(\"A\", \"B\")\r\n",
        L"    Clipboard \"text\"\r\n",
        L"    Debug.Print Clipboard()\r\n",
    };
    for (const wchar_t *line : lines)
        EXPECT_EQ(RunMain(line), 10540) << "for a line of " << wcslen(line) << " characters";
    // Two of the lines print a builtin's result, so empty output shows that the error came before
    // the print.
    EXPECT_TRUE(callback.printed.empty());
}

TEST_F(DesktopBuiltinsTest, ClipboardIsSharedWithTheRestOfTheDesktop) {
    ASSERT_EQ(RunMain(L"    Clipboard \"from the macro\"\r\n"), 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    // The text is copied while the handle is locked, because EmptyClipboard frees the data behind
    // it.
    std::wstring seen = data ? static_cast<const wchar_t *>(GlobalLock(data)) : L"";
    if (data) GlobalUnlock(data);
    EmptyClipboard();
    const wchar_t host[] = L"from the host";
    // sizeof counts bytes and includes the terminator that CF_UNICODETEXT needs: 14 characters of
    // 2 bytes make 28.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof host);
    memcpy(GlobalLock(memory), host, sizeof host);
    GlobalUnlock(memory);
    // Once this succeeds the system owns the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, memory);
    // The clipboard must be closed before the next macro runs, or the macro could not open it.
    CloseClipboard();
    EXPECT_EQ(seen, L"from the macro");

    ASSERT_EQ(RunMain(L"    Debug.Print Clipboard() & \"|\" & Len(Clipboard)\r\n"), 0);
    ASSERT_EQ(callback.printed.size(), 1u);
    EXPECT_EQ(callback.printed[0], L"from the host|13\r\n");
}

TEST_F(DesktopBuiltinsTest, AppActivateBringsTheWindowOfATitleOrProcessToTheFront) {
    HWND ledger = CreateWindowExW(0, L"#32770", L"Ledger - Report", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  40, 40, 300, 120, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExW(0, L"#32770", L"Other window", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 80, 80, 300, 120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(ledger && other);
    const wchar_t *const lines[] = {
        L"    AppActivate \"ledger - report\"\r\n",   // the whole title, case ignored
        L"    AppActivate \"Ledger\"\r\n",            // its beginning
    };
    for (const wchar_t *line : lines) {
        // Puts the other window in front before each line, so that a ledger left there by the
        // previous pass cannot satisfy the check.
        SetForegroundWindow(other);
        EXPECT_EQ(GetForegroundWindow(), other);
        EXPECT_EQ(RunMain(line), 0);
        EXPECT_EQ(GetForegroundWindow(), ledger) << "for a line of " << wcslen(line) << " characters";
    }
    gui::SaveScreenshot(ledger, "desktop_app_activate");
    // Both windows belong to this process, so only the error number is checked, not which one
    // comes forward.
    std::wstring byProcess = L"    AppActivate " + std::to_wstring(GetCurrentProcessId()) + L"\r\n";
    EXPECT_EQ(RunMain(byProcess), 0);
    DestroyWindow(other);
    DestroyWindow(ledger);
}

}  // namespace
