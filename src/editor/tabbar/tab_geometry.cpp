// Tab geometry; see tab_geometry.h.
#include "editor/tabbar/tab_geometry.h"

namespace qv::editor {

const wchar_t *const kPaneLabels[kPaneCount] = {L"Immediate", L"Watch", L"Stack", L"Loaded"};

TabMetrics MeasureTabs(HDC dc, HFONT boldFont) {
    TabMetrics metrics;
    HGDIOBJ old = SelectObject(dc, boldFont);
    TEXTMETRICW text = {};
    GetTextMetricsW(dc, &text);
    metrics.height = (text.tmHeight + 6) & ~1;
    for (int k = 0; k < kPaneCount; ++k) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, kPaneLabels[k], lstrlenW(kPaneLabels[k]), &size);
        metrics.widths[k] = size.cx + 6 + metrics.height;
    }
    SelectObject(dc, old);
    return metrics;
}

int TabLeft(const TabMetrics &metrics, int k) {
    int half = metrics.height / 2;
    int left = half;
    for (int j = 0; j < k; ++j) left += metrics.widths[j] - (half + 2);
    return left;
}

void TabPolygon(const TabMetrics &metrics, int k, int bottom, POINT corners[4]) {
    int half = metrics.height / 2;
    int left = TabLeft(metrics, k), right = left + metrics.widths[k];
    corners[0] = {left, bottom};
    corners[1] = {left + half, kTabTop};
    corners[2] = {right - half, kTabTop};
    corners[3] = {right, bottom};
}

int TabAt(const TabMetrics &metrics, int shown, int bottom, POINT point) {
    if (point.y < kTabTop || point.y > bottom || bottom <= kTabTop) return -1;
    int half = metrics.height / 2;
    // How far the slanted edges have come in at this height.
    int inset = (bottom - point.y) * half / (bottom - kTabTop);
    for (int k = 0; k < shown && k < kPaneCount; ++k) {
        int left = TabLeft(metrics, k), right = left + metrics.widths[k];
        if (point.x >= left + inset && point.x <= right - inset) return k;
    }
    return -1;
}

}  // namespace qv::editor
