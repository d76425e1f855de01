// Message lookup for engine error numbers.
#include "core/error_codes_enum.h"

#include <windows.h>

#include "core/library_instance.h"

namespace qv {

bool LoadErrorMessage(int number, wchar_t *buffer, int capacity) {
    if (capacity <= 0) return false;
    buffer[0] = 0;
    if (number <= 0 || number > 0xFFFF) return false;
    return LoadStringW(LibraryInstance(), static_cast<UINT>(number), buffer, capacity) > 0;
}

}  // namespace qv
