// Where the editor's children go for a client size: toolbar on top, status bar at the
// bottom, and between them the tab bar and panes (while shown), the splitter band and
// the editing area. Pure arithmetic, so it is tested without windows.
#pragma once

#include <windows.h>

namespace qv::editor {

constexpr int kSplitterHeight = 4;
constexpr int kMinPaneHeight = 60;

struct LayoutInput {
    int width = 0, height = 0;
    bool newShell = true;
    bool border = false;      // the control has a border (old shell margin)
    int toolbarHeight = -1;   // what the toolbar needs; -1 when it is hidden
    int statusHeight = -1;    // what the status bar needs; -1 when it is hidden
    int tabHeight = 0;        // the tab metrics' height
    bool splitShown = false;
    int splitHeight = 0;      // 0: not chosen
};

struct LayoutResult {
    RECT toolbar = {}, status = {}, tabbar = {}, panes = {}, splitter = {}, edit = {};
};

LayoutResult LayOutEditor(const LayoutInput &input);

// The pane height a splitter released at client y gives, kept so that both the panes
// and the editing area keep 60 pixels.
int SplitHeightAt(const LayoutInput &input, int y);

}  // namespace qv::editor
