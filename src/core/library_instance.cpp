// The DLL's instance handle.
#include "core/library_instance.h"

namespace qv {

namespace {
HINSTANCE libraryInstance = nullptr;
}

HINSTANCE LibraryInstance() {
    return libraryInstance ? libraryInstance : GetModuleHandleW(nullptr);
}

void SetLibraryInstance(HINSTANCE instance) { libraryInstance = instance; }

}  // namespace qv
