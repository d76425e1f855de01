// The mock-up's geometry without a window: dialog units to pixels and back, the
// selection's frame and handles, and what a point hits.
#pragma once

#include <windows.h>

#include <vector>

#include "dialog_editor/editor_state.h"

namespace qv::dialog_editor {

// Units to pixels with the editor window's dialog base units. A unit is an eighth of the
// base width and a twelfth of the base height (the template form (x, 2y) mapped, then
// halved across and divided by three down); pixels go back through the pixel size of
// 500 units, rounded.
class UnitScale {
public:
    UnitScale(int baseX, int baseY);
    int PixelsX(int units) const;
    int PixelsY(int units) const;
    int UnitsX(int pixels) const { return Back(pixels, pixelsOf500X); }
    int UnitsY(int pixels) const { return Back(pixels, pixelsOf500Y); }
    RECT Pixels(const UnitRect &rect) const;

private:
    static int Back(int pixels, int scale);
    int baseX, baseY;
    int pixelsOf500X, pixelsOf500Y;
};

// The width of the selection frame and the side of a handle, in pixels.
constexpr int kHandleSize = 5;
// The travel in pixels past which a press becomes a move.
constexpr int kMoveThreshold = 2;

// The handles of a selected element's pixel rectangle: each with the edges a drag on it
// takes along. The dialog has only those of its right and bottom edges.
struct Handle {
    RECT rect;
    unsigned edges;
};
std::vector<Handle> HandlesOf(const RECT &element, bool isDialog);

// The frame drawn just outside an element: four bands kHandleSize wide.
std::vector<RECT> FrameOf(const RECT &element);

// What a press at `point` starts, all in one pixel space: the handle's edges when it
// lies on one of the selected element's handles, kEdgeMove inside the selection or an
// item (the item in `hit`: the last one in item order that holds the point, or the
// selection), 0 with `hit` = kDialog inside the dialog otherwise.
struct HitResult {
    int element = EditorState::kDialog;
    unsigned edges = 0;
    bool onElement = false;  // the point lies on the dialog or one of its items
};
HitResult HitTest(POINT point, const RECT &dialog, const std::vector<RECT> &items, int selected);

// The cursor a hit shows: the system's size cursors by edge, or null for no resize.
LPCWSTR SizeCursorOf(unsigned edges);

}  // namespace qv::dialog_editor
