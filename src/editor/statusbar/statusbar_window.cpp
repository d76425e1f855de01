// The status bar: a private copy of its text in the window data, drawn opaque in a
// sunken field with the class's own font.
#include <windows.h>

#include <string>

#include "editor/bar_window.h"
#include "editor/statusbar/statusbar.h"
#include "quorvel.h"
#include "quorvel/editor.h"

namespace qv::editor {

namespace {


HFONT statusFont = nullptr;

std::wstring *TextOf(HWND bar) {
    return reinterpret_cast<std::wstring *>(GetWindowLongPtrW(bar, 0));
}

void Paint(HWND bar, HDC dc) {
    FillBar(bar, dc);
    RECT text;
    GetClientRect(bar, &text);
    InflateRect(&text, -4, -3);
    HGDIOBJ oldFont = SelectObject(dc, statusFont);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, kBarGrey);
    const std::wstring *value = TextOf(bar);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    int y = text.top + (text.bottom - text.top - metrics.tmHeight) / 2;
    ExtTextOutW(dc, text.left + 2, y, ETO_CLIPPED | ETO_OPAQUE, &text,
                value ? value->c_str() : L"", value ? static_cast<UINT>(value->size()) : 0, nullptr);
    SelectObject(dc, oldFont);
    HPEN grey2 = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, grey2);
    MoveToEx(dc, text.left - 1, text.bottom, nullptr);
    LineTo(dc, text.left - 1, text.top - 1);
    LineTo(dc, text.right, text.top - 1);
    SelectObject(dc, white);
    LineTo(dc, text.right, text.bottom);
    LineTo(dc, text.left - 1, text.bottom);
    SelectObject(dc, oldPen);
    DeleteObject(grey2);
    DeleteObject(white);
}

LRESULT CopyText(HWND bar, WPARAM size, LPARAM buffer) {
    const std::wstring *value = TextOf(bar);
    if (!value || !buffer || size == 0) return 0;
    size_t n = value->size() < size - 1 ? value->size() : size - 1;
    value->copy(reinterpret_cast<wchar_t *>(buffer), n);
    reinterpret_cast<wchar_t *>(buffer)[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT Dispatch(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (CommonBarMessage(bar, message, wParam, lParam, Paint, result)) return result;
    switch (message) {
    case WM_NCCREATE: {
        auto *text = new std::wstring;
        SetWindowLongPtrW(bar, 0, reinterpret_cast<LONG_PTR>(text));
        return DefWindowProcW(bar, message, wParam, lParam);
    }
    case WM_NCDESTROY:
        delete TextOf(bar);
        SetWindowLongPtrW(bar, 0, 0);
        return 0;
    case WM_SETTEXT: {
        std::wstring *text = TextOf(bar);
        if (!text) return FALSE;
        *text = lParam ? reinterpret_cast<const wchar_t *>(lParam) : L"";
        RECT r;
        GetClientRect(bar, &r);
        InflateRect(&r, -4, -3);
        InvalidateRect(bar, &r, FALSE);
        return TRUE;
    }
    case WM_GETTEXT: return CopyText(bar, wParam, lParam);
    case WM_GETTEXTLENGTH: return TextOf(bar) ? static_cast<LRESULT>(TextOf(bar)->size()) : 0;
    case SBM_NEEDEDHEIGHT: return StatusbarHeight();
    }
    return DefWindowProcW(bar, message, wParam, lParam);
}

}  // namespace

int StatusbarHeight() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, statusFont);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmHeight + 2 * metrics.tmExternalLeading + 6;
}

bool RegisterStatusbarClass(HINSTANCE instance) {
    statusFont = CreateBarFont(false);
    return RegisterBarClass(instance, QV_STATUSBAR_CLASS, StatusbarWndProc, sizeof(LONG_PTR));
}

void UnregisterStatusbarClass(HINSTANCE instance) {
    UnregisterClassW(QV_STATUSBAR_CLASS, instance);
    if (statusFont) DeleteObject(statusFont);
    statusFont = nullptr;
}

}  // namespace qv::editor

extern "C" LRESULT WINAPI StatusbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return qv::editor::Dispatch(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}
