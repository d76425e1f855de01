// The installed InteractiveHost and the engine's module.
#include "builtins/interactive_host.h"

namespace qv {

namespace {
InteractiveHost *installed = nullptr;
}

void InstallInteractiveHost(InteractiveHost *host) { installed = host; }
InteractiveHost *Interactive() { return installed; }

HINSTANCE EngineModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&EngineModule), &module);
    return module ? module : GetModuleHandleW(nullptr);
}

}  // namespace qv
