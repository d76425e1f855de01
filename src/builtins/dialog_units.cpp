// The engine's dialog units mapped to pixels.
#include "builtins/dialog_units.h"

namespace qv {

RECT EngineUnitsToPixels(HWND dialog, int x, int y, int width, int height) {
    RECT r = {x, 2 * y, x + width, 2 * (y + height)};
    MapDialogRect(dialog, &r);
    r.left /= 2;
    r.right /= 2;
    r.top /= 3;
    r.bottom /= 3;
    return r;
}

}  // namespace qv
