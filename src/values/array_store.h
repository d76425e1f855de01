// Arrays as the platform's safe arrays: creation, re-dimensioning, element lookup,
// Erase, bounds, whole-array assignment and the Byte array / String conversions.
//
// An array variable's storage is one SAFEARRAY pointer, null while a dynamic array has
// no elements; a Variant holds the same pointer with VT_ARRAY added to the element type.
// Every operation here works on such a slot, so variables, Variants and array elements
// of user-defined types share one implementation. Elements of automation types
// (numbers, String, Variant, Object, Unknown) live in arrays made by SafeArrayCreate, so
// the platform releases them; fixed-length strings and user-defined types are "raw"
// arrays of their storage size, made from a bare descriptor, whose bytes the platform
// copies and frees as plain data.
//
// These functions answer ErrorCode::None or the error to raise, and never raise
// themselves: the value objects (array_value.h) raise what they are answered, so the
// rules can be tested without a running macro.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "core/error_codes_enum.h"

namespace qv {

constexpr int kMaxArrayDimensions = 6;

// The language's index arithmetic never goes past 32-bit byte offsets; anything larger
// cannot be allocated in this process and must not reach the platform, whose element
// counts and sizes are unchecked 32-bit products.
constexpr unsigned long long kMaxArrayBytes = 0x7FFFFFFFull;

// One dimension as the language writes it: lower To upper, both inclusive.
struct DimensionRange {
    long lower;
    long upper;
};

// How the elements of an array are held. varType is the element's Variant type for
// arrays the platform manages; raw arrays (fixed-length strings, user-defined types)
// have VT_EMPTY and their storage size.
struct ElementLayout {
    VARTYPE varType;
    ULONG size;
};

// The layout of an automation element type (VT_I2 ... VT_UI1, VT_VARIANT); size 0 when
// the platform has no arrays of that type.
ElementLayout AutomationLayout(VARTYPE varType);
inline ElementLayout RawLayout(ULONG size) { return {VT_EMPTY, size}; }

// Which errors bad bounds report: a declared fixed array (10505, 10506, 10507), a ReDim
// (10024, 10021), or the internal form for empty arrays that also accepts a single
// dimension with upper one below lower.
enum class BoundsRule { Declared, ReDim, EmptyAllowed };

// Validate count dimensions of bounds (first dimension first) under rule.
ErrorCode CheckBounds(int count, const DimensionRange *bounds, ULONG elementSize, BoundsRule rule);

// Create a new array with zeroed elements (0, null strings, Empty, null objects).
ErrorCode CreateArray(ElementLayout layout, int count, const DimensionRange *bounds,
                      BoundsRule rule, SAFEARRAY **out);

// ReDim of the array in slot. Without preserve (or when the slot is empty) the old
// array is destroyed and a new one made; with preserve only the last dimension may
// change, and only its upper bound.
ErrorCode RedimArray(SAFEARRAY **slot, ElementLayout layout, int count, const DimensionRange *bounds,
                     bool preserve);

// The checks of a preserving ReDim of an existing array, without changing it.
ErrorCode CheckPreservingRedim(SAFEARRAY *array, int count, const DimensionRange *bounds);

// Erase: a dynamic array is destroyed and the slot set to null; a fixed array keeps its
// shape with every element reset. A locked array cannot be erased (10021).
ErrorCode EraseArray(SAFEARRAY **slot, bool fixed);

// Destroy whatever the slot holds, ignoring a lock; for the end of a variable's life.
void DestroyArray(SAFEARRAY **slot);

// A declared (fixed) array carries the platform's fixed-size flag, so that it keeps its
// shape also where only its SAFEARRAY is seen: a Variant referring to it, the host.
void MarkFixed(SAFEARRAY *array);
bool IsFixedArray(const SAFEARRAY *array);

// Put array into the slot, destroying the old one: 10080 when the slot's array is fixed,
// 10021 when it is locked; array is destroyed when it is refused.
ErrorCode ReplaceArray(SAFEARRAY **slot, SAFEARRAY *array);

// Makes a copy of an array (made by the platform's copy) the copy's own: not fixed, and
// with by-reference Variant elements replaced by the values they refer to.
ErrorCode OwnArrayCopy(SAFEARRAY *copy);

// Number of dimensions; 0 for a missing array.
int DimensionCount(const SAFEARRAY *array);

// Bound of a 0-based dimension; 10023 (and -1) outside 0 .. DimensionCount - 1.
ErrorCode ArrayBound(SAFEARRAY *array, int dimension, bool upper, long *out);

// All bounds, first dimension first, at most kMaxArrayDimensions; answers the count.
int ArrayShape(SAFEARRAY *array, DimensionRange *bounds);

// Total number of elements (0 for a missing array).
ULONG ElementCount(SAFEARRAY *array);

// The address of the element at indexes (first index first): 10025 when count is not
// the array's number of dimensions (a missing array has none), 10023 when an index lies
// outside its bounds.
ErrorCode ElementAddress(SAFEARRAY *array, int count, const long *indexes, void **out);

// The element's type of an array the platform manages (VT_EMPTY for raw arrays).
VARTYPE ElementVarType(SAFEARRAY *array);

// Whole-array assignment: the target gets its own copy of source. By-reference Variant
// elements are copied as the values they refer to. Assigning an array to itself does
// nothing. The element types are the caller's to check.
ErrorCode AssignArray(SAFEARRAY **target, SAFEARRAY *source);

// Copy of an array with by-reference Variant elements resolved (null for null).
ErrorCode CopyArray(SAFEARRAY *source, SAFEARRAY **out);

// A String into a Byte array: 0 To 2n - 1 holding the characters low byte first; the
// empty String gives a one-dimensional array without elements. Takes ownership of text.
ErrorCode ByteArrayFromString(SAFEARRAY **slot, BSTR text);

// A one-dimensional Byte array read as a String of (count / 2) characters; any other
// array is a type mismatch.
ErrorCode StringFromByteArray(SAFEARRAY *array, BSTR *out);

// A one-dimensional Variant array 0 To count - 1 holding copies of values (by-reference
// Variants resolved, null entries and missing positions Empty); count 0 gives an array
// without elements. For the builtin Array and ParamArray lists.
ErrorCode VariantArrayOf(int count, const VARIANT *values, SAFEARRAY **out);

}  // namespace qv
