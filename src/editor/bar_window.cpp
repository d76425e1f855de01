// Shared parts of the bar classes; see bar_window.h.
#include "editor/bar_window.h"

namespace qv::editor {

// Gives bar windows a common class setup, font, background and message handling. A bar's window
// procedure passes its messages to CommonBarMessage with its own paint routine and handles the
// rest itself when the answer is false. Background erasing is reported as done without drawing, so
// the paint routine has to cover the whole client area, which FillBar does. The caller owns the
// font from CreateBarFont and must delete it.
bool RegisterBarClass(HINSTANCE instance, const wchar_t *name, WNDPROC procedure, int extraBytes) {
    WNDCLASSW type = {};
    type.style = CS_GLOBALCLASS | CS_PARENTDC;
    type.lpfnWndProc = procedure;
    type.cbWndExtra = extraBytes;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.lpszClassName = name;
    return RegisterClassW(&type) != 0;
}

HFONT CreateBarFont(bool bold) {
    return CreateFontW(-10, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                       VARIABLE_PITCH | FF_SWISS, L"MS Sans Serif");
}

void FillBar(HWND bar, HDC dc) {
    RECT client;
    GetClientRect(bar, &client);
    HBRUSH grey = CreateSolidBrush(kBarGrey);
    FillRect(dc, &client, grey);
    DeleteObject(grey);
}

bool CommonBarMessage(HWND bar, UINT message, WPARAM wParam, LPARAM lParam,
                      void (*paint)(HWND, HDC), LRESULT &result) {
    result = 0;
    switch (message) {
    case WM_PAINT: {
        if (wParam) {  // painting into a context the sender gives
            paint(bar, reinterpret_cast<HDC>(wParam));
            return true;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(bar, &ps);
        paint(bar, dc);
        EndPaint(bar, &ps);
        return true;
    }
    case WM_PRINTCLIENT: paint(bar, reinterpret_cast<HDC>(wParam)); return true;
    case WM_ERASEBKGND: result = 1; return true;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: {
        // The casts to short keep the sign of coordinates left of or above the bar, as a captured
        // mouse can give.
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        HWND parent = GetParent(bar);
        MapWindowPoints(bar, parent, &point, 1);
        result = SendMessageW(parent, message, wParam, MAKELPARAM(point.x, point.y));
        return true;
    }
    }
    return false;
}

}  // namespace qv::editor
