// The printed image of the editor control: what WM_PRINTCLIENT, WM_PRINT and WM_PAINT
// with a device context draw, compared with the screen and with itself scrolled.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "editor_host.h"

namespace {

using editor_test::EditorHost;

// Both tests start from this style; the second clears BES_ALWAYSSPLIT, while the first also reads
// the pane, child 102.
constexpr DWORD kStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_EDITBUTTONS |
                         BES_APPLICATION | BES_ALWAYSSPLIT;

// A 32-bit picture with a memory context to draw into.
class Picture {
public:
    Picture(int width, int height) : width(width), height(height) {
        BITMAPINFO info = {};
        // The negative height makes the bitmap top-down, so row 0 is the top one. At 32 bits a
        // pixel the rows need no padding, which is what lets At() index with y * width + x.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
        void *memory = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<DWORD *>(memory);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        RECT all = {0, 0, width, height};
        // Black is the "nothing drawn" value: the tests take a pixel that is still 0 as one the
        // control never painted.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    ~Picture() {
        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // in first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // The colour comes back as 0xRRGGBB, blue in the low byte. The coordinates are not checked, so
    // callers keep them inside the picture.
    DWORD At(int x, int y) const {
        GdiFlush();
        // The flush completes GDI calls this thread still has batched before the memory is read
        // directly. The mask drops the top byte, which is no part of the colour.
        return bits[y * width + x] & 0xFFFFFF;
    }
    // Whether the rectangle of this picture at (x, y) equals that of `other` at (ox, oy).
    bool Same(const RECT &r, const Picture &other, int ox, int oy) const {
        // A rectangle reaching outside either picture counts as different instead of being read
        // out of bounds. An empty one inside the bounds counts as equal.
        if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height || ox < 0 || oy < 0 ||
            ox + r.right - r.left > other.width || oy + r.bottom - r.top > other.height)
            return false;
        GdiFlush();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) != other.At(x - r.left + ox, y - r.top + oy)) return false;
        return true;
    }
    int DarkPixels(RECT r) const {
        RECT all = {0, 0, width, height};
        // Clipping keeps At() inside the bitmap; a rectangle wholly outside becomes empty and
        // gives 0.
        IntersectRect(&r, &r, &all);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                DWORD p = At(x, y);
                // All three channels have to be below 80: 0x202020 counts, while pure blue,
                // 0x0000FF, does not, since its low byte is 255.
                n += (p & 0xFF) < 80 && (p >> 8 & 0xFF) < 80 && (p >> 16 & 0xFF) < 80;
            }
        return n;
    }
    void Save(const std::string &name) const {
        std::vector<BYTE> rgb;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                DWORD p = At(x, y);
                // The bytes go out as red, green, blue: 0x112233 is stored as 11 22 33.
                rgb.insert(rgb.end(), {BYTE(p >> 16), BYTE(p >> 8), BYTE(p)});
            }
        std::string folder = std::string(QV_BINARY_DIR) + "/screenshots";
        // The result is ignored because the folder may be there from an earlier picture.
        CreateDirectoryA(folder.c_str(), nullptr);
        EXPECT_TRUE(gui::WritePng(folder + "/" + name + ".png", width, height, rgb));
    }

    int width, height;
    HDC dc;

private:
    HBITMAP bitmap;
    HGDIOBJ old;
    DWORD *bits = nullptr;
};

SIZE ClientSize(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    return {r.right, r.bottom};
}

