// Arrays as the platform's safe arrays: the rules of creation, ReDim, Erase, bounds,
// element lookup and assignment on a slot holding a SAFEARRAY pointer.
#include "values/array_store.h"

#include <string.h>

#include "core/call_out.h"

namespace qv {

namespace {

// Element sizes of the automation element types, by Variant type; the order is that of
// the Variant type numbers. Types without arrays of their own have size 0.
struct LayoutRow {
    VARTYPE varType;
    ULONG size;
};

// These sizes feed the limit check in CheckBounds; SafeArrayCreate works out the real element size
// itself.
constexpr LayoutRow kLayouts[] = {
    {VT_I2, 2},      {VT_I4, 4},    {VT_R4, 4},       {VT_R8, 8},
    {VT_CY, 8},      {VT_DATE, 8},  {VT_BSTR, 4},     {VT_DISPATCH, 4},
    {VT_ERROR, 4},   {VT_BOOL, 2},  {VT_VARIANT, 16}, {VT_UNKNOWN, 4},
    {VT_UI1, 1},
};

// Each dimension's element count, summed up as a 64-bit product that stops growing past
// the limit, so no later 32-bit multiplication can wrap.
unsigned long long ByteCount(int count, const DimensionRange *bounds, ULONG elementSize) {
    unsigned long long total = elementSize;
    for (int i = 0; i < count; ++i) {
        // The difference is taken in 64 bits because a range from -2147483648 to 2147483647 has
        // 4294967296 cells, which would become 0 in 32 bits.
        long long cells = static_cast<long long>(bounds[i].upper) - bounds[i].lower + 1;
        if (cells <= 0) return 0;
        total *= static_cast<unsigned long long>(cells);
        // One above the limit stands for any larger total, which is all CheckBounds needs to know.
        // Below the limit the result is exact: 10 by 5 Variants give 16 * 10 * 5 = 800.
        if (total > kMaxArrayBytes) return kMaxArrayBytes + 1;
    }
    return total;
}

// The platform keeps the dimensions last first: rgsabound[0] is the last dimension.
SAFEARRAYBOUND StoredBound(const DimensionRange &bounds) {
    long long cells = static_cast<long long>(bounds.upper) - bounds.lower + 1;
    // A range such as 0 to -1 gives 0 cells. Anything lower is held at 0, since a negative number
    // would turn into a huge unsigned count.
    return {static_cast<ULONG>(cells < 0 ? 0 : cells), bounds.lower};
}

SAFEARRAY *CreateAutomation(VARTYPE varType, int count, const DimensionRange *bounds) {
    SAFEARRAYBOUND platform[kMaxArrayDimensions];
    for (int i = 0; i < count; ++i) platform[i] = StoredBound(bounds[i]);
    return SafeArrayCreate(varType, static_cast<UINT>(count), platform);  // reverses them
}

// Raw arrays have a bare descriptor with the storage size; their fresh storage is
// zeroed here because a fixed-length string's empty state is all zero characters.
SAFEARRAY *CreateRaw(ULONG size, int count, const DimensionRange *bounds) {
    SAFEARRAY *array = nullptr;
    if (FAILED(SafeArrayAllocDescriptor(static_cast<UINT>(count), &array))) return nullptr;
    // SafeArrayAllocData computes the storage from the element size and the bounds, so both must
    // be set before it is called.
    array->cbElements = size;
    // SafeArrayCreate is not involved here, so the reversal is done by hand: of two dimensions,
    // the first goes to rgsabound[1].
    for (int i = 0; i < count; ++i) array->rgsabound[count - 1 - i] = StoredBound(bounds[i]);
    if (FAILED(SafeArrayAllocData(array))) {
        SafeArrayDestroyDescriptor(array);
        return nullptr;
    }
    if (array->pvData) memset(array->pvData, 0, ElementCount(array) * size);
    return array;
}

ULONG ElementSize(SAFEARRAY *array) { return array->cbElements; }

// Preserving ReDim: same number of dimensions, all but the last unchanged, and the last
// keeping its lower bound; only its upper bound moves.
ErrorCode CheckPreserved(SAFEARRAY *array, int count, const DimensionRange *bounds) {
    DimensionRange current[kMaxArrayDimensions];
    // ArrayShape returns the bounds in declaration order, so index i means the same dimension on
    // both sides.
    if (ArrayShape(array, current) != count) return ErrorCode::ArrayLowerBoundLargerThan;
    // Stops before the last dimension. An array of 0 to 3 by 1 to 5 may become 0 to 3 by 1 to 9,
    // but not 0 to 4 by 1 to 5.
    for (int i = 0; i + 1 < count; ++i) {
        if (current[i].lower != bounds[i].lower || current[i].upper != bounds[i].upper)
            return ErrorCode::ArrayLowerBoundLargerThan;
    }
    // A moved lower bound in the last dimension has an error code of its own, unlike the other
    // mismatches.
    if (current[count - 1].lower != bounds[count - 1].lower) return ErrorCode::ArrayIndexOutRange;
    return ErrorCode::None;
}

// By-reference Variant elements (a ParamArray's) become the values they refer to, so a
// copy never points into another procedure's variables.
ErrorCode ResolveReferences(SAFEARRAY *array) {
    if (ElementVarType(array) != VT_VARIANT) return ErrorCode::None;
    VARIANT *cells = nullptr;
    if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void **>(&cells))))
        return ErrorCode::AllocateLargeArray;
    ErrorCode result = ErrorCode::None;
    ULONG count = ElementCount(array);
    for (ULONG i = 0; i < count && result == ErrorCode::None; ++i) {
        if (!(V_VT(&cells[i]) & VT_BYREF)) continue;
        VARIANT value;
        InitVariant(&value);
        if (FAILED(VariantCopyInd(&value, &cells[i]))) result = ErrorCode::AllocateLargeArray;
        else cells[i] = value;  // a by-reference Variant owns nothing to release
    }
    SafeArrayUnaccessData(array);
    return result;
}

}  // namespace

