// The window-test helpers themselves: a window shown on another thread is found within
// the time limit, its controls are listed in creation order, and its screenshot is a PNG
// whose fixed chunk checksums are right.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "gui_support.h"

namespace {

void ShowSampleWindow(HANDLE closed) {
    HWND frame = CreateWindowExW(0, L"#32770", L"Sample window", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 40, 40, 320, 160, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, L"Static", L"Name:", WS_CHILD | WS_VISIBLE, 10, 14, 60, 20, frame,
                    HMENU(101), nullptr, nullptr);
    CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"typed text", WS_CHILD | WS_VISIBLE, 80, 10,
                    200, 24, frame, HMENU(102), nullptr, nullptr);
    MSG message;
    while (WaitForSingleObject(closed, 0) == WAIT_TIMEOUT) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(10);
    }
    DestroyWindow(frame);
}

}  // namespace

TEST(GuiSupport, FindsAWindowOfAnotherThreadAndSavesItsScreenshot) {
    HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gui::Worker worker([&] { ShowSampleWindow(closed); });
    HWND frame = gui::WaitForTopWindow(nullptr, L"Sample window");
    ASSERT_NE(frame, nullptr);
    std::vector<HWND> controls = gui::Children(frame);
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(gui::ClassOf(controls[0]), L"Static");
    EXPECT_EQ(gui::TextOf(controls[1]), L"typed text");
    RECT edit = gui::ClientRectIn(controls[1]);
    EXPECT_EQ(edit.left, 80);
    EXPECT_EQ(edit.top, 10);

    std::string path = gui::SaveScreenshot(frame, "gui_support_sample");
    SetEvent(closed);
    EXPECT_TRUE(worker.Join());
    CloseHandle(closed);
    ASSERT_FALSE(path.empty());
    FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char head[8] = {};
    EXPECT_EQ(std::fread(head, 1, 8, file), 8u);
    std::fseek(file, -8, SEEK_END);
    unsigned char tail[8] = {};
    EXPECT_EQ(std::fread(tail, 1, 8, file), 8u);
    std::fclose(file);
    EXPECT_EQ(head[1], 'P');
    // IEND's checksum is fixed: a wrong CRC table would show here.
    const unsigned char iend[8] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::memcmp(tail, iend, 8), 0);
}

TEST(GuiSupport, AWaitEndsAtItsTimeLimit) {
    DWORD start = GetTickCount();
    EXPECT_FALSE(gui::WaitFor([] { return false; }, 100));
    EXPECT_GE(GetTickCount() - start, 100u);
    EXPECT_EQ(gui::WaitForTopWindow(nullptr, L"No such window", 50), nullptr);
}
