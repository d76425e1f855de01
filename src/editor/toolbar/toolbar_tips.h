// The toolbar's tool tips: the platform's tooltip control with one tool per shown
// button, kept in step with the layout. The tip's text is asked of the toolbar's parent
// (TTN_GETDISPINFOW with the command as the tool's id), which knows the commands' names.
#pragma once

#include <windows.h>

#include "editor/toolbar/toolbar_layout.h"

namespace qv::editor {

void CreateToolbarTips(HWND toolbar);
void DestroyToolbarTips(HWND toolbar);
// The tooltip control of a toolbar, or null.
HWND ToolbarTips(HWND toolbar);
// One tool per shown button of the layout, with the button's rectangle.
void UpdateToolbarTips(HWND toolbar, const short *commands, const ToolbarLayout &layout);

}  // namespace qv::editor
