// The toolbar window: its six slots of window data, painting (raised, lowered and
// embossed buttons), mouse tracking and the messages of its owner.
#include <windows.h>

#include <new>

#include "editor/bar_window.h"
#include "editor/toolbar/toolbar.h"
#include "editor/toolbar/toolbar_layout.h"
#include "editor/toolbar/toolbar_tips.h"
#include "host/engine_state.h"
#include "quorvel.h"
#include "quorvel/editor.h"

namespace qv::editor {

namespace {

// The window data slots, each 32 bits.
enum Slot { Visible = 0, Enabled = 1, Raised = 2, RowStarts = 3, Description = 4, Width = 5 };
constexpr int kSlots = 6;
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 15;

constexpr COLORREF kGrey = RGB(128, 128, 128);

UINT notifyMessage = 0;

// The button held down while the mouse is captured, and whether the pointer is over it.
struct Press {
    HWND toolbar = nullptr;
    int index = -1;
    bool over = false;
} press;

LONG SlotOf(HWND toolbar, Slot slot) { return GetWindowLongW(toolbar, slot * 4); }
void SetSlot(HWND toolbar, Slot slot, LONG value) { SetWindowLongW(toolbar, slot * 4, value); }

const ToolbarDescription *DescriptionOf(HWND toolbar) {
    return reinterpret_cast<const ToolbarDescription *>(
        static_cast<LONG_PTR>(SlotOf(toolbar, Description)));
}

ToolbarMetrics MetricsOf(HWND toolbar) {
    ToolbarMetrics metrics;
    metrics.etched = (GetWindowLongW(toolbar, GWL_STYLE) & kToolbarEtched) != 0;
    metrics.newerSystem = NewerSystem();
    return metrics;
}

ToolbarLayout LayoutOf(HWND toolbar) {
    const ToolbarDescription *description = DescriptionOf(toolbar);
    return LayOutToolbar(description ? description->commands : nullptr,
                         static_cast<DWORD>(SlotOf(toolbar, Visible)), SlotOf(toolbar, Width),
                         MetricsOf(toolbar));
}

// Answers whether the row starts changed.
bool Relayout(HWND toolbar) {
    ToolbarLayout layout = LayoutOf(toolbar);
    bool changed = static_cast<DWORD>(SlotOf(toolbar, RowStarts)) != layout.rowStarts;
    SetSlot(toolbar, RowStarts, static_cast<LONG>(layout.rowStarts));
    const ToolbarDescription *description = DescriptionOf(toolbar);
    UpdateToolbarTips(toolbar, description ? description->commands : nullptr, layout);
    return changed;
}

int IndexOf(HWND toolbar, WPARAM command) {
    const ToolbarDescription *description = DescriptionOf(toolbar);
    if (!description || !description->commands) return -1;
    for (int i = 0; i < kToolbarMaxButtons && description->commands[i]; ++i)
        if (description->commands[i] == static_cast<short>(command)) return i;
    return -1;
}

// The bitmap cell of a button: separators take no cell.
int CellOf(const short *commands, int index) {
    int cell = 0;
    for (int i = 0; i < index; ++i)
        if (commands[i] != kToolbarSeparator) ++cell;
    return cell;
}

bool Bit(HWND toolbar, Slot slot, int index) {
    return index >= 0 && (static_cast<DWORD>(SlotOf(toolbar, slot)) >> index & 1u);
}

void SetBit(HWND toolbar, Slot slot, int index, bool on) {
    DWORD bits = static_cast<DWORD>(SlotOf(toolbar, slot));
    bits = on ? bits | 1u << index : bits & ~(1u << index);
    SetSlot(toolbar, slot, static_cast<LONG>(bits));
}

void Line(HDC dc, COLORREF colour, int x1, int y1, int x2, int y2) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A classic three-dimensional frame: light from the top left when raised. The old shell
// draws a black rectangle round the button with the same shading inside it.
void Frame(HDC dc, const RECT &r, bool raised) {
    int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    if (!NewerSystem()) {
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        ++l, ++t, --rr, --b;
    }
    if (raised) {
        Line(dc, RGB(255, 255, 255), l, b, l, t);
        Line(dc, RGB(255, 255, 255), l, t, rr, t);
        Line(dc, kBarGrey, l + 1, b - 1, l + 1, t + 1);
        Line(dc, kBarGrey, l + 1, t + 1, rr - 1, t + 1);
        Line(dc, RGB(0, 0, 0), l, b, rr, b);
        Line(dc, RGB(0, 0, 0), rr, b, rr, t - 1);
        Line(dc, kGrey, l + 1, b - 1, rr - 1, b - 1);
        Line(dc, kGrey, rr - 1, b - 1, rr - 1, t);
    } else {
        Line(dc, RGB(0, 0, 0), l, b, l, t);
        Line(dc, RGB(0, 0, 0), l, t, rr, t);
        Line(dc, kGrey, l + 1, b - 1, l + 1, t + 1);
        Line(dc, kGrey, l + 1, t + 1, rr - 1, t + 1);
        Line(dc, RGB(255, 255, 255), l, b, rr, b);
        Line(dc, RGB(255, 255, 255), rr, b, rr, t - 1);
    }
}

// The disabled look: dark pixels leave a white shadow below and to the right, then
// every channel is pulled into 128..192.
void Emboss(BYTE *pixels, int stride) {
    auto at = [&](int x, int y) { return pixels + y * stride + x * 3; };
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) {
            BYTE *p = at(x, y);
            if (p[0] && p[1] && p[2]) continue;
            if (y + 1 >= kCellHeight || x + 1 >= kCellWidth) continue;
            BYTE *q = at(x + 1, y + 1);
            if (q[0] == 192 && q[1] == 192 && q[2] == 192) q[0] = q[1] = q[2] = 255;
        }
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth * 3; ++x) {
            BYTE &c = pixels[y * stride + x];
            c = c < 128 ? 128 : c > 192 ? 192 : c;
        }
}

