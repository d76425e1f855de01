// Entry point of QV_VUZ32.dll: process attach and detach.
#include <windows.h>

#include "host/engine_state.h"

// Passes process attach and detach on to the engine state; when ProcessAttach fails, the FALSE
// answer makes loading the library fail.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        return qv::ProcessAttach(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        qv::ProcessDetach();
        return TRUE;
    default:
        return TRUE;
    }
}
