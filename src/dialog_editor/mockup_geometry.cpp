// The mock-up's units, handles and hit test.
#include "dialog_editor/mockup_geometry.h"

namespace qv::dialog_editor {

UnitScale::UnitScale(int baseX, int baseY)
    : baseX(baseX > 0 ? baseX : 1), baseY(baseY > 0 ? baseY : 1) {
    pixelsOf500X = PixelsX(500);
    pixelsOf500Y = PixelsY(500);
    if (pixelsOf500X <= 0) pixelsOf500X = 1;
    if (pixelsOf500Y <= 0) pixelsOf500Y = 1;
}

int UnitScale::PixelsX(int units) const { return MulDiv(units, baseX, 4) / 2; }
int UnitScale::PixelsY(int units) const { return MulDiv(units * 2, baseY, 8) / 3; }

int UnitScale::Back(int pixels, int scale) { return (pixels * 500 + 250) / scale; }

RECT UnitScale::Pixels(const UnitRect &rect) const {
    int left = PixelsX(rect.x), top = PixelsY(rect.y);
    return {left, top, left + PixelsX(rect.width), top + PixelsY(rect.height)};
}

std::vector<RECT> FrameOf(const RECT &e) {
    const int s = kHandleSize;
    return {{e.left - s, e.top - s, e.right + s, e.top},
            {e.left - s, e.bottom, e.right + s, e.bottom + s},
            {e.left - s, e.top, e.left, e.bottom},
            {e.right, e.top, e.right + s, e.bottom}};
}

// Corners first, so a corner wins over the edge bands it touches; the edge bands are the
// frame's sides between the corners.
std::vector<Handle> HandlesOf(const RECT &e, bool isDialog) {
    const int s = kHandleSize;
    std::vector<Handle> handles = {
        {{e.right, e.bottom, e.right + s, e.bottom + s}, kEdgeRight | kEdgeBottom},
        {{e.right, e.top, e.right + s, e.bottom}, kEdgeRight},
        {{e.left, e.bottom, e.right, e.bottom + s}, kEdgeBottom},
    };
    if (isDialog) return handles;
    handles.push_back({{e.left - s, e.top - s, e.left, e.top}, kEdgeLeft | kEdgeTop});
    handles.push_back({{e.right, e.top - s, e.right + s, e.top}, kEdgeRight | kEdgeTop});
    handles.push_back({{e.left - s, e.bottom, e.left, e.bottom + s}, kEdgeLeft | kEdgeBottom});
    handles.push_back({{e.left - s, e.top, e.left, e.bottom}, kEdgeLeft});
    handles.push_back({{e.left, e.top - s, e.right, e.top}, kEdgeTop});
    return handles;
}

HitResult HitTest(POINT point, const RECT &dialog, const std::vector<RECT> &items, int selected) {
    bool selectedItem = selected >= 0 && selected < static_cast<int>(items.size());
    const RECT &chosen = selectedItem ? items[selected] : dialog;
    for (const Handle &handle : HandlesOf(chosen, !selectedItem))
        if (PtInRect(&handle.rect, point)) return {selectedItem ? selected : EditorState::kDialog, handle.edges, true};
    if (selectedItem && PtInRect(&chosen, point)) return {selected, kEdgeMove, true};
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i)
        if (PtInRect(&items[i], point)) return {i, kEdgeMove, true};
    if (PtInRect(&dialog, point)) return {EditorState::kDialog, 0, true};
    return {};
}

LPCWSTR SizeCursorOf(unsigned edges) {
    switch (edges) {
    case kEdgeLeft:
    case kEdgeRight:
        return IDC_SIZEWE;
    case kEdgeTop:
    case kEdgeBottom:
        return IDC_SIZENS;
    case kEdgeLeft | kEdgeTop:
    case kEdgeRight | kEdgeBottom:
        return IDC_SIZENWSE;
    case kEdgeRight | kEdgeTop:
    case kEdgeLeft | kEdgeBottom:
        return IDC_SIZENESW;
    default:
        return nullptr;
    }
}

}  // namespace qv::dialog_editor
