// The engine's dialog units: horizontally one eighth, vertically one twelfth of the
// dialog font's average character width and height. Input boxes and user dialogs are laid
// out in them.
#pragma once

#include <windows.h>

namespace qv {

// A rectangle in engine dialog units mapped to pixels for the dialog window: (x, 2y, w,
// 2h) through the platform's dialog-unit mapping, left and right halved, top and bottom
// divided by 3.
RECT EngineUnitsToPixels(HWND dialog, int x, int y, int width, int height);

}  // namespace qv
