// SendKeys played into real windows of the test: an edit control whose text is read
// back, a window that records every key message in the order it came, and an InputBox
// of the macro typed into before it is shown. The macro runs on a worker thread whose
// DoEvents processes its messages, as a host's would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro_worker_fixture.h"

namespace {

constexpr DWORD kKeysWait = 8000;

void PumpMessages(FakeCallBack &) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::vector<std::wstring> keyLog;

// Records key messages as "d12" (down) or "u12" (up) with the virtual key in hexadecimal,
// an "s" before it for the system-key form; never lets a key reach the menu handling.
LRESULT CALLBACK RecordKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
    if (down || up) {
        wchar_t entry[16];
        bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
        swprintf(entry, 16, L"%ls%lc%02X", system ? L"s" : L"", down ? L'd' : L'u',
                 static_cast<unsigned>(wParam));
        keyLog.push_back(entry);
        return 0;
    }
    if (message == WM_CHAR || message == WM_SYSCHAR || message == WM_SYSCOMMAND) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

class SendKeysTest : public MacroWorkerTest {
protected:
    void SetUp() override {
        MacroWorkerTest::SetUp();
        callback.onDoEvents = PumpMessages;
    }
    void TearDown() override {
        if (frame) DestroyWindow(frame);
        MacroWorkerTest::TearDown();
    }
    // A window of this thread in front, with the keyboard focus on `target` (or itself).
    void Focus(HWND target) {
        ShowWindow(frame, SW_SHOW);
        SetForegroundWindow(frame);
        SetFocus(target ? target : frame);
        gui::WaitFor([&] { return GetForegroundWindow() == frame; }, 2000);
    }

    HWND frame = nullptr;
};

TEST_F(SendKeysTest, TypesIntoAnEditControlWithNamesCountsAndModifiers) {
    frame = CreateWindowExW(0, L"#32770", L"SendKeys target", WS_OVERLAPPEDWINDOW, 60, 60, 360,
                            120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"", WS_CHILD | WS_VISIBLE, 10, 10, 320,
                                24, frame, HMENU(100), nullptr, nullptr);
    Focus(edit);
    // "Hi", back one, select the H with Shift and type over it, then the end, a
    // backspace, and the characters the notation itself uses. The second SendKeys waits
    // for the first to be played.
    RunInBackground(L"    SendKeys \"Hi{Left}+{Left}X{End}\"\r\n"
                    L"    SendKeys \"{BS}{+}1{{}{Home}{Right 2}(ab)\", True\r\n"
                    L"    Debug.Print \"sent\"\r\n");
    std::wstring expected = L"X+ab1{";
    bool typed = gui::WaitFor([&] { return gui::TextOf(edit) == expected; }, kKeysWait);
    gui::SaveScreenshot(frame, "sendkeys_edit");
    EXPECT_TRUE(typed) << "the edit holds " << gui::TextOf(edit).size() << " characters";
    EXPECT_EQ(gui::TextOf(edit), expected);
    ASSERT_TRUE(Finish(kKeysWait));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Printed(0), L"sent");
}

TEST_F(SendKeysTest, PlaysModifiersAroundEachEntryInOrder) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = RecordKeys;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"SendKeysRecorder";
    RegisterClassW(&windowClass);
    frame = CreateWindowExW(0, L"SendKeysRecorder", L"Key recorder", WS_OVERLAPPEDWINDOW, 60, 60,
                            300, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(frame, nullptr);
    Focus(nullptr);
    keyLog.clear();
    RunInBackground(L"    SendKeys \"%fo+{Tab}^%{Del}\", True\r\n");
    // Alt+F then a plain O: the Alt modifier covers one element; Shift+Tab; Ctrl+Alt+Del
    // with Ctrl and Alt pressed and released around it, Alt outermost.
    const std::vector<std::wstring> expected = {
        L"sd12", L"sd46", L"su46", L"u12",  L"d4F",  L"u4F",  L"d10", L"d09", L"u09",
        L"u10",  L"sd12", L"d11",  L"d2E",  L"u2E",  L"su11", L"u12",
    };
    gui::WaitFor([&] { return keyLog.size() >= expected.size(); }, kKeysWait);
    gui::SaveScreenshot(frame, "sendkeys_recorder");
    ASSERT_TRUE(Finish(kKeysWait));
    std::wstring got, want;
    for (const auto &k : keyLog) got += k + L" ";
    for (const auto &k : expected) want += k + L" ";
    EXPECT_EQ(std::string(got.begin(), got.end()), std::string(want.begin(), want.end()));
}

TEST_F(SendKeysTest, TypesIntoTheInputBoxTheMacroShowsNext) {
    RunInBackground(L"    SendKeys \"Ada{Left 2}X{End}~\"\r\n"
                    L"    Debug.Print \"[\" & InputBox(\"Name:\", \"Typed\") & \"]\"\r\n");
    HWND box = gui::WaitForTopWindow(L"#32770", L"Typed", kKeysWait);
    ASSERT_NE(box, nullptr);
    gui::SaveScreenshot(box, "sendkeys_inputbox");
    bool closed = gui::WaitFor([&] { return !IsWindow(box); }, kKeysWait);
    if (!closed) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(Finish(kKeysWait));
    EXPECT_EQ(Printed(0), L"[AXda]");
}

}  // namespace
