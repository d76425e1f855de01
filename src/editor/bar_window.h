// What the editor's three bar classes share: their class registration (global, parent
// DC), their font, painting through one routine for WM_PAINT and WM_PRINTCLIENT, and
// handing right-button messages to the owner in its coordinates.
#pragma once

#include <windows.h>

namespace qv::editor {

constexpr COLORREF kBarGrey = RGB(192, 192, 192);

bool RegisterBarClass(HINSTANCE instance, const wchar_t *name, WNDPROC procedure, int extraBytes);

// "MS Sans Serif" of height -10, normal or bold.
HFONT CreateBarFont(bool bold);

// Fills the client area light grey.
void FillBar(HWND bar, HDC dc);

// Answers true when the message was a paint or right-button message, handled with `paint`.
bool CommonBarMessage(HWND bar, UINT message, WPARAM wParam, LPARAM lParam,
                      void (*paint)(HWND, HDC), LRESULT &result);

}  // namespace qv::editor
