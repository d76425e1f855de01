// The tab bar's geometry: trapezoid tabs that overlap their neighbours, measured once
// with the bold tab font, and the hit test along their slanted edges.
#pragma once

#include <windows.h>

namespace qv::editor {

// The debug panes in their fixed tab order.
enum class Pane { Immediate = 0, Watch = 1, Stack = 2, Loaded = 3 };
constexpr int kPaneCount = 4;
extern const wchar_t *const kPaneLabels[kPaneCount];

constexpr int kTabTop = 4;

struct TabMetrics {
    int height = 0;               // (text height + 6), rounded down to an even number
    int widths[kPaneCount] = {};  // label width + 6 + height
};

// Measures the labels with the given font.
TabMetrics MeasureTabs(HDC dc, HFONT boldFont);

// Tab k's left edge among the first `shown` tabs: half the tab height, then each tab
// before it less the overlap of half the height plus 2.
int TabLeft(const TabMetrics &metrics, int k);

// The four corners of tab k: (left, bottom), (left + h/2, 4), (right - h/2, 4),
// (right, bottom).
void TabPolygon(const TabMetrics &metrics, int k, int bottom, POINT corners[4]);

// The first of the `shown` tabs whose slanted edges enclose the point; -1 for none.
int TabAt(const TabMetrics &metrics, int shown, int bottom, POINT point);

}  // namespace qv::editor