ElementLayout AutomationLayout(VARTYPE varType) {
    for (const LayoutRow &row : kLayouts) {
        if (row.varType == varType) return {varType, row.size};
    }
    // Size 0 marks a type that cannot be an array element; CreateArray answers it with a type
    // mismatch.
    return {varType, 0};
}

ErrorCode CheckBounds(int count, const DimensionRange *bounds, ULONG elementSize, BoundsRule rule) {
    if (count > kMaxArrayDimensions) return ErrorCode::TooManyDimensionsMoreThan;
    if (count < 1) return ErrorCode::ArrayHasDifferentNumberIndexes;
    bool declared = rule == BoundsRule::Declared;
    for (int i = 0; i < count; ++i) {
        if (bounds[i].upper >= bounds[i].lower) continue;
        // An empty range is accepted only for a single dimension whose upper bound is exactly one
        // below the lower. 0 to -1 passes, while 5 to 3 does not.
        bool empty = rule == BoundsRule::EmptyAllowed && count == 1 &&
                     static_cast<long long>(bounds[i].upper) + 1 == bounds[i].lower;
        if (empty) return ErrorCode::None;
        // The same fault has two codes, one for declared arrays and one for those made or resized
        // at run time.
        return declared ? ErrorCode::LowerBoundLargerThanUpper : ErrorCode::ArrayLowerBoundLargerThan;
    }
    if (ByteCount(count, bounds, elementSize) > kMaxArrayBytes)
        return declared ? ErrorCode::ArrayHasTooManyElements : ErrorCode::AllocateLargeArray;
    return ErrorCode::None;
}

ErrorCode CreateArray(ElementLayout layout, int count, const DimensionRange *bounds, BoundsRule rule,
                      SAFEARRAY **out) {
    *out = nullptr;
    if (layout.size == 0) return ErrorCode::TypeMismatch;
    ErrorCode check = CheckBounds(count, bounds, layout.size, rule);
    // A layout of VT_EMPTY selects a raw array, whose element size comes from the layout alone.
    if (check != ErrorCode::None) return check;
    *out = layout.varType == VT_EMPTY ? CreateRaw(layout.size, count, bounds)
                                      : CreateAutomation(layout.varType, count, bounds);
    return *out ? ErrorCode::None : ErrorCode::AllocateLargeArray;
}

