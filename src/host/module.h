// The library's module instance: where its resources live.
#pragma once

#include <windows.h>

namespace qv {

// The DLL's instance once it is attached; inside a program that links the engine
// directly (the unit tests) the program's own module, which carries the same resources.
HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE instance);

}  // namespace qv