void DrawCell(HDC dc, HBITMAP bitmap, int cell, int x, int y, bool enabled) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    if (enabled) {
        BitBlt(dc, x, y, kCellWidth, kCellHeight, source, cell * kCellWidth, 0, SRCCOPY);
    } else {
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kCellWidth, -kCellHeight, 1, 24, BI_RGB};
        void *bits = nullptr;
        HBITMAP copy = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (copy) {
            HDC work = CreateCompatibleDC(dc);
            HGDIOBJ oldWork = SelectObject(work, copy);
            BitBlt(work, 0, 0, kCellWidth, kCellHeight, source, cell * kCellWidth, 0, SRCCOPY);
            GdiFlush();
            Emboss(static_cast<BYTE *>(bits), (kCellWidth * 3 + 3) & ~3);
            BitBlt(dc, x, y, kCellWidth, kCellHeight, work, 0, 0, SRCCOPY);
            SelectObject(work, oldWork);
            DeleteDC(work);
            DeleteObject(copy);
        }
    }
    SelectObject(source, oldSource);
    DeleteDC(source);
}

void Paint(HWND toolbar, HDC dc) {
    RECT client;
    GetClientRect(toolbar, &client);
    FillBar(toolbar, dc);
    if (GetWindowLongW(toolbar, GWL_STYLE) & kToolbarEtched) {
        Line(dc, kGrey, 0, 0, client.right, 0);
        Line(dc, RGB(255, 255, 255), 0, 1, client.right, 1);
    }
    const ToolbarDescription *description = DescriptionOf(toolbar);
    if (!description || !description->commands) return;
    ToolbarLayout layout = LayoutOf(toolbar);
    for (int i = 0; i < layout.count; ++i) {
        const RECT &r = layout.buttons[i];
        if (r.right == r.left) continue;
        bool raised = Bit(toolbar, Raised, i);
        bool held = !raised;
        Frame(dc, r, raised);
        if (description->bitmap)
            DrawCell(dc, description->bitmap, CellOf(description->commands, i),
                     r.left + 3 + (held ? 1 : 0), r.top + 3 + (held ? 1 : 0),
                     Bit(toolbar, Enabled, i));
    }
}

void RepaintButton(HWND toolbar, int index) {
    ToolbarLayout layout = LayoutOf(toolbar);
    if (index >= 0 && index < layout.count) InvalidateRect(toolbar, &layout.buttons[index], FALSE);
}

void Notify(HWND toolbar, WPARAM command, LPARAM code) {
    SendMessageW(GetParent(toolbar), ToolbarNotifyMessage(), command, code);
}

int ButtonAt(HWND toolbar, POINT point) {
    ToolbarLayout layout = LayoutOf(toolbar);
    for (int i = 0; i < layout.count; ++i)
        if (PtInRect(&layout.buttons[i], point)) return i;
    return -1;
}

short CommandAt(HWND toolbar, int index) { return DescriptionOf(toolbar)->commands[index]; }

void LeftDown(HWND toolbar, POINT point) {
    int index = ButtonAt(toolbar, point);
    if (index < 0 || !Bit(toolbar, Enabled, index) || !Bit(toolbar, Visible, index)) return;
    if (GetWindowLongW(toolbar, GWL_STYLE) & kToolbarClickOnPress) {
        if (Bit(toolbar, Raised, index)) Notify(toolbar, CommandAt(toolbar, index), -1);
        return;
    }
    press = {toolbar, index, true};
    SetCapture(toolbar);
    SetBit(toolbar, Raised, index, false);
    RepaintButton(toolbar, index);
    Notify(toolbar, CommandAt(toolbar, index), 1);
}

void MouseMove(HWND toolbar, POINT point) {
    if (press.toolbar != toolbar) return;
    bool over = ButtonAt(toolbar, point) == press.index;
    if (over == press.over) return;
    press.over = over;
    SetBit(toolbar, Raised, press.index, !over);
    RepaintButton(toolbar, press.index);
}

