// Array storage of locals, through the array layer.
#include "engine/frame_arrays.h"

#include "values/array_value.h"

namespace qv {

// Thin wrappers that translate the frame code's array requests into the array layer's types, both
// for arrays in activation storage and for Variant array temporaries.
size_t LocalArraySize() { return ArrayStorageSize(); }

Value *ConstructLocalArray(void *memory, TypeCode type, int count, const long *lower,
                           const long *upper, const UserTypeLayout *layout) {
    DimensionRange bounds[kMaxArrayDimensions];
    if (count > kMaxArrayDimensions) count = kMaxArrayDimensions;
    for (int i = 0; i < count; ++i) bounds[i] = DimensionRange{lower[i], upper[i]};
    // A count of 0 passes null bounds, which makes the array dynamic.
    return ConstructArrayStorage(memory, type, count, count ? bounds : nullptr, layout);
}

Value *PushVariantArray(SAFEARRAY *array) {
    return PushArray(array, WithDimensions(type_code::Variant, 1));
}

void ReplaceVariantArray(Value *holder, SAFEARRAY *array) {
    SAFEARRAY **slot = static_cast<ArrayValue *>(holder)->Slot();
    // The holder's old array is destroyed before the new one is taken over, so array must not be
    // the one it already holds.
    if (*slot) SafeArrayDestroy(*slot);
    *slot = array;
}

}  // namespace qv
