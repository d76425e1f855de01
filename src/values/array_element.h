// References to array elements. An element reference is the value class of its element
// type (IntegerRef, StringRef, a VariantValue holding a by-reference Variant ...) built
// inside a small holder that locks the array for as long as the reference lives, so an
// element passed by reference cannot vanish under a ReDim or Erase of its array.
#pragma once

#include <new>

#include "values/value.h"

namespace qv {

struct UserTypeLayout;

// Room for the largest reference class an element can need.
constexpr size_t kElementRefBytes = 32;

// Builds the reference class for an element of type element at address inside memory
// (kElementRefBytes, 8-aligned); answers the reference, or null for a type without one.
Value *ConstructElementRef(void *memory, void *address, TypeCode element, const UserTypeLayout *layout);

// Pushes a locked reference to the element at address of array; null (and the array
// left unlocked) when nothing could be pushed.
Value *PushElementRef(SAFEARRAY *array, void *address, TypeCode element, const UserTypeLayout *layout);

}  // namespace qv
