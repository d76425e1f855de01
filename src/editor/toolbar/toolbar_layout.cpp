// Toolbar wrapping: buttons are placed left to right; a button that would come closer
// than 7 pixels to the right edge moves its whole group to the next row.
#include "editor/toolbar/toolbar_layout.h"

namespace qv::editor {

namespace {

constexpr int kLeft = 5;
constexpr int kSeparatorGap = 7;
constexpr int kRightReserve = 30;  // a button plus the 7 pixels it must leave free
constexpr int kGroupRowGap = 3;

struct Walk {
    int x = kLeft, y = 0;
    bool rowStart = true;     // nothing placed in this row yet
    bool groupStart = true;   // nothing placed since the last separator
    int groupFirst = -1;      // first button of the group in this row
    bool groupStartsRow = false;
    bool justBroke = false;   // the last button began a row through a forced break
};

// One pass over the list; answers the index of a button newly marked as a row start
// (the pass must then be repeated), or -1 when every button found its place.
int Pass(const short *commands, DWORD visible, int width, const ToolbarMetrics &metrics,
         ToolbarLayout &layout, DWORD forced) {
    Walk walk;
    walk.y = metrics.etched ? 4 : 3;
    int rowStep = metrics.newerSystem ? 22 : 21;
    layout.lastLeft = 0;
    layout.lastTop = walk.y;
    for (int i = 0; i < layout.count; ++i) {
        layout.buttons[i] = RECT{0, 0, 0, 0};
        DWORD bit = 1u << i;
        if (commands[i] == kToolbarSeparator) {
            if (walk.justBroke) walk.x = width;
            else if (!walk.groupStart && !walk.rowStart) walk.x += kSeparatorGap;
            walk.groupStart = true;
            walk.groupFirst = -1;
            walk.justBroke = false;
            continue;
        }
        if (!(visible & bit)) continue;
        bool startsRow = false;
        if ((layout.rowStarts & bit) && !walk.rowStart) {
            walk.x = kLeft;
            walk.y += rowStep + (walk.groupStart ? kGroupRowGap : 0);
            walk.rowStart = true;
            startsRow = true;
        }
        if (walk.x + kRightReserve > width && !walk.rowStart) {
            int target = walk.groupFirst >= 0 && !walk.groupStartsRow ? walk.groupFirst : i;
            layout.rowStarts |= 1u << target;
            return target;
        }
        if (walk.groupStart) {
            walk.groupFirst = i;
            walk.groupStartsRow = walk.rowStart;
        }
        layout.buttons[i] = RECT{walk.x, walk.y, walk.x + kButtonWidth, walk.y + kButtonHeight};
        layout.lastLeft = walk.x;
        layout.lastTop = walk.y;
        walk.justBroke = startsRow && (forced & bit) != 0;
        walk.x += kButtonWidth;
        walk.rowStart = walk.groupStart = false;
    }
    return -1;
}

}  // namespace

ToolbarLayout LayOutToolbar(const short *commands, DWORD visible, int width,
                            const ToolbarMetrics &metrics) {
    ToolbarLayout layout;
    if (!commands) return layout;
    while (layout.count < kToolbarMaxButtons && commands[layout.count] != 0) ++layout.count;
    // Each repeat marks one more row start, so the walk ends after at most 32 passes.
    DWORD forced = 0;
    for (int marked; (marked = Pass(commands, visible, width, metrics, layout, forced)) >= 0;)
        forced |= 1u << marked;
    return layout;
}

int ToolbarNeededWidth(const ToolbarLayout &layout) { return layout.lastLeft + kButtonWidth + 5; }

int ToolbarNeededHeight(const ToolbarLayout &layout) { return layout.lastTop + kButtonHeight + 3; }

int ClampToolbarWidth(int width) {
    if (width < kToolbarMinWidth + 1) return kToolbarMinWidth;
    return width > kToolbarMaxWidth ? kToolbarMaxWidth : width;
}

}  // namespace qv::editor
