// The printed image of the control (WM_PRINT, WM_PRINTCLIENT and WM_PAINT with a device
// context): the bars paint themselves into the context, the visible pane and the editing
// area are drawn as their text from the first visible line, so the image does not depend
// on how the text controls answer such requests.
#include <windows.h>

#include <string>

#include "editor/basic_editor.h"

namespace qv::editor {

namespace {

bool Shown(HWND child) { return child && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE); }

RECT RectInParent(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// Runs `paint` with the context's origin at the child's top left and its drawing
// clipped to the child.
template <typename Paint>
void AtChild(HDC dc, HWND child, Paint paint) {
    RECT r = RectInParent(child);
    int saved = SaveDC(dc);
    POINT origin;
    OffsetViewportOrgEx(dc, r.left, r.top, &origin);
    IntersectClipRect(dc, 0, 0, r.right - r.left, r.bottom - r.top);
    paint(RECT{0, 0, r.right - r.left, r.bottom - r.top});
    RestoreDC(dc, saved);
}

// A text window as its lines from the first visible one, inside its border.
void TextImage(HDC dc, HWND text, HFONT font, const RECT &area) {
    RECT inner = area;
    FillRect(dc, &inner, GetSysColorBrush(COLOR_WINDOW));
    if (GetWindowLongW(text, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
        DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    } else if (GetWindowLongW(text, GWL_STYLE) & WS_BORDER) {
        FrameRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&inner, -1, -1);
    }
    HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    LRESULT count = SendMessageW(text, EM_GETLINECOUNT, 0, 0);
    int tabStop = metrics.tmAveCharWidth * 4;
    wchar_t line[1024];
    for (LRESULT i = SendMessageW(text, EM_GETFIRSTVISIBLELINE, 0, 0), y = inner.top + 1;
         i < count && y < inner.bottom; ++i, y += lineHeight) {
        *reinterpret_cast<WORD *>(line) = 1023;
        LRESULT n = SendMessageW(text, EM_GETLINE, i, reinterpret_cast<LPARAM>(line));
        while (n > 0 && (line[n - 1] == L'\r' || line[n - 1] == L'\n')) --n;  // RichEdit's line end
        if (n > 0) TabbedTextOutW(dc, inner.left + 2, static_cast<int>(y), line, static_cast<int>(n), 1, &tabStop, inner.left + 2);
    }
    RestoreDC(dc, saved);
    SelectObject(dc, oldFont);
}

}  // namespace

void PaintImage(BasicEditor &editor, HDC dc) {
    RECT client;
    GetClientRect(editor.window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    for (int id : {kToolbarId, kTabbarId, kStatusId}) {
        HWND bar = editor.Child(id);
        if (Shown(bar))
            AtChild(dc, bar, [&](const RECT &) { SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT); });
    }
    HWND pane = editor.splitShown ? editor.PaneWindow(editor.VisiblePane()) : nullptr;
    for (HWND text : {pane, editor.editWindow})
        if (Shown(text)) AtChild(dc, text, [&](const RECT &area) { TextImage(dc, text, editor.font, area); });
}

// WM_PRINT: the frame as the system draws it, then the client image at its place.
void PrintImage(BasicEditor &editor, HDC dc, LPARAM flags) {
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(editor.window)) return;
    if (flags & PRF_NONCLIENT) DefWindowProcW(editor.window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT);
    if (!(flags & PRF_CLIENT)) return;
    POINT origin = {0, 0};
    if (flags & PRF_NONCLIENT) {
        RECT frame;
        GetWindowRect(editor.window, &frame);
        ClientToScreen(editor.window, &origin);
        origin.x -= frame.left;
        origin.y -= frame.top;
    }
    int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    PaintImage(editor, dc);
    RestoreDC(dc, saved);
}

}  // namespace qv::editor
