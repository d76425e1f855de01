// The UserDialog editor's window (dialog 110): the command toolbar, the status bar, the
// tool bar, the mock-up of the dialog and the selection drawn over it. Its procedure
// stays thin: every edit is an EditorState call, after which the mock-up is rebuilt.
#pragma once

#include <windows.h>

#include <vector>

#include "dialog_editor/editor_state.h"
#include "dialog_editor/mockup_geometry.h"
#include "dialog_editor/mockup_windows.h"
#include "dialog_editor/text_area.h"

namespace qv::dialog_editor {

class PropertiesWindow;

class DialogEditorWindow final : public MockupHost {
public:
    DialogEditorWindow(HINSTANCE instance, HWND area);
    ~DialogEditorWindow();

    // Reads the block and runs the window; answers the closing command.
    int Run();

    // MockupHost
    void Mouse(UINT message, WPARAM keys, POINT inEditor) override;
    void Key(UINT key) override;
    void TakeFocus() override;
    void PaintGrid(HDC dc) override;
    void PaintSelection(HDC dc) override;
    HWND EditorWindow() const override { return window; }

    // Runs a command or tool; answers whether it was enabled.
    bool Command(int command);
    // Rebuilds the mock-up from the model and shows the selection and its state.
    void Sync();
    void ShowStatus(const std::wstring &text);
    // The status text of a command, from the string table.
    std::wstring CommandText(int command) const;
    // Shows the help text of a highlighted menu item (WM_MENUSELECT's arguments).
    void MenuSelect(UINT item, UINT flags, HMENU menu);

    EditorState state;
    HINSTANCE instance;
    HWND window = nullptr;

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Message(UINT message, WPARAM wParam, LPARAM lParam);
    bool Create();
    void Layout(bool place);
    void BuildMockup();
    void RefreshTools();
    void Redraw();

    RECT DialogPixels() const;                 // the dialog's client area in editor pixels
    RECT ElementPixels(int element) const;     // an element's rectangle in editor pixels
    RECT PixelsOf(int element, const UnitRect &rect) const;
    POINT UnitsAt(POINT inEditor) const;       // a point in units of the dialog's area
    HitResult Hit(POINT inEditor) const;
    void SetCursorFor(POINT inEditor);

    void Press(POINT point, bool right);
    void Drag(POINT point);
    void Release(POINT point);
    void DrawOutline();
    void EraseOutline();
    void SelectionChanged();
    void WriteBack();

    void OpenProperties();
    void GridSettings();
    void CopySelection();
    void PasteClipboard();
    bool Close(bool save);
    void ShowHelp(UINT command, ULONG_PTR data);

    TextArea area;
    HWND commands = nullptr, tools = nullptr, status = nullptr, select = nullptr;
    HWND dialogFrame = nullptr, dialogView = nullptr;
    std::vector<HWND> itemFrames;
    HFONT font = nullptr;
    UnitScale scale{8, 16};
    int result = 0;
    bool placed = false;

    // A press with the select tool or an add tool, until the button is released.
    struct PressState {
        bool active = false;
        bool adding = false;
        bool dragging = false;   // a move only starts after the mouse travelled
        int element = EditorState::kDialog;
        unsigned edges = 0;
        POINT from{};
        UnitRect start, now;
        bool outlined = false;
        RECT outline{};
    } press;
    DWORD lastPressTime = 0;
    int lastPressElement = -2;
    UINT doubleClickTime = 550;

    PropertiesWindow *properties = nullptr;
    HHOOK keyHook = nullptr;
    friend class PropertiesWindow;
};

}  // namespace qv::dialog_editor
