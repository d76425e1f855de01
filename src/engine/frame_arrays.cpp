// Array storage of locals. The array value classes are not in the engine yet, so a
// local array raises 10080 "Type mismatch." instead of being created.
#include "engine/frame_arrays.h"

#include "engine/runtime_error.h"

namespace qv {

size_t LocalArraySize() { return 16; }

Value *ConstructLocalArray(void *, TypeCode, int, const long *, const long *,
                           const UserTypeLayout *) {
    RaiseError(ErrorCode::TypeMismatch);
    return nullptr;
}

}  // namespace qv