// What the screen shows of the control's client area.
void FromScreen(HWND window, Picture &picture) {
    HDC screen = GetDC(window);
    BitBlt(picture.dc, 0, 0, picture.width, picture.height, screen, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
}

std::wstring NumberedLines(int count) {
    std::wstring text;
    // Starting at 101 keeps the numbers at three digits for counts up to 899, so each line has the
    // same 21 characters; the check right of the text relies on that width.
    for (int i = 1; i <= count; ++i) text += L"Line " + std::to_wstring(100 + i) + L" of the sheet\r\n";
    return text;
}

TEST(EditorImage, BarsPaneAndTextFromTheFirstVisibleLine) {
    EditorHost host(kStyle);
    HWND edit = host.Child(106);
    std::wstring text = NumberedLines(60);
    DWORD_PTR ignored;
    // EditorHost::Send reaches only the editor window, so messages to its children are sent
    // directly, with a time limit of their own.
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 5000, &ignored);
    SendMessageTimeoutW(host.Child(102), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"? 6 * 7\r\n 42"),
                        SMTO_NORMAL, 5000, &ignored);
    host.Send(BEM_STATUS, 0, reinterpret_cast<LPARAM>(L"Printed into a context"));
    // Pending paints have to reach the screen before it is copied for the comparison below.
    host.Settle();
    gui::SaveScreenshot(host.editor, "editor_image_screen");
    SIZE size = ClientSize(host.editor);
    Picture printed(size.cx, size.cy), screen(size.cx, size.cy), painted(size.cx, size.cy);
    // The editor's thread draws into this thread's context; the send returns after the message is
    // handled or on time-out, so the picture is read only afterwards.
    host.Send(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed.dc), PRF_CLIENT);
    host.Send(WM_PAINT, reinterpret_cast<WPARAM>(painted.dc));
    FromScreen(host.editor, screen);
    printed.Save("editor_printed_image");

    // The bars look as they do on the screen.
    for (int id : {100, 101, 107}) {
        RECT r = gui::ClientRectIn(host.Child(id));
        RECT clientArea = {0, 0, size.cx, size.cy};
        // Same() rejects a rectangle that leaves the picture, so a bar reaching past the client
        // area is cut to it first.
        IntersectRect(&r, &r, &clientArea);
        EXPECT_TRUE(printed.Same(r, screen, r.left, r.top)) << id;
    }
    RECT status = gui::ClientRectIn(host.Child(107));
    EXPECT_GT(printed.DarkPixels(status), 20);  // the status text
    // The pane and the text area show text on white.
    RECT pane = gui::ClientRectIn(host.Child(102)), area = gui::ClientRectIn(edit);
    EXPECT_GT(printed.DarkPixels(pane), 20);
    EXPECT_GT(printed.DarkPixels(area), 200);
    EXPECT_EQ(printed.At(area.right - 30, area.bottom - 30), 0xFFFFFFu);
    // WM_PAINT with a context draws the same image, for the control and for each bar.
    EXPECT_TRUE(painted.Same(RECT{0, 0, size.cx, size.cy}, printed, 0, 0));
    for (int id : {100, 101, 107}) {
        RECT r = gui::ClientRectIn(host.Child(id));
        // A bar asked directly draws from its own top left corner, so these pictures have the
        // bar's size and are compared from (0, 0).
        Picture bar(r.right - r.left, r.bottom - r.top), barPrinted(r.right - r.left, r.bottom - r.top);
        DWORD_PTR done;
        SendMessageTimeoutW(host.Child(id), WM_PAINT, reinterpret_cast<WPARAM>(bar.dc), 0, SMTO_NORMAL, 5000, &done);
        SendMessageTimeoutW(host.Child(id), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(barPrinted.dc), PRF_CLIENT,
                            SMTO_NORMAL, 5000, &done);
        EXPECT_TRUE(bar.Same(RECT{0, 0, bar.width, bar.height}, barPrinted, 0, 0)) << id;
        EXPECT_NE(bar.At(bar.width / 2, bar.height / 2), 0u) << id;  // drawn, not left black
    }

    // Scrolled down by ten lines, the text starts at line 11: its top strip is what the
    // first image showed ten lines lower.
    SendMessageTimeoutW(edit, EM_LINESCROLL, 0, 10, SMTO_NORMAL, 5000, &ignored);
    host.Settle();
    // The comparisons below hold only for a scroll of exactly ten lines, so any other result ends
    // the test here.
    ASSERT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 10);
    Picture scrolled(size.cx, size.cy);
    host.Send(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(scrolled.dc), PRF_CLIENT);
    scrolled.Save("editor_printed_image_scrolled");
    HDC probe = GetDC(edit);
    // A fresh context has the system font, so the control's font is selected before measuring.
    HGDIOBJ oldFont = SelectObject(probe, reinterpret_cast<HFONT>(host.Send(WM_GETFONT)));
    TEXTMETRICW metrics;
    GetTextMetricsW(probe, &metrics);
    SelectObject(probe, oldFont);
    ReleaseDC(edit, probe);
    int line = metrics.tmHeight + metrics.tmExternalLeading;
    RECT strip = {area.left + 4, area.top + 3, area.left + 200, area.top + 3 + line};
    EXPECT_GT(scrolled.DarkPixels(strip), 20);
    EXPECT_FALSE(scrolled.Same(strip, printed, strip.left, strip.top));
    // Nothing is drawn for the line ends: right of the text the line stays white.
    RECT end = {area.left + 4 + 22 * metrics.tmAveCharWidth, strip.top, area.left + 4 + 26 * metrics.tmAveCharWidth,
                strip.bottom};
    // The text ends after 21 characters and the checked strip covers average widths 22 to 26, so a
    // mark drawn for the line end would show up as dark pixels.
    EXPECT_EQ(scrolled.DarkPixels(end), 0);
    EXPECT_TRUE(scrolled.Same(strip, printed, strip.left, strip.top + 10 * line));
}

// The client area is printed alone and then as part of the whole window, and the first picture is
// looked for inside the second.
TEST(EditorImage, PrintPutsTheClientImageInsideTheFrame) {
    EditorHost host(kStyle & ~BES_ALWAYSSPLIT);
    host.Settle();
    SIZE size = ClientSize(host.editor);
    Picture client(size.cx, size.cy);
    host.Send(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(client.dc), PRF_CLIENT);
    RECT frame;
    GetWindowRect(host.editor, &frame);
    POINT origin = {0, 0};
    ClientToScreen(host.editor, &origin);
    Picture whole(frame.right - frame.left, frame.bottom - frame.top);
    host.Send(WM_PRINT, reinterpret_cast<WPARAM>(whole.dc), PRF_CLIENT | PRF_NONCLIENT);
    whole.Save("editor_printed_frame");
    // The client area's offset within the window: with the window at (20, 20) and the client
    // origin at (28, 51) it is (8, 31).
    int ox = origin.x - frame.left, oy = origin.y - frame.top;
    EXPECT_TRUE(whole.Same(RECT{ox, oy, ox + size.cx, oy + size.cy}, client, 0, 0));
    // A hidden control asked to check its visibility prints nothing.
    ShowWindow(host.editor, SW_HIDE);
    host.Settle();
    Picture none(size.cx, size.cy);
    host.Send(WM_PRINT, reinterpret_cast<WPARAM>(none.dc), PRF_CLIENT | PRF_CHECKVISIBLE);
    // The picture started black, so a 0 at the centre and near the corner means neither spot was
    // painted.
    EXPECT_EQ(none.At(size.cx / 2, size.cy / 2), 0u);
    EXPECT_EQ(none.At(5, 5), 0u);
}

}  // namespace
