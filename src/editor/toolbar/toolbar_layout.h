// The toolbar's button layout: where each shown button of a command list goes for a
// given width, wrapping groups of buttons into rows. Kept apart from the window so the
// wrapping rules can be tested without one.
#pragma once

#include <windows.h>

namespace qv::editor {

// Button states are kept by list position, so only the first 32 entries count.
constexpr int kToolbarMaxButtons = 32;
constexpr short kToolbarSeparator = -1;
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;
constexpr int kToolbarMinWidth = 50;
constexpr int kToolbarMaxWidth = 28672;

struct ToolbarMetrics {
    bool etched = false;      // the etched-line style moves the first row down by one
    bool newerSystem = true;  // rows are 22 pixels apart, 21 on systems before version 4
};

// The result of one layout: each entry's rectangle (empty for separators and hidden
// buttons) and the row starts the wrapping chose.
struct ToolbarLayout {
    RECT buttons[kToolbarMaxButtons] = {};
    DWORD rowStarts = 0;
    int lastLeft = 0;  // left edge of the last placed button
    int lastTop = 0;   // top of the last row
    int count = 0;     // entries of the list considered (at most 32)
};

// Lays out the zero-terminated command list within `width` for the buttons whose bits
// are set in `visible`.
ToolbarLayout LayOutToolbar(const short *commands, DWORD visible, int width,
                            const ToolbarMetrics &metrics);

// The width and height the toolbar needs for a layout.
int ToolbarNeededWidth(const ToolbarLayout &layout);
int ToolbarNeededHeight(const ToolbarLayout &layout);

// Clamps a requested layout width to the range the toolbar accepts.
int ClampToolbarWidth(int width);

}  // namespace qv::editor
