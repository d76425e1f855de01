// The UserDialog editor: a modal window that edits the Begin Dialog UserDialog ...
// End Dialog block around the caret of a macro editing area and writes it back.
#pragma once

#include <windows.h>

namespace qv::dialog_editor {

// The command an editor closed with.
enum EditorResult : int {
    kNotOpened = 0,   // its windows could not be made, or the block cannot be read
    kClosedSaved = 231,
    kClosedCancel = IDCANCEL,
};

// Opens the editor modally over `editingArea` (an EDIT or RICHEDIT control) on the
// block around its caret. The text is changed only through the area's selection and
// replace-selection, so the area's own change tracking sees it.
int RunDialogEditor(HWND editingArea);

}  // namespace qv::dialog_editor
