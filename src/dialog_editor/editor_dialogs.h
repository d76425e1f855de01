// The UserDialog editor's two dialogs: the modeless properties of the selected element
// (dialog 120, with a message loop of its own) and the modal grid settings (dialog 121).
#pragma once

#include <windows.h>

#include "dialog_editor/editor_state.h"

namespace qv::dialog_editor {

class DialogEditorWindow;

class PropertiesWindow {
public:
    explicit PropertiesWindow(DialogEditorWindow &editor) : editor(editor) {}
    PropertiesWindow(const PropertiesWindow &) = delete;
    PropertiesWindow &operator=(const PropertiesWindow &) = delete;

    // Shows the selected element's properties until the dialog is closed.
    void Run();
    // Shows the editor's selection again (after an edit or a new selection).
    void Follow();
    // Applies the values and ends the loop, as the editor closes.
    void Close();

    HWND dialog = nullptr;

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void Fill();
    void Apply();
    ElementProperties Read() const;
    void Show(int id, bool shown) const;

    DialogEditorWindow &editor;
    int element = EditorState::kDialog;
    bool done = false;
    bool applying = false;
};

// Shows the grid settings; true when OK stored new values in `grid` (steps not clamped).
bool EditGrid(HWND owner, HINSTANCE instance, Grid &grid);

}  // namespace qv::dialog_editor
