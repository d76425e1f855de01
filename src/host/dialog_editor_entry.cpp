// The installed UserDialog editor entry.
#include "host/dialog_editor_entry.h"

namespace qv {

namespace {
DialogEditorEntry installed = nullptr;
}  // namespace

void InstallDialogEditor(DialogEditorEntry entry) { installed = entry; }

DialogEditorEntry InstalledDialogEditor() { return installed; }

}  // namespace qv
