// The tab bar window: painting the trapezoid tabs from the last to the first with the
// visible pane's tab on top, and selecting a pane with a left click.
#include <windows.h>

#include "editor/bar_window.h"
#include "editor/tabbar/tabbar.h"
#include "host/engine_state.h"
#include "quorvel.h"
#include "quorvel/editor.h"

namespace qv::editor {

namespace {



TabMetrics metrics;
HFONT normalFont = nullptr, boldFont = nullptr;

TabOwner *OwnerOf(HWND bar) { return reinterpret_cast<TabOwner *>(GetWindowLongPtrW(bar, 0)); }

int BottomOf(HWND bar) {
    RECT client;
    GetClientRect(bar, &client);
    return client.bottom - 1;
}

void DrawTab(HDC dc, int k, int bottom, bool visible) {
    POINT corners[4];
    TabPolygon(metrics, k, bottom, corners);
    HBRUSH fill = CreateSolidBrush(visible ? RGB(255, 255, 255) : kBarGrey);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, corners, 4);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(fill);
    RECT label = {corners[1].x, kTabTop + 1, corners[2].x, bottom};
    HGDIOBJ oldFont = SelectObject(dc, visible ? boldFont : normalFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, kPaneLabels[k], -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
}

void Paint(HWND bar, HDC dc) {
    RECT client;
    GetClientRect(bar, &client);
    FillBar(bar, dc);
    int bottom = BottomOf(bar);
    if (NewerSystem()) {
        HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(dc, white);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, client.right, 0);
        SelectObject(dc, old);
        DeleteObject(white);
    }
    TabOwner *owner = OwnerOf(bar);
    int shown = owner ? owner->ShownTabs() : 1;
    int visible = owner ? owner->VisibleTab() : 0;
    for (int k = shown - 1; k >= 0; --k)
        if (k != visible) DrawTab(dc, k, bottom, false);
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, black);
    MoveToEx(dc, 0, bottom, nullptr);
    LineTo(dc, client.right, bottom);
    SelectObject(dc, old);
    DeleteObject(black);
    if (visible >= 0 && visible < shown) DrawTab(dc, visible, bottom, true);
}

void Click(HWND bar, LPARAM lParam) {
    TabOwner *owner = OwnerOf(bar);
    if (!owner) return;
    owner->ClearStatus();
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    int k = TabAt(metrics, owner->ShownTabs(), BottomOf(bar), point);
    if (k >= 0) owner->SelectTab(k);
}

LRESULT Dispatch(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (CommonBarMessage(bar, message, wParam, lParam, Paint, result)) return result;
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(bar, 0, reinterpret_cast<LONG_PTR>(
                                      reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams));
        return DefWindowProcW(bar, message, wParam, lParam);
    case WM_LBUTTONDOWN: Click(bar, lParam); return 0;
    }
    return DefWindowProcW(bar, message, wParam, lParam);
}

}  // namespace

const TabMetrics &Tabs() { return metrics; }
HFONT TabFont(bool bold) { return bold ? boldFont : normalFont; }

bool RegisterTabbarClass(HINSTANCE instance) {
    normalFont = CreateBarFont(false);
    boldFont = CreateBarFont(true);
    HDC dc = GetDC(nullptr);
    metrics = MeasureTabs(dc, boldFont);
    ReleaseDC(nullptr, dc);
    return RegisterBarClass(instance, QV_TABBAR_CLASS, TabbarWndProc, sizeof(LONG_PTR));
}

void UnregisterTabbarClass(HINSTANCE instance) {
    UnregisterClassW(QV_TABBAR_CLASS, instance);
    if (normalFont) DeleteObject(normalFont);
    if (boldFont) DeleteObject(boldFont);
    normalFont = boldFont = nullptr;
}

}  // namespace qv::editor

extern "C" LRESULT WINAPI TabbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return qv::editor::Dispatch(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}
