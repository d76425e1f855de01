// OA_ARG argument lists: filled from the end of the array towards its start, so the
// caller adds arguments in natural order and Invoke receives them reversed.
#include "quorvel.h"

namespace {

// The next free slot, or null (and the overflow flag) when the list is full.
VARIANT *NextSlot(OA_ARG *list) {
    if (!list) return nullptr;
    // free is both the number of empty slots and the index just past the next one to fill. With
    // count 3 the first argument goes to args[2], the second to args[1] and the third to args[0];
    // a fourth finds free at 0 and sets overflow, which stays set until the list is started again.
    if (list->free <= 0 || !list->args) {
        list->overflow = 1;
        return nullptr;
    }
    return &list->args[--list->free];
}

VARIANT *StoreByRef(OA_ARG *list, VARTYPE type, void *target) {
    VARIANT *slot = NextSlot(list);
    if (!slot) return nullptr;
    // VT_I4 (3) with VT_BYREF (0x4000) gives 0x4003. The slot holds only the address, so the
    // caller's variable must outlive the invocation, and VariantClear leaves it alone.
    V_VT(slot) = static_cast<VARTYPE>(type | VT_BYREF);
    V_BYREF(slot) = target;
    return slot;
}

// Takes ownership of text in every case: it is stored in the slot or, when the list is full, freed
// here. A null text is stored as an empty string and also answers null, so overflow, not the
// result, tells whether there was room.
BSTR StoreString(OA_ARG *list, BSTR text) {
    VARIANT *slot = NextSlot(list);
    if (!slot) {
        SysFreeString(text);
        return nullptr;
    }
    V_VT(slot) = VT_BSTR;
    V_BSTR(slot) = text;
    return text;
}

}  // namespace

