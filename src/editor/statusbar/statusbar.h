// The "_QuorvelStatusbar" window class: one sunken text field along the bottom.
#pragma once

#include <windows.h>

namespace qv::editor {

// WM_USER answers the height the bar needs.
constexpr UINT SBM_NEEDEDHEIGHT = WM_USER;

bool RegisterStatusbarClass(HINSTANCE instance);
void UnregisterStatusbarClass(HINSTANCE instance);

// The height the bar needs with its font: font height, twice its external leading, 6.
int StatusbarHeight();

}  // namespace qv::editor
