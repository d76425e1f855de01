// Places a window (a dialog the editor shows) in the middle of the screen, keeping its
// size and Z order.
#pragma once

#include <windows.h>

namespace qv::editor {

inline void CentreOnScreen(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace qv::editor
