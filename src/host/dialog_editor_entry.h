// Where the macro editor finds the UserDialog editor. The two editors sit side by side
// above the host and never include each other, so the library installs the dialog
// editor's entry here once, when it loads.
#pragma once

#include <windows.h>

namespace qv {

// Opens the UserDialog editor modally on a macro editing area; answers how it closed.
using DialogEditorEntry = int (*)(HWND editingArea);

void InstallDialogEditor(DialogEditorEntry entry);
// Null until installed: the command then reports that it is not available.
DialogEditorEntry InstalledDialogEditor();

}  // namespace qv
