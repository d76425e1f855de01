// Entry point of QV_VUZ32.dll: process attach and detach. It stands above every layer,
// so it attaches the engine first and then registers the editor's window classes.
#include <windows.h>

#include "editor/basic_editor.h"
#include "host/engine_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        if (!qv::ProcessAttach(instance)) return FALSE;
        return qv::editor::RegisterEditorClasses(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        qv::editor::UnregisterEditorClasses(instance);
        qv::ProcessDetach();
        return TRUE;
    default:
        return TRUE;
    }
}
