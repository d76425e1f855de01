// Entry point of QV_VUZ32.dll: process attach and detach. It stands above every layer,
// so it attaches the engine first, then registers the editor's window classes and
// gives the editor its way to the UserDialog editor.
#include <windows.h>

#include "dialog_editor/dialog_editor.h"
#include "editor/basic_editor.h"
#include "host/dialog_editor_entry.h"
#include "host/engine_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        if (!qv::ProcessAttach(instance)) return FALSE;
        qv::InstallDialogEditor(qv::dialog_editor::RunDialogEditor);
        return qv::editor::RegisterEditorClasses(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        qv::editor::UnregisterEditorClasses(instance);
        qv::ProcessDetach();
        return TRUE;
    default:
        return TRUE;
    }
}
