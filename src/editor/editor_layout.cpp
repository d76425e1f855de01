// Editor layout; see editor_layout.h.
#include "editor/editor_layout.h"

namespace qv::editor {

namespace {

struct Band {
    int top, bottom;
};

Band Outer(const LayoutInput &in, LayoutResult &out) {
    Band band{0, in.height};
    if (in.toolbarHeight >= 0) {
        out.toolbar = in.newShell ? RECT{0, 0, in.width, in.toolbarHeight - 1}
                                  : RECT{-1, -1, in.width + 1, in.toolbarHeight};
        band.top = in.toolbarHeight - 1;
    } else if (!in.newShell && in.border) {
        band.top = 1;
    }
    if (in.statusHeight >= 0) {
        int top = in.height - in.statusHeight;
        out.status = in.newShell ? RECT{-2, top + 2, in.width + 2, in.height + 2}
                                 : RECT{0, top, in.width, in.height};
        band.bottom = in.newShell ? top + 2 : top;
    }
    return band;
}

int ClampPanes(int wanted, int remaining) {
    int most = remaining - kMinPaneHeight;
    if (wanted > most) wanted = most;
    return wanted < kMinPaneHeight ? kMinPaneHeight : wanted;
}

int PanesTop(const LayoutInput &in, const Band &band) {
    return band.top + in.tabHeight + 4;
}

}  // namespace

LayoutResult LayOutEditor(const LayoutInput &in) {
    LayoutResult out;
    Band band = Outer(in, out);
    if (!in.splitShown) {
        out.edit = RECT{0, band.top, in.width, band.bottom};
        return out;
    }
    int panesTop = PanesTop(in, band);
    out.tabbar = RECT{0, band.top, in.width, panesTop};
    int remaining = band.bottom - panesTop - kSplitterHeight;
    int wanted = in.splitHeight > 0 ? in.splitHeight : remaining / 3;
    int panes = ClampPanes(wanted, remaining);
    out.panes = RECT{0, panesTop, in.width, panesTop + panes};
    out.splitter = RECT{0, out.panes.bottom, in.width, out.panes.bottom + kSplitterHeight};
    out.edit = RECT{0, out.splitter.bottom, in.width, band.bottom};
    return out;
}

int SplitHeightAt(const LayoutInput &in, int y) {
    LayoutResult scratch;
    Band band = Outer(in, scratch);
    int panesTop = PanesTop(in, band);
    int remaining = band.bottom - panesTop - kSplitterHeight;
    return ClampPanes(y - panesTop, remaining);
}

}  // namespace qv::editor