ErrorCode CheckPreservingRedim(SAFEARRAY *array, int count, const DimensionRange *bounds) {
    if (count != DimensionCount(array)) return ErrorCode::ArrayLowerBoundLargerThan;
    // The limit is checked with the element size of the existing array, so no layout is needed
    // here.
    ErrorCode check = CheckBounds(count, bounds, ElementSize(array), BoundsRule::ReDim);
    if (check == ErrorCode::None) check = CheckPreserved(array, count, bounds);
    return check;
}

ErrorCode RedimArray(SAFEARRAY **slot, ElementLayout layout, int count, const DimensionRange *bounds,
                     bool preserve) {
    // With an empty slot there is nothing to preserve, so the request becomes an ordinary
    // creation.
    if (!preserve || !*slot) {
        // The old array goes first, so both never need memory at once. A locked array fails here
        // and stays; if the creation fails after this, the slot is left null.
        ErrorCode erased = EraseArray(slot, false);
        if (erased != ErrorCode::None) return erased;
        SAFEARRAY *array = nullptr;
        ErrorCode made = CreateArray(layout, count, bounds, BoundsRule::ReDim, &array);
        if (made == ErrorCode::None) *slot = array;
        return made;
    }
    SAFEARRAY *array = *slot;
    ErrorCode check = CheckPreservingRedim(array, count, bounds);
    if (check != ErrorCode::None) return check;
    SAFEARRAYBOUND last = StoredBound(bounds[count - 1]);
    // Only the last dimension can change this way. It varies slowest in memory, so the elements
    // keep their places: growing 4 by 5 to 4 by 9 leaves the first 20 where they are and adds 16
    // behind them.
    if (FAILED(SafeArrayRedim(array, &last))) return ErrorCode::AllocateLargeArray;
    return ErrorCode::None;
}

// A dynamic array is destroyed and its slot becomes null, while a fixed one keeps its descriptor
// and gets fresh storage. The choice follows the parameter, not the FADF_FIXEDSIZE flag.
ErrorCode EraseArray(SAFEARRAY **slot, bool fixed) {
    SAFEARRAY *array = *slot;
    if (!array) return ErrorCode::None;
    if (!fixed) {
        if (FAILED(SafeArrayDestroy(array))) return ErrorCode::AllocateLargeArray;
        *slot = nullptr;
        return ErrorCode::None;
    }
    if (FAILED(SafeArrayDestroyData(array))) return ErrorCode::AllocateLargeArray;
    if (FAILED(SafeArrayAllocData(array))) {
        // The old data is already gone, so a descriptor without storage would be left behind. It
        // is dropped and the slot cleared.
        SafeArrayDestroyDescriptor(array);
        *slot = nullptr;
        return ErrorCode::AllocateLargeArray;
    }
    // VT_EMPTY means a raw array, which gets the same zeroing as in CreateRaw.
    if (ElementVarType(array) == VT_EMPTY && array->pvData)
        memset(array->pvData, 0, ElementCount(array) * ElementSize(array));
    return ErrorCode::None;
}

void MarkFixed(SAFEARRAY *array) {
    // ReplaceArray refuses to overwrite an array with this flag, and OwnArrayCopy removes it from
    // copies.
    if (array) array->fFeatures |= FADF_FIXEDSIZE;
}

bool IsFixedArray(const SAFEARRAY *array) { return array && (array->fFeatures & FADF_FIXEDSIZE); }

// When the old array is locked or fixed the new one goes instead and the slot keeps its
// array.
ErrorCode ReplaceArray(SAFEARRAY **slot, SAFEARRAY *array) {
    // Takes over array in every case: it ends up in the slot or is destroyed, so callers must not
    // use or free it afterwards. A null array simply leaves the slot empty.
    ErrorCode refused = IsFixedArray(*slot) ? ErrorCode::TypeMismatch : ErrorCode::None;
    if (refused == ErrorCode::None && *slot && FAILED(SafeArrayDestroy(*slot)))
        refused = ErrorCode::AllocateLargeArray;
    if (refused != ErrorCode::None) {
        if (array) SafeArrayDestroy(array);
        return refused;
    }
    *slot = array;
    return ErrorCode::None;
}

