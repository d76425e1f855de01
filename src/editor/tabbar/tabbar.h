// The "_QuorvelTabbar" window class: the strip of tabs above the debug panes. It asks its
// owner which tabs to show and tells it which one was clicked.
#pragma once

#include <windows.h>

#include "editor/tabbar/tab_geometry.h"

namespace qv::editor {

// What the tab bar needs from the editor that owns it; passed as the creation parameter.
class TabOwner {
public:
    virtual int ShownTabs() const = 0;    // how many tabs of the fixed order are shown
    virtual int VisibleTab() const = 0;   // the pane shown below the tabs
    virtual void SelectTab(int pane) = 0; // make that pane visible and focused
    virtual void ClearStatus() = 0;

protected:
    ~TabOwner() = default;
};

bool RegisterTabbarClass(HINSTANCE instance);
void UnregisterTabbarClass(HINSTANCE instance);

// The tab metrics of this process (measured when the class is registered) and the two
// tab fonts, normal and bold.
const TabMetrics &Tabs();
HFONT TabFont(bool bold);

}  // namespace qv::editor
