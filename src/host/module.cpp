// The library's module instance.
#include "host/module.h"

namespace qv {

namespace {
HINSTANCE moduleInstance = nullptr;
}

HINSTANCE ModuleInstance() {
    return moduleInstance ? moduleInstance : GetModuleHandleW(nullptr);
}

void SetModuleInstance(HINSTANCE instance) { moduleInstance = instance; }

}  // namespace qv
