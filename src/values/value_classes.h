// The value classes: ScalarValue and the number classes (temporaries, storage and
// references from one template each), strings, fixed-length strings, Variants, objects
// and user-defined types. Arrays are the array layer's.
//
// A number class holds its value, or for a reference a pointer to it, right after the
// header. Temporaries, variable storage and constants are the same class with a different
// storage kind; references are the template's by-reference form and are always storage.
#pragma once

#include <stddef.h>

#include <type_traits>

#include "values/value.h"
#include "core/call_out.h"
#include "values/variant_conversion.h"

namespace qv {

void FreeTemporary(void *memory, size_t size);

// Discard of every class: an object whose bytes are the Arena's destroys itself and gives
// them back; storage in a variable's memory and constants stay.
template <class T>
void DiscardFromArena(T *value) {
    if (!value->InArena()) return;
    value->~T();
    FreeTemporary(value, sizeof(T));
}

// Which Variant member holds each number type, and its codes.
#define QV_NUMBER_TYPES(X) \
    X(Boolean, VARIANT_BOOL, VT_BOOL, boolVal) \
    X(Byte, BYTE, VT_UI1, bVal) \
    X(Integer, short, VT_I2, iVal) \
    X(Long, LONG, VT_I4, lVal) \
    X(Single, float, VT_R4, fltVal) \
    X(Double, double, VT_R8, dblVal) \
    X(Currency, CY, VT_CY, cyVal) \
    X(Date, DATE, VT_DATE, date)

#define X(name, storage, vt, member) \
    struct name##Type { \
        using Storage = storage; \
        static constexpr VARTYPE kVarType = vt; \
        static Storage &Of(VARIANT &v) { return v.member; } \
        static const Storage &Of(const VARIANT &v) { return v.member; } \
    };
QV_NUMBER_TYPES(X)
#undef X

// The operations every number class shares: the string, currency and date reads and the
// display forms through a Variant; IsNumeric true; StoreDate stores the date as a Double.
class ScalarValue : public Value {
public:
    using Value::Value;
    BSTR GetString(bool convert) override;
    void GetCurrency(CY *out) override;
    void GetDate(DATE *out) override;
    void StoreDate(DATE v) override;
    bool IsNumeric() override;
};

template <class T, bool kByRef>
class NumberValue final : public ScalarValue {
public:
    using Storage = typename T::Storage;

    explicit NumberValue(qv::StorageKind kind, Storage v = Storage{}) requires(!kByRef)
        : ScalarValue(kind), value_(v) {}
    explicit NumberValue(Storage *target) requires(kByRef)
        : ScalarValue(qv::StorageKind::Storage), value_(target) {}

    Storage &Slot() {
        if constexpr (kByRef) return *value_;
        else return value_;
    }

    void *Address() override { return &Slot(); }
    void GetVariant(VARIANT *out) override;
    VARIANT_BOOL GetBoolean() override;
    BYTE GetByte() override;
    void GetCurrency(CY *out) override;
    void GetDate(DATE *out) override;
    double GetDouble() override;
    short GetInteger() override;
    long GetLong() override;
    float GetSingle() override;
    void StoreInto(Value *target) override;
    void Discard() override;
    Value *Copy() override;
    Value *MakeRef() override;
    void StoreBoolean(VARIANT_BOOL v) override;
    void StoreByte(BYTE v) override;
    void StoreCurrency(CY v) override;
    void StoreDate(DATE v) override;
    void StoreDouble(double v) override;
    void StoreInteger(short v) override;
    void StoreLong(long v) override;
    void StoreEmpty() override;
    void StoreSingle(float v) override;
    void StoreVariant(const VARIANT *v) override;
    bool IsDate() override { return T::kVarType == VT_DATE; }
    VARTYPE VarType() override { return T::kVarType; }

private:
    std::conditional_t<kByRef, Storage *, Storage> value_;
};

using BooleanValue = NumberValue<BooleanType, false>;
using ByteValue = NumberValue<ByteType, false>;
using IntegerValue = NumberValue<IntegerType, false>;
using LongValue = NumberValue<LongType, false>;
using SingleValue = NumberValue<SingleType, false>;
using DoubleValue = NumberValue<DoubleType, false>;
using CurrencyValue = NumberValue<CurrencyType, false>;
using DateValue = NumberValue<DateType, false>;
using BooleanRef = NumberValue<BooleanType, true>;
using ByteRef = NumberValue<ByteType, true>;
using IntegerRef = NumberValue<IntegerType, true>;
using LongRef = NumberValue<LongType, true>;
using SingleRef = NumberValue<SingleType, true>;
using DoubleRef = NumberValue<DoubleType, true>;
using CurrencyRef = NumberValue<CurrencyType, true>;
using DateRef = NumberValue<DateType, true>;

