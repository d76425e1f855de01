// Making value objects: temporaries pushed on the running context's ValueStack (their
// bytes come from its Arena in the same step), references made from an address and a
// TypeCode, and storage objects placed in memory a variable or constant owns.
// Every Push function answers the pushed object, or null when none could be made (out of
// memory, or an error raised for an impossible type).
#pragma once

#include <stddef.h>
#include <windows.h>
#include <oleauto.h>

#include "values/type_code.h"
#include "values/value.h"

namespace qv {

// The ValueStack and Arena of the current context, as value objects use them.
void *AllocateTemporary(size_t size);     // allocates and pushes (constructor runs after)
void FreeTemporary(void *memory, size_t size);
Value *StackTop(int k = 1);               // k = 1 is the top
void StackPop(int count = 1);             // Pop: each popped value is Discarded
int StackDepth();

// Temporaries of each type. PushString takes ownership of s; PushVariant copies *v,
// PushVariantTaking takes over its contents and leaves *v Empty; PushObject adds its
// own reference.
Value *PushBoolean(VARIANT_BOOL v);
Value *PushByte(BYTE v);
Value *PushInteger(short v);
Value *PushLong(long v);
Value *PushSingle(float v);
Value *PushDouble(double v);
Value *PushCurrency(CY v);
Value *PushDate(DATE v);
Value *PushString(BSTR s);
Value *PushVariant(const VARIANT *v);
Value *PushVariantTaking(VARIANT *v);
Value *PushObject(IDispatch *object, TypeCode type = type_code::Object);

// A temporary of the Variant's own type (an Integer Variant gives an IntegerValue ...,
// Empty, Null, Error and arrays a VariantValue), taking over the contents of *v.
Value *PushFromVariantTaking(VARIANT *v);

// A fresh default value of a type: 0, an empty string, Empty, Nothing; type 0 gives a
// Variant holding the missing-argument value (VT_ERROR, DISP_E_PARAMNOTFOUND).
Value *PushDefault(TypeCode type);

// A reference to storage owned elsewhere (by-reference parameters, array elements,
// elements of user-defined types). Variant and Object storage get a VariantValue holding
// a by-reference Variant; fixed-length strings and user-defined types their reference
// classes (layout null: looked up by code); the other scalars their own reference class.
Value *PushReference(void *address, TypeCode type, const UserTypeLayout *layout = nullptr);

// Storage objects inside memory owned by a variable or constant (kind Storage or
// Constant). Fixed-length strings and user-defined types keep their bytes right after
// the object, inside the same memory, zeroed. Arrays are made by the array layer.
size_t StorageObjectSize(TypeCode type, const UserTypeLayout *layout = nullptr);
Value *ConstructStorage(void *memory, TypeCode type, qv::StorageKind kind,
                        const UserTypeLayout *layout = nullptr);

// Store the contents of a Variant into target with target's typed store of the
// Variant's type (by-reference Variants are followed). Used by the operator plumbing
// and by every place that has a result in Variant form.
void StoreVariantInto(const VARIANT *v, Value *target);

}  // namespace qv
