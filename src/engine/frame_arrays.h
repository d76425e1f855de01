// Array storage of locals, apart from the frame code: the array layer's bounds type and
// the compiler's share a name, so only this file sees the array layer.
#pragma once

#include <stddef.h>

#include <windows.h>
#include <oleauto.h>

#include "values/type_code.h"

namespace qv {

class Value;
struct UserTypeLayout;

size_t LocalArraySize();
// A local array in memory the activation owns: dynamic (count 0) or fixed with its
// declared bounds (lower[i] To upper[i], first dimension first).
Value *ConstructLocalArray(void *memory, TypeCode type, int count, const long *lower,
                           const long *upper, const UserTypeLayout *layout);

// A one-dimensional Variant array temporary (a ParamArray), taking over array; and
// putting another array into such a temporary.
Value *PushVariantArray(SAFEARRAY *array);
void ReplaceVariantArray(Value *holder, SAFEARRAY *array);

}  // namespace qv
