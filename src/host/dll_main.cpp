// Entry point of QV_VUZ32.dll: process attach and detach.
#include <windows.h>

#include "host/module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        qv::SetModuleInstance(instance);
        DisableThreadLibraryCalls(instance);
        return TRUE;
    case DLL_PROCESS_DETACH:
        return TRUE;
    default:
        return TRUE;
    }
}
