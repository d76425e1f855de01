// The editor on older systems. These cases run only where the platform answers as such a
// system: CTest `host_old_systems` runs this program under other names for which the
// prefix reports an older version (tests/old_system_run); in the ordinary run they skip.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "editor_host.h"

namespace {

using editor_test::EditorHost;

constexpr DWORD kStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_EDITBUTTONS |
                         BES_APPLICATION;

bool NonNt() { return (GetVersion() & 0x80000000u) != 0; }
bool OldShell() { return LOBYTE(LOWORD(GetVersion())) <= 3; }

// The 16-bit-era edit message numbers: WM_USER onwards in today's order from EM_GETSEL.
constexpr UINT Old(UINT message) { return message - EM_GETSEL + WM_USER; }

// The colours a bar paints at some of its points, as it prints itself into a bitmap.
std::vector<COLORREF> PrintedPixels(HWND bar, std::initializer_list<POINT> points) {
    RECT client;
    GetClientRect(bar, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    std::vector<COLORREF> colours;
    for (POINT p : points) colours.push_back(GetPixel(dc, p.x, p.y) & 0xFFFFFF);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return colours;
}

TEST(OldSystemNonNt, SixteenBitEditNumbersActOnTheSheetAndTheEditingArea) {
    if (!NonNt()) GTEST_SKIP() << "the system is an NT one";
    EditorHost host(kStyle);
    ASSERT_EQ(Old(EM_GETMODIFY), 1032u);
    ASSERT_EQ(Old(EM_SETREADONLY), 1055u);
    // The sheet messages.
    EXPECT_EQ(host.Send(Old(EM_GETMODIFY)), 0);
    host.Send(Old(EM_SETMODIFY), 1);
    EXPECT_EQ(host.Send(Old(EM_GETMODIFY)), 1);
    EXPECT_EQ(host.Send(EM_GETMODIFY), 1);
    EXPECT_EQ(host.Caption(), L"(untitled 1) * - Quorvel Basic [design]");
    host.Send(Old(EM_SETMODIFY), 0);
    EXPECT_EQ(host.Send(EM_GETMODIFY), 0);
    // The other edit messages reach the editing area.
    host.Send(Old(EM_SETSEL), 0, -1);
    host.Send(Old(EM_REPLACESEL), TRUE, reinterpret_cast<LPARAM>(L"Sub Main\r\n' one\r\nEnd Sub\r\n"));
    EXPECT_EQ(gui::TextOf(host.Child(106)), L"Sub Main\r\n' one\r\nEnd Sub\r\n");
    EXPECT_EQ(host.Send(Old(EM_GETLINECOUNT)), host.Send(EM_GETLINECOUNT));
    EXPECT_EQ(host.Send(Old(EM_LINEINDEX), 1), 10);
    EXPECT_EQ(host.Send(Old(EM_LINELENGTH), 10), 5);
    // The editor's one-line undo answers the old numbers too.
    host.Send(Old(EM_SETSEL), 10, 15);
    host.Send(Old(EM_REPLACESEL), TRUE, reinterpret_cast<LPARAM>(L"' two"));
    EXPECT_EQ(gui::TextOf(host.Child(106)), L"Sub Main\r\n' two\r\nEnd Sub\r\n");
    EXPECT_NE(host.Send(Old(EM_CANUNDO)), 0);
    host.Send(Old(EM_UNDO));
    host.Settle();
    EXPECT_EQ(gui::TextOf(host.Child(106)), L"Sub Main\r\n' one\r\nEnd Sub\r\n");
    // Read-only through the old number locks the sheet.
    host.Send(Old(EM_SETREADONLY), 1);
    host.Settle();
    EXPECT_TRUE(GetWindowLongW(host.editor, GWL_STYLE) & BES_READONLY);
    EXPECT_TRUE(GetWindowLongW(host.Child(106), GWL_STYLE) & ES_READONLY);
    host.Send(Old(EM_SETREADONLY), 0);
    host.Settle();
    EXPECT_FALSE(GetWindowLongW(host.editor, GWL_STYLE) & BES_READONLY);
    gui::SaveScreenshot(host.editor, "editor_non_nt");
}

TEST(OldSystemNt, SixteenBitEditNumbersAreNotEditMessagesOnNt) {
    if (NonNt()) GTEST_SKIP() << "the system is a non-NT one";
    EditorHost host(kStyle);
    host.Send(EM_SETMODIFY, 1);
    EXPECT_EQ(host.Send(Old(EM_GETMODIFY)), 0);
    host.Send(Old(EM_SETMODIFY), 0);
    EXPECT_EQ(host.Send(EM_GETMODIFY), 1);
    host.Send(Old(EM_SETREADONLY), 1);
    EXPECT_FALSE(GetWindowLongW(host.editor, GWL_STYLE) & BES_READONLY);
    gui::SaveScreenshot(host.editor, "editor_nt_old_numbers");
}

TEST(OldSystemShell, CaptionBordersAndLayoutOfTheOldShell) {
    if (!OldShell()) GTEST_SKIP() << "the shell is the newer one";
    EditorHost host(kStyle);
    host.Send(EM_SETMODIFY, 1);
    EXPECT_EQ(host.Caption(), L"Quorvel Basic - [design] (untitled 1) *");
    // Borders instead of client edges and the etched line.
    HWND toolbar = host.Child(100), edit = host.Child(106);
    EXPECT_TRUE(GetWindowLongW(toolbar, GWL_STYLE) & WS_BORDER);
    EXPECT_FALSE(GetWindowLongW(toolbar, GWL_STYLE) & 1);
    EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & WS_BORDER);
    EXPECT_FALSE(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // The toolbar is enlarged by a pixel on every side; the status bar sits inside.
    RECT client;
    GetClientRect(host.editor, &client);
    RECT bar = gui::ClientRectIn(toolbar), status = gui::ClientRectIn(host.Child(107));
    RECT text = gui::ClientRectIn(edit);
    EXPECT_EQ(bar.left, -1);
    EXPECT_EQ(bar.top, -1);
    EXPECT_EQ(bar.right, client.right + 1);
    EXPECT_EQ(status.left, 0);
    EXPECT_EQ(status.right, client.right);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(text.bottom, status.top);
    EXPECT_EQ(text.top, bar.bottom - 1);
    // Wrapped one button to a row, rows of one group are 21 pixels apart (22 on newer
    // systems); the buttons' tool tips carry their rectangles.
    host.Send(BEM_SETVIEW, BES_TOOLBAR, 0);
    SendMessageW(toolbar, WM_USER + 10, 0, 50);
    HWND tips = nullptr;
    for (HWND w = GetTopWindow(nullptr); w && !tips; w = GetWindow(w, GW_HWNDNEXT))
        if (gui::ClassOf(w) == TOOLTIPS_CLASSW && GetWindow(w, GW_OWNER) == host.editor) tips = w;
    ASSERT_NE(tips, nullptr);
    auto top = [&](UINT command) {
        TTTOOLINFOW info = {};
        info.cbSize = sizeof info;
        info.hwnd = toolbar;
        info.uId = command;
        SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
        return info.rect.top;
    };
    EXPECT_EQ(top(110) - top(109), 21);
    EXPECT_EQ(top(111) - top(110), 21);
    EXPECT_EQ(top(109) - top(106), 24);  // a new group starts 3 pixels lower
    host.Send(BEM_SETVIEW, BES_TOOLBAR, BES_TOOLBAR);
    SendMessageW(toolbar, WM_USER + 10, 0, 28672);
    // A button has a black rectangle round it (the first, New, is raised at 5, 3), with
    // the light shading inside.
    std::vector<COLORREF> frame = {RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255)};
    EXPECT_EQ(PrintedPixels(toolbar, {{5, 3}, {27, 10}, {15, 24}, {6, 4}}), frame);
    // WM_SETTEXT sets the title alone; the caption is composed again around it.
    host.Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Old Host"));
    EXPECT_EQ(host.Caption(), L"Old Host - [design] (untitled 1) *");
    gui::SaveScreenshot(host.editor, "editor_old_shell");
}

}  // namespace
