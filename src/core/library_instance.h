// The DLL's instance handle: where the library's resources live.
#pragma once

#include <windows.h>

namespace qv {

// The DLL's instance once it is attached; inside a program that links the engine
// directly (the unit tests) the program's own module, which carries the same resources.
HINSTANCE LibraryInstance();
void SetLibraryInstance(HINSTANCE instance);

}  // namespace qv