ErrorCode OwnArrayCopy(SAFEARRAY *copy) {
    if (!copy) return ErrorCode::None;
    // The flag may come along with a copy of a fixed array. Without clearing it, the copy could
    // not be replaced later by an assignment.
    copy->fFeatures &= static_cast<USHORT>(~FADF_FIXEDSIZE);
    // On an error the copy still belongs to the caller, and CopyArray destroys it.
    return ResolveReferences(copy);
}

void DestroyArray(SAFEARRAY **slot) {
    SAFEARRAY *array = *slot;
    if (!array) return;
    while (array->cLocks > 0) SafeArrayUnlock(array);  // the variable itself is going away
    // SafeArrayDestroy refuses a locked array, so it works only after the loop above has brought
    // the lock count to zero.
    SafeArrayDestroy(array);
    *slot = nullptr;
}

int DimensionCount(const SAFEARRAY *array) { return array ? array->cDims : 0; }

ErrorCode ArrayBound(SAFEARRAY *array, int dimension, bool upper, long *out) {
    *out = -1;
    // The dimension counts from 0 here and from 1 on the platform. A null array has no dimensions,
    // so any request on it ends here with *out at -1.
    if (dimension < 0 || dimension >= DimensionCount(array)) return ErrorCode::ArrayIndexOutRange;
    LONG bound = 0;
    UINT platformDimension = static_cast<UINT>(dimension + 1);
    HRESULT hr = upper ? SafeArrayGetUBound(array, platformDimension, &bound)
                       : SafeArrayGetLBound(array, platformDimension, &bound);
    if (FAILED(hr)) return ErrorCode::ArrayIndexOutRange;
    *out = bound;
    return ErrorCode::None;
}

int ArrayShape(SAFEARRAY *array, DimensionRange *bounds) {
    int count = DimensionCount(array);
    // Callers pass room for kMaxArrayDimensions entries, so an array with more is cut off there.
    if (count > kMaxArrayDimensions) count = kMaxArrayDimensions;
    for (int i = 0; i < count; ++i) {
        // Reads the stored bounds backwards to restore declaration order. A dimension with lower
        // bound 0 and no elements comes out as 0 to -1.
        const SAFEARRAYBOUND &stored = array->rgsabound[array->cDims - 1 - i];
        bounds[i] = {stored.lLbound,
                     static_cast<long>(static_cast<long long>(stored.lLbound) + stored.cElements - 1)};
    }
    return count;
}

ULONG ElementCount(SAFEARRAY *array) {
    if (!array) return 0;
    ULONG count = 1;
    // A single dimension without elements makes the whole count 0.
    for (USHORT i = 0; i < array->cDims; ++i) count *= array->rgsabound[i].cElements;
    return count;
}

ErrorCode ElementAddress(SAFEARRAY *array, int count, const long *indexes, void **out) {
    *out = nullptr;
    // Arrays from elsewhere may have more dimensions than the language can index.
    if (!array || count != DimensionCount(array) || count > kMaxArrayDimensions)
        return ErrorCode::ArrayHasDifferentNumberIndexes;
    LONG platform[kMaxArrayDimensions];
    for (int i = 0; i < count; ++i) platform[i] = indexes[i];
    // SafeArrayPtrOfIndex checks each index against its bounds but takes no lock. The address
    // holds only while the array is neither resized nor destroyed, which is what the lock in
    // PushElementRef ensures.
    if (FAILED(SafeArrayPtrOfIndex(array, platform, out))) {
        *out = nullptr;
        return ErrorCode::ArrayIndexOutRange;
    }
    return ErrorCode::None;
}

VARTYPE ElementVarType(SAFEARRAY *array) {
    VARTYPE varType = VT_EMPTY;
    if (!array || FAILED(SafeArrayGetVartype(array, &varType))) return VT_EMPTY;
    return varType;
}

ErrorCode CopyArray(SAFEARRAY *source, SAFEARRAY **out) {
    *out = nullptr;
    // An unallocated source is no error: the copy is null too, and AssignArray then empties its
    // target.
    if (!source) return ErrorCode::None;
    if (FAILED(SafeArrayCopy(source, out))) {
        *out = nullptr;
        return ErrorCode::AllocateLargeArray;
    }
    ErrorCode resolved = OwnArrayCopy(*out);
    if (resolved != ErrorCode::None) {
        SafeArrayDestroy(*out);
        *out = nullptr;
    }
    return resolved;
}