// A String value, or a reference to a String variable's BSTR. Numeric reads raise 10080:
// a text becomes a number only through a Variant or a conversion function.
template <bool kByRef>
class StringValueOf final : public Value {
public:
    explicit StringValueOf(qv::StorageKind kind, BSTR s = nullptr) requires(!kByRef)
        : Value(kind), value_(s) {}
    explicit StringValueOf(BSTR *target) requires(kByRef)
        : Value(qv::StorageKind::Storage), value_(target) {}
    ~StringValueOf() override {
        if constexpr (!kByRef) SysFreeString(value_);
    }

    BSTR &Slot() {
        if constexpr (kByRef) return *value_;
        else return value_;
    }

    void *Address() override { return &Slot(); }
    void GetVariant(VARIANT *out) override;
    BSTR GetString(bool convert) override;
    void StoreInto(Value *target) override;
    void Discard() override;
    Value *Copy() override;
    Value *MakeRef() override;
    void Clear() override;
    void StoreString(BSTR s) override;
    void StoreMid(BSTR text, long start, long length) override;
    void StoreEmpty() override;
    void StoreVariant(const VARIANT *v) override;
    VARTYPE VarType() override { return VT_BSTR; }
    void FileIO(BinaryStream *stream, bool read) override;

private:
    std::conditional_t<kByRef, BSTR *, BSTR> value_;
};

using StringValue = StringValueOf<false>;
using StringRef = StringValueOf<true>;

// A fixed-length string in storage owned elsewhere (or right after this object, for a
// variable's own storage): exactly FixedStringLength(type) characters, never shorter.
class FixedStringRef final : public Value {
public:
    FixedStringRef(OLECHAR *chars, TypeCode type, qv::StorageKind kind = qv::StorageKind::Storage)
        : Value(kind), chars_(chars), type_(type) {}

    void *Address() override { return chars_; }
    void GetVariant(VARIANT *out) override;
    BSTR GetString(bool convert) override;
    void StoreInto(Value *target) override;
    void Discard() override;
    Value *Copy() override;
    Value *MakeRef() override;
    int KindFlags() override { return kKindFixedString; }
    void StoreString(BSTR s) override;
    void StoreMid(BSTR text, long start, long length) override;
    void StoreEmpty() override;
    void StoreVariant(const VARIANT *v) override;
    long ByteSize() override { return FixedStringBytes(type_); }
    VARTYPE VarType() override { return VT_BSTR; }
    TypeCode TypeOf() override { return type_; }
    void FileIO(BinaryStream *stream, bool read) override;

private:
    long Length() { return FixedStringLength(type_); }
    OLECHAR *chars_;
    TypeCode type_;
};

// A Variant, owned; or, as a reference, a by-reference Variant to Variant or Object
// storage elsewhere (which it does not own). Every read converts as Variants do.
class VariantValue final : public Value {
public:
    explicit VariantValue(qv::StorageKind kind) : Value(kind) { InitVariant(&value_); }
    ~VariantValue() override { ClearOut(&value_); }

    void *Address() override;
    void GetVariant(VARIANT *out) override;
    VARIANT_BOOL GetBoolean() override;
    BSTR GetString(bool convert) override;
    BYTE GetByte() override;
    void GetCurrency(CY *out) override;
    void GetDate(DATE *out) override;
    double GetDouble() override;
    IDispatch *GetObjectRef() override;
    short GetInteger() override;
    long GetLong() override;
    void GetError(SCODE *out) override;
    float GetSingle() override;
    IUnknown *GetUnknown() override;
    void StoreInto(Value *target) override;
    void Discard() override;
    void Erase() override;
    void Index(int count, int mode) override;
    void ReDim(int count, VARTYPE elementType) override;
    bool IsArray() override;
    bool IsDate() override;
    bool IsEmpty() override;
    bool IsMissing() override;
    bool IsNull() override;
    bool IsNumeric() override;
    bool IsObject() override;
    int KindFlags() override;
    long LBound(int dimension) override;
    void Print(TextSink *stream) override;
    void Write(TextSink *stream, bool quoted) override;
    Value *Copy() override;
    Value *MakeRef() override;
    void Clear() override;
    void StoreArray(Value *source) override;
    void StoreBoolean(VARIANT_BOOL v) override;
    void StoreString(BSTR s) override;
    void StoreByte(BYTE v) override;
    void StoreCurrency(CY v) override;
    void StoreDate(DATE v) override;
    void StoreDouble(double v) override;
    void StoreObject(IDispatch *object) override;
    void StoreInteger(short v) override;
    void StoreLong(long v) override;
    void StoreEmpty() override;
    void StoreNull() override;
    void StoreError(SCODE code) override;
    void StoreSingle(float v) override;
    void StoreUnknown(IUnknown *unknown) override;
    void StoreValue(Value *source) override;
    void StoreVariant(const VARIANT *v) override;
    VARIANT *VariantStorage() override { return &value_; }
    long UBound(int dimension) override;
    int DimCount() override;
    VARTYPE VarType() override;
    TypeCode TypeOf() override { return type_code::Variant; }
    void FileIO(BinaryStream *stream, bool read) override;
    bool IsError() override;

private:
    void Store(VARIANT *v);   // takes over *v
    VARIANT value_;
};


