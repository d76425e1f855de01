// The message-pumping Wait slice: it ends at its timer, dispatches the thread's other
// messages meanwhile, and reports a quit message.
#include <gtest/gtest.h>

#include <windows.h>

#include "language/statements/calls_output.h"

namespace {

// Counts the WM_APP messages that reach the window; the test sets it to zero before posting its
// own.
int received = 0;

// Everything is passed on to DefWindowProcW, since window creation fails if its messages are not
// answered properly.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_APP) ++received;
    return DefWindowProcW(window, message, w, l);
}

TEST(WaitSlice, EndsAtItsTimerAndDispatchesOtherMessages) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CountingProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QvWaitSliceTest";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"QvWaitSliceTest", L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    received = 0;
    // Posted messages wait in the thread's queue, so the count can reach 2 only if the slice
    // dispatches them.
    PostMessageW(window, WM_APP, 0, 0);
    PostMessageW(window, WM_APP, 0, 0);
    EXPECT_TRUE(qv::WaitSliceWithMessages(50));
    EXPECT_EQ(received, 2);
    DestroyWindow(window);
}

TEST(WaitSlice, AQuitMessageEndsTheSliceAndIsReported) {
    // The quit request is pending before the slice starts, so the long limit of 10000 should not
    // be used up.
    PostQuitMessage(0);
    EXPECT_FALSE(qv::WaitSliceWithMessages(10000));
}

}  // namespace