ErrorCode AssignArray(SAFEARRAY **target, SAFEARRAY *source) {
    // Assigning an array to itself changes nothing, so it succeeds even when the array is locked
    // or fixed.
    if (*target == source) return ErrorCode::None;
    SAFEARRAY *copy = nullptr;
    // The copy is finished before the target is touched, so a failure here leaves the target's old
    // contents.
    ErrorCode copied = CopyArray(source, &copy);
    if (copied != ErrorCode::None) return copied;
    return ReplaceArray(target, copy);
}

// Takes ownership of text and frees it whether or not the array could be made.
ErrorCode ByteArrayFromString(SAFEARRAY **slot, BSTR text) {
    UINT length = SysStringLen(text);
    // Each character gives two bytes: a length of 3 makes 0 to 5, and an empty string makes 0 to
    // -1, which needs EmptyAllowed.
    DimensionRange bounds = {0, static_cast<long>(2 * static_cast<long long>(length)) - 1};
    SAFEARRAY *array = nullptr;
    ErrorCode made = CreateArray(AutomationLayout(VT_UI1), 1, &bounds, BoundsRule::EmptyAllowed, &array);
    if (made == ErrorCode::None && length > 0) {
        void *data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
            memcpy(data, text, 2 * static_cast<size_t>(length));  // UTF-16 is low byte first
            SafeArrayUnaccessData(array);
        }
    }
    SysFreeString(text);
    if (made != ErrorCode::None) return made;
    return ReplaceArray(slot, array);
}

ErrorCode StringFromByteArray(SAFEARRAY *array, BSTR *out) {
    *out = nullptr;
    if (!array) return ErrorCode::None;  // a Byte array without elements reads as ""
    if (DimensionCount(array) != 1 || ElementVarType(array) != VT_UI1) return ErrorCode::TypeMismatch;
    // Two bytes make one character, and an odd last byte is dropped: 5 bytes give 2 characters.
    ULONG characters = ElementCount(array) / 2;
    if (characters == 0) return ErrorCode::None;
    void *data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return ErrorCode::TypeMismatch;
    *out = SysAllocStringLen(static_cast<const OLECHAR *>(data), characters);
    SafeArrayUnaccessData(array);
    return *out ? ErrorCode::None : ErrorCode::OutOfMemory;
}

ErrorCode VariantArrayOf(int count, const VARIANT *values, SAFEARRAY **out) {
    // A count of 0 gives an array of 0 to -1, which is allocated but has no elements, rather than
    // a null pointer.
    DimensionRange bounds = {0, count - 1};
    ErrorCode made = CreateArray(AutomationLayout(VT_VARIANT), 1, &bounds, BoundsRule::EmptyAllowed, out);
    if (made != ErrorCode::None || count == 0) return made;
    VARIANT *cells = nullptr;
    ErrorCode result = ErrorCode::AllocateLargeArray;
    if (SUCCEEDED(SafeArrayAccessData(*out, reinterpret_cast<void **>(&cells)))) {
        result = ErrorCode::None;
        for (int i = 0; i < count && result == ErrorCode::None; ++i) {
            const VARIANT &value = values[i];
            bool missing = V_VT(&value) == VT_ERROR && V_ERROR(&value) == DISP_E_PARAMNOTFOUND;
            // Omitted arguments arrive as the error DISP_E_PARAMNOTFOUND. Their cells are skipped
            // and stay Empty, as SafeArrayCreate left them.
            if (missing || V_VT(&value) == VT_EMPTY) continue;
            // Follows by-reference values, so the array owns its contents and does not point at
            // the caller's variables.
            if (FAILED(VariantCopyInd(&cells[i], const_cast<VARIANT *>(&value))))
                result = ErrorCode::OLEAutomationError;
        }
        SafeArrayUnaccessData(*out);
    }
    // Releases the cells filled so far and sets *out back to null, so a failed call leaves the
    // caller nothing to free.
    if (result != ErrorCode::None) DestroyArray(out);
    return result;
}

}  // namespace qv