// An object reference with its TypeCode (Object or a known class). Reads other than the
// object ones go through the default property, and so do stores of non-objects.
class ObjectValue final : public Value {
public:
    ObjectValue(qv::StorageKind kind, IDispatch *object, TypeCode type);
    ~ObjectValue() override;

    void *Address() override { return &object_; }
    void GetVariant(VARIANT *out) override;
    VARIANT_BOOL GetBoolean() override;
    BSTR GetString(bool convert) override;
    BYTE GetByte() override;
    void GetCurrency(CY *out) override;
    void GetDate(DATE *out) override;
    double GetDouble() override;
    IDispatch *GetObjectRef() override { return object_; }
    short GetInteger() override;
    long GetLong() override;
    void GetError(SCODE *out) override;
    float GetSingle() override;
    IUnknown *GetUnknown() override { return object_; }
    void StoreInto(Value *target) override;
    void Discard() override;
    bool IsObject() override { return true; }
    int KindFlags() override { return kKindVariantOrObject; }
    void Print(TextSink *stream) override;
    Value *Copy() override;
    void Clear() override;
    void StoreBoolean(VARIANT_BOOL v) override;
    void StoreString(BSTR s) override;
    void StoreByte(BYTE v) override;
    void StoreCurrency(CY v) override;
    void StoreDate(DATE v) override;
    void StoreDouble(double v) override;
    void StoreObject(IDispatch *object) override;
    void StoreInteger(short v) override;
    void StoreLong(long v) override;
    void StoreEmpty() override;
    void StoreSingle(float v) override;
    void StoreVariant(const VARIANT *v) override;
    VARTYPE VarType() override { return VT_DISPATCH; }
    TypeCode TypeOf() override { return type_; }
    void FileIO(BinaryStream *stream, bool read) override;
    bool IsError() override;

private:
    bool ReadDefault(VARIANT *out);
    void PutDefault(VARIANT *v);   // clears *v
    IDispatch *object_;
    TypeCode type_;
};

// The storage of a user-defined type: a variable's own (bytes right after this object)
// or a reference to one elsewhere (an element, a by-reference argument).
class UserTypeValue final : public Value {
public:
    UserTypeValue(BYTE *data, const UserTypeLayout *layout,
                  qv::StorageKind kind = qv::StorageKind::Storage)
        : Value(kind), data_(data), layout_(layout) {}

    void *Address() override { return data_; }
    void StoreInto(Value *target) override;
    void Discard() override;
    Value *Copy() override { return nullptr; }
    Value *MakeRef() override;
    int KindFlags() override { return kKindUserType; }
    void Print(TextSink *stream) override;
    void Clear() override;
    void Assign(Value *source, AssignMode mode) override;
    const UserTypeLayout *UserType() override { return layout_; }
    long ByteSize() override;
    VARTYPE VarType() override;
    TypeCode TypeOf() override;
    void FileIO(BinaryStream *stream, bool read) override;

private:
    BYTE *data_;
    const UserTypeLayout *layout_;
};

// Making a Variant from a value object: values that are not storage (and fixed-length
// strings and user types) are copied, storage becomes a by-reference Variant. *out is
// cleared first.
void MakeVariant(Value *value, VARIANT *out);

// Copying and clearing user-type data element by element (or as bytes when the type owns
// nothing); shared with the array layer's element transfers.
void CopyUserTypeData(BYTE *target, const BYTE *source, const UserTypeLayout *layout);
void ClearUserTypeData(BYTE *data, const UserTypeLayout *layout);

}  // namespace qv
