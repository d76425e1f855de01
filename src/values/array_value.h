// ArrayValue: the value object of an array variable, an array temporary or a reference
// to an array; and the element references that let an element be passed by reference.
//
// An ArrayValue holds the location of a SAFEARRAY pointer (its slot), the array's
// TypeCode (element type and dimension count, 7 for a dynamic array) and whether the
// array is fixed. A variable's storage keeps its slot inside the object itself; a
// reference points at a slot elsewhere (a by-reference parameter, a Variant's array);
// a temporary owns the array in its own slot and destroys it when popped.
//
// Stack contracts (the statements and expression elements rely on them):
// - Index (count, mode): the array value lies on the ValueStack with its count indexes
//   above it (first index lowest); for a store the value to store (for Get and Put the
//   stream number) lies below the array value. Index pops the indexes and the array
//   value, and for a store the value too; a read pushes the element: a reference that
//   keeps the array locked while it lives for storage, a copy for a temporary, and a
//   default value of the element type after an error.
// - ReDim (count, elementType): the 2 x count bounds lie on top of the ValueStack, for
//   each dimension its lower bound then its upper bound, first dimension lowest; ReDim
//   pops exactly those. The array value itself need not be on the stack.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "values/array_store.h"
#include "values/type_code.h"
#include "values/value.h"

namespace qv {

class ArrayValue final : public Value {
public:
    // A variable's own array: its slot is inside this object and starts empty.
    ArrayValue(qv::StorageKind kind, TypeCode type, bool fixed,
               const UserTypeLayout *layout = nullptr);
    // An array whose slot lies elsewhere; owner says whether this value destroys it.
    ArrayValue(qv::StorageKind kind, SAFEARRAY **slot, TypeCode type, bool fixed, bool owner,
               const UserTypeLayout *layout = nullptr);
    ~ArrayValue() override;

    SAFEARRAY **Slot() { return slot_; }
    SAFEARRAY *Array() { return *slot_; }
    bool IsFixed() const { return fixed_; }
    TypeCode ElementTypeCode() const { return ElementType(type_); }
    ElementLayout Layout() const { return layout_; }

    void *Address() override { return slot_; }
    void GetVariant(VARIANT *out) override;
    BSTR GetString(bool convert) override;
    void StoreInto(Value *target) override;
    void Discard() override;
    void Erase() override;
    void Index(int count, int mode) override;
    void ReDim(int count, VARTYPE elementType) override;
    bool IsArray() override { return true; }
    qv::StorageKind StorageKind() override { return storageKind_; }
    int KindFlags() override { return kKindArray; }
    long LBound(int dimension) override;
    void Print(TextSink *stream) override;
    void Write(TextSink *stream, bool quoted) override;
    Value *Copy() override;
    Value *MakeRef() override;
    void Clear() override;
    void StoreArray(Value *source) override;
    void StoreString(BSTR s) override;
    void StoreVariant(const VARIANT *v) override;
    long UBound(int dimension) override;
    const UserTypeLayout *UserType() override { return userType_; }
    int DimCount() override { return DimensionCount(*slot_); }
    VARTYPE VarType() override;
    TypeCode TypeOf() override { return type_; }
    void FileIO(BinaryStream *stream, bool read) override;

    // Create a fixed array with its declared bounds (first dimension first); raises
    // 10505, 10506, 10507 or 10021 and leaves the array without elements on failure.
    bool CreateDeclared(int count, const DimensionRange *bounds);

private:
    void ReadElement(int count);
    void StoreElement(int count, int mode);
    void TransferElement(Value *streamNumber, Value *element, void *address, bool read);
    void AssignFrom(SAFEARRAY *source, VARTYPE sourceType);
    void AssignRaw(SAFEARRAY *source);
    bool PopIndexes(int count, long *indexes);
    void Replace(SAFEARRAY *array);  // installs an array this value already owns
    // Arrays of user-defined types holding strings, Variants or objects release and copy
    // those element by element; the platform sees only their bytes.
    bool OwnsContents() const;
    void ClearElements(SAFEARRAY *array, ULONG first);
    bool CopyElements(SAFEARRAY *copy, SAFEARRAY *source);
    bool Unlocked();
    void Release();

    SAFEARRAY *own_ = nullptr;
    SAFEARRAY **slot_;
    TypeCode type_;
    ElementLayout layout_;
    const UserTypeLayout *userType_;
    bool fixed_;
    bool owner_;
};

// Size of a variable's array storage object, and constructing one in memory the
// variable owns (storage kind 1; arrays are never constants). With declared bounds the
// array is fixed and created at once (errors raised as CreateDeclared); without, it is
// dynamic and starts without elements. Destroying the object destroys the array.
size_t ArrayStorageSize();
ArrayValue *ConstructArrayStorage(void *memory, TypeCode type, int count, const DimensionRange *declared,
                                  const UserTypeLayout *layout = nullptr);

// Temporaries and references on the ValueStack. PushArray takes ownership of array.
ArrayValue *PushArray(SAFEARRAY *array, TypeCode type);
ArrayValue *PushArrayReference(SAFEARRAY **slot, TypeCode type, bool fixed,
                               const UserTypeLayout *layout = nullptr);

// The element layout of a TypeCode's element type (automation types, fixed-length
// strings and user-defined types); size 0 for a type without arrays.
ElementLayout LayoutOfType(TypeCode element, const UserTypeLayout *layout = nullptr);

// Arrays held in Variants, for the Variant class's array operations. Each follows a
// by-reference chain to the Variant (or array reference) that holds the array.
// ReDim: a Variant without an array first receives an empty one of elementType
// (Variant when 0); an existing array keeps its elements as with Preserve.
void RedimVariantArray(VARIANT *v, int count, VARTYPE elementType);
void EraseVariantArray(VARIANT *v);                     // 10080 when it holds no array
long VariantArrayBound(VARIANT *v, int dimension, bool upper);
// Index on the Variant value self holding the array (self lies on the stack as an
// array value would, with the same contract as ArrayValue::Index).
void IndexVariantArray(Value *self, VARIANT *v, int count, int mode);

// Every error the array operations raise is also handed to the observer, if one is
// set, so that they can be checked where no macro runs to record them (unit tests).
using ArrayErrorObserver = void (*)(ErrorCode code);
void SetArrayErrorObserver(ArrayErrorObserver observer);

// Filling a ParamArray: slot receives a one-dimensional Variant array 0 To n - 1 and
// the n values on top of the ValueStack are popped into it, last first, each made a
// Variant as for a Variant parameter (storage by reference).
void FillFromStack(SAFEARRAY **slot, int n);

}  // namespace qv
