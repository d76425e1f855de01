// The mock-up's window classes: "_QV_MC_Grab" frames that hold the real controls (which
// never take the focus and let every mouse message through to the frame),
// "_QV_MC_DialogView", the dialog with its caption bar and grid, and "_QV_MC_Select",
// the transparent window over everything that draws the selection.
#pragma once

#include <windows.h>

#include "dialog_editor/source/dialog_model.h"

namespace qv::dialog_editor {

inline constexpr const wchar_t *kGrabClass = L"_QV_MC_Grab";
inline constexpr const wchar_t *kDialogViewClass = L"_QV_MC_DialogView";
inline constexpr const wchar_t *kSelectClass = L"_QV_MC_Select";

// What the mock-up's windows hand to the editor: every mouse message, with its point
// in the editor's client coordinates, the mock-up's keys, the focus the real controls refuse, and painting.
class MockupHost {
public:
    virtual void Mouse(UINT message, WPARAM keys, POINT inEditor) = 0;
    virtual void Key(UINT key) = 0;
    // Where a real control sends the focus it is given.
    virtual void TakeFocus() = 0;
    virtual void PaintGrid(HDC dc) = 0;
    virtual void PaintSelection(HDC dc) = 0;
    virtual HWND EditorWindow() const = 0;

protected:
    ~MockupHost() = default;
};

// The classes are registered while at least one editor is open.
bool AcquireMockupClasses(HINSTANCE instance);
void ReleaseMockupClasses(HINSTANCE instance);

// A frame at `frame` (pixels in `parent`) holding the real control of the item's kind.
HWND CreateItemMockup(HWND parent, const ItemModel &item, RECT frame, HFONT font, MockupHost *host);

// Whether a kind's control is drawn with a client edge, which its frame adds around
// the item's rectangle.
bool HasClientEdge(ItemKind kind);

// The window style of the dialog view: a caption bar and system menu look.
inline constexpr DWORD kDialogViewStyle = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
inline constexpr DWORD kDialogViewExStyle = WS_EX_DLGMODALFRAME;

}  // namespace qv::dialog_editor