extern "C" {

// Overwrites the fields without looking at them, so the structure may be uninitialised, but a list
// still in use must go through OA_ArgRelease first or its array leaks. A null result with count 0
// is normal and leaves overflow at 0.
VARIANT *WINAPI OA_ArgStart(long count, OA_ARG *list) {
    if (!list) return nullptr;
    if (count < 0) count = 0;
    list->overflow = 0;
    list->count = count;
    list->free = count;
    list->args = nullptr;
    if (count == 0) return nullptr;
    list->args = static_cast<VARIANT *>(CoTaskMemAlloc(count * sizeof(VARIANT)));
    if (!list->args) {
        // A list that cannot hold its arguments reports itself as too small.
        list->overflow = 1;
        // With both counts at 0, later adds fail in NextSlot and OA_ArgRelease has nothing to
        // walk.
        list->count = list->free = 0;
        return nullptr;
    }
    // CoTaskMemAlloc does not clear its memory. Marking each slot VT_EMPTY lets OA_ArgRelease
    // clear the whole array even when only some slots were filled.
    for (long i = 0; i < count; ++i) VariantInit(&list->args[i]);
    return list->args;
}

VARIANT *WINAPI OA_ArgAddBOOL(OA_ARG *list, long value) {
    VARIANT *slot = NextSlot(list);
    if (!slot) return nullptr;
    V_VT(slot) = VT_BOOL;
    // The value is narrowed to 16 bits and not normalised: pass -1 for true, since 1 would be
    // stored as 1.
    V_BOOL(slot) = static_cast<VARIANT_BOOL>(value);
    return slot;
}

VARIANT *WINAPI OA_ArgAddI2(OA_ARG *list, short value) {
    VARIANT *slot = NextSlot(list);
    if (!slot) return nullptr;
    V_VT(slot) = VT_I2;
    V_I2(slot) = value;
    return slot;
}

VARIANT *WINAPI OA_ArgAddI4(OA_ARG *list, long value) {
    VARIANT *slot = NextSlot(list);
    if (!slot) return nullptr;
    V_VT(slot) = VT_I4;
    V_I4(slot) = value;
    return slot;
}

VARIANT *WINAPI OA_ArgAddR4(OA_ARG *list, float value) {
    VARIANT *slot = NextSlot(list);
    if (!slot) return nullptr;
    V_VT(slot) = VT_R4;
    V_R4(slot) = value;
    return slot;
}

VARIANT *WINAPI OA_ArgAddR8(OA_ARG *list, unsigned long low, unsigned long high) {
    VARIANT *slot = NextSlot(list);
    if (!slot) return nullptr;
    // Joins the two halves of the double's bit pattern: 1.0 arrives as high 0x3FF00000 and low 0.
    // The bytes are then copied, because a numeric conversion of the integer would change the
    // value.
    ULONGLONG bits = (static_cast<ULONGLONG>(high) << 32) | low;
    V_VT(slot) = VT_R8;
    CopyMemory(&V_R8(slot), &bits, sizeof bits);
    return slot;
}

BSTR WINAPI OA_ArgAddStringA(OA_ARG *list, const char *text) {
    if (!list) return nullptr;
    return StoreString(list, OA_OLESTRFromStringA(text));
}

BSTR WINAPI OA_ArgAddStringW(OA_ARG *list, const OLECHAR *text) {
    if (!list) return nullptr;
    // An empty text becomes a null BSTR, which automation treats as an empty string.
    return StoreString(list, text && *text ? SysAllocString(text) : nullptr);
}

BSTR WINAPI OA_ArgAddBSTRA(OA_ARG *list, BSTRA text) {
    if (!list) return nullptr;
    return StoreString(list, OA_OLESTRFromBSTRA(text));
}

BSTR WINAPI OA_ArgAddBSTRW(OA_ARG *list, BSTR text) {
    if (!list) return nullptr;
    // Stores a duplicate, so that clearing the list does not free the caller's string.
    return StoreString(list, OA_SysDupString(text));
}

VARIANT *WINAPI OA_ArgAddDisp(OA_ARG *list, IDispatch *object) {
    VARIANT *slot = NextSlot(list);
    if (!slot) return nullptr;
    // The list holds its own reference, which VariantClear gives back in OA_ArgRelease. It is
    // taken only after a slot was found, so a full list leaves the object's count unchanged.
    if (object) object->AddRef();
    V_VT(slot) = VT_DISPATCH;
    V_DISPATCH(slot) = object;
    return slot;
}

VARIANT *WINAPI OA_ArgAddUnk(OA_ARG *list, IUnknown *object) {
    VARIANT *slot = NextSlot(list);
    if (!slot) return nullptr;
    if (object) object->AddRef();
    V_VT(slot) = VT_UNKNOWN;
    V_UNKNOWN(slot) = object;
    return slot;
}

VARIANT *WINAPI OA_ArgAddVariant(OA_ARG *list, VARIANT *value) {
    VARIANT *slot = NextSlot(list);
    if (!slot || !value) return slot;
    // VariantCopyInd follows references: a VT_BYREF | VT_I4 pointing to 7 is stored as a plain
    // VT_I4 of 7. If the copy fails, the slot stays used but empty, so the later arguments keep
    // their positions.
    if (FAILED(VariantCopyInd(slot, value))) VariantInit(slot);
    return slot;
}

VARIANT *WINAPI OA_ArgAddI2Ref(OA_ARG *list, short *value) { return StoreByRef(list, VT_I2, value); }
VARIANT *WINAPI OA_ArgAddI4Ref(OA_ARG *list, long *value) { return StoreByRef(list, VT_I4, value); }
VARIANT *WINAPI OA_ArgAddR4Ref(OA_ARG *list, float *value) { return StoreByRef(list, VT_R4, value); }
VARIANT *WINAPI OA_ArgAddR8Ref(OA_ARG *list, double *value) { return StoreByRef(list, VT_R8, value); }
VARIANT *WINAPI OA_ArgAddBSTRRef(OA_ARG *list, BSTR *value) {
    return StoreByRef(list, VT_BSTR, value);
}
VARIANT *WINAPI OA_ArgAddDispRef(OA_ARG *list, IDispatch **value) {
    return StoreByRef(list, VT_DISPATCH, value);
}
VARIANT *WINAPI OA_ArgAddUnkRef(OA_ARG *list, IUnknown **value) {
    return StoreByRef(list, VT_UNKNOWN, value);
}

void WINAPI OA_ArgRelease(OA_ARG *list) {
    if (!list) return;
    if (list->args) {
        // Walks count slots, not just the filled ones; the unfilled ones are VT_EMPTY and clear
        // without effect.
        for (long i = 0; i < list->count; ++i) VariantClear(&list->args[i]);
        CoTaskMemFree(list->args);
    }
    // Resetting the fields makes a second release harmless and later adds fail; overflow keeps its
    // value.
    list->args = nullptr;
    list->count = 0;
    list->free = 0;
}

}  // extern "C"