void LeftUp(HWND toolbar, POINT point) {
    if (press.toolbar != toolbar) return;
    Press done = press;
    press = {};
    ReleaseCapture();
    SetBit(toolbar, Raised, done.index, true);
    RepaintButton(toolbar, done.index);
    Notify(toolbar, static_cast<WPARAM>(-1), 0);
    if (ButtonAt(toolbar, point) == done.index) Notify(toolbar, CommandAt(toolbar, done.index), -1);
}

LRESULT StateMessage(HWND toolbar, UINT message, WPARAM wParam, LPARAM lParam) {
    int index = IndexOf(toolbar, wParam);
    switch (message) {
    case TBM_ISENABLED: return Bit(toolbar, Enabled, index);
    case TBM_ISRAISED: return Bit(toolbar, Raised, index);
    case TBM_ISSHOWN: return Bit(toolbar, Visible, index);
    case TBM_ENABLE:
    case TBM_RAISE:
        if (index < 0) return 0;
        SetBit(toolbar, message == TBM_ENABLE ? Enabled : Raised, index, lParam != 0);
        RepaintButton(toolbar, index);
        return 1;
    case TBM_SHOW:
        if (index < 0) return 0;
        SetBit(toolbar, Visible, index, lParam != 0);
        Relayout(toolbar);
        InvalidateRect(toolbar, nullptr, FALSE);
        return 1;
    }
    return 0;
}

LRESULT Dispatch(HWND toolbar, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (CommonBarMessage(toolbar, message, wParam, lParam, Paint, result)) return result;
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_CREATE:
        SetSlot(toolbar, Width, kToolbarMaxWidth);
        CreateToolbarTips(toolbar);
        return 0;
    case WM_DESTROY: DestroyToolbarTips(toolbar); return 0;
    case WM_NOTIFY:  // the tips ask for their texts
        return SendMessageW(GetParent(toolbar), WM_NOTIFY, wParam, lParam);
    case WM_LBUTTONDOWN: LeftDown(toolbar, point); return 0;
    case WM_MOUSEMOVE: MouseMove(toolbar, point); return 0;
    case WM_LBUTTONUP: LeftUp(toolbar, point); return 0;
    case WM_CAPTURECHANGED:
        if (press.toolbar == toolbar && reinterpret_cast<HWND>(lParam) != toolbar) {
            SetBit(toolbar, Raised, press.index, true);
            RepaintButton(toolbar, press.index);
            press = {};
            Notify(toolbar, static_cast<WPARAM>(-1), 0);
        }
        return 0;
    case WM_COMMAND: Notify(toolbar, LOWORD(wParam), -1); return 0;
    case WM_INITMENU: case WM_INITMENUPOPUP: case WM_MENUSELECT:
        return SendMessageW(GetParent(toolbar), message, wParam, lParam);
    case TBM_GETDESCRIPTION: return SlotOf(toolbar, Description);
    case TBM_SETDESCRIPTION:
        SetSlot(toolbar, Description, static_cast<LONG>(lParam));
        SetSlot(toolbar, Visible, -1);
        SetSlot(toolbar, Enabled, -1);
        SetSlot(toolbar, Raised, -1);
        SetSlot(toolbar, RowStarts, 0);
        SetSlot(toolbar, Width, kToolbarMaxWidth);
        Relayout(toolbar);
        InvalidateRect(toolbar, nullptr, FALSE);
        return 0;
    case TBM_NEEDEDWIDTH: return ToolbarNeededWidth(LayoutOf(toolbar));
    case TBM_NEEDEDHEIGHT: return ToolbarNeededHeight(LayoutOf(toolbar));
    case TBM_SETWIDTH:
        SetSlot(toolbar, Width, ClampToolbarWidth(static_cast<int>(lParam)));
        if (Relayout(toolbar)) InvalidateRect(toolbar, nullptr, FALSE);
        return 0;
    case TBM_ISENABLED: case TBM_ISRAISED: case TBM_ISSHOWN:
    case TBM_ENABLE: case TBM_RAISE: case TBM_SHOW:
        return StateMessage(toolbar, message, wParam, lParam);
    }
    return DefWindowProcW(toolbar, message, wParam, lParam);
}

}  // namespace

UINT ToolbarNotifyMessage() {
    if (!notifyMessage) notifyMessage = RegisterWindowMessageW(QV_TOOLBAR_CLASS);
    return notifyMessage;
}

bool RegisterToolbarClass(HINSTANCE instance) {
    ToolbarNotifyMessage();
    return RegisterBarClass(instance, QV_TOOLBAR_CLASS, ToolbarWndProc, kSlots * 4);
}

void UnregisterToolbarClass(HINSTANCE instance) { UnregisterClassW(QV_TOOLBAR_CLASS, instance); }

}  // namespace qv::editor

extern "C" LRESULT WINAPI ToolbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return qv::editor::Dispatch(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}
