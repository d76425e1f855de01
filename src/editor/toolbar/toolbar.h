// The "_QuorvelToolbar" window class: a row of 16 by 15 pixel bitmap buttons that wraps
// into several rows, told by its owner which commands it shows.
#pragma once

#include <windows.h>

namespace qv::editor {

// What the owner gives the toolbar: a zero-terminated list of command numbers (-1 for a
// separator) and the bitmap holding one 16 by 15 cell per button, in list order.
struct ToolbarDescription {
    const short *commands;
    HBITMAP bitmap;
};

// The toolbar's messages, numbered from WM_USER.
enum ToolbarMessage : UINT {
    TBM_GETDESCRIPTION = WM_USER,
    TBM_ISENABLED = WM_USER + 1,
    TBM_ISRAISED = WM_USER + 2,
    TBM_ISSHOWN = WM_USER + 3,
    TBM_SETDESCRIPTION = WM_USER + 4,
    TBM_ENABLE = WM_USER + 5,
    TBM_RAISE = WM_USER + 6,
    TBM_SHOW = WM_USER + 7,
    TBM_NEEDEDWIDTH = WM_USER + 8,
    TBM_NEEDEDHEIGHT = WM_USER + 9,
    TBM_SETWIDTH = WM_USER + 10,
};

// With this style a press on a raised button reports the click at once (a tool palette).
constexpr DWORD kToolbarClickOnPress = 0x0002;
// The grey and white line along the top.
constexpr DWORD kToolbarEtched = 0x0001;

// The message the toolbar notifies its parent with: (command, 1) pressed, (-1, 0)
// released, (command, -1) clicked or chosen from a popup menu it owns.
UINT ToolbarNotifyMessage();

bool RegisterToolbarClass(HINSTANCE instance);
void UnregisterToolbarClass(HINSTANCE instance);

}  // namespace qv::editor
