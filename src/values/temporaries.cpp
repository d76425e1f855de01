// Making value objects: temporaries on the current ValueStack, references from an address
// and a TypeCode, storage objects in a variable's memory, and stores from Variants.
#include "values/temporaries.h"

#include <new>
#include <string.h>

#include "core/call_out.h"
#include "values/arena.h"
#include "core/current.h"
#include "core/raise.h"
#include "values/value_stack.h"
#include "values/user_type.h"
#include "values/value_classes.h"

namespace qv {

namespace {

// The arguments travel by value, so a constructor that kept a reference to one would be left with
// a dead copy; the reference classes are therefore given pointers. Null means the memory could not
// be had, and callers owning something they meant to hand over must then release it.
template <class T, class... Args>
Value *PushNew(Args... args) {
    void *memory = AllocateTemporary(sizeof(T));
    if (!memory) return nullptr;
    Value *value = new (memory) T(args...);
    value->SetInArena();
    return value;
}

// T names the number class and its Storage type, so v is converted to the stored type before the
// object is built.
template <class T>
Value *PushNumber(typename T::Storage v) {
    return PushNew<NumberValue<T, false>>(qv::StorageKind::Temporary, v);
}

// Unlike PushNew, this allocates nothing and does not mark the object as in the arena: the memory
// belongs to the caller, who must provide enough of it.
template <class T, class... Args>
Value *Place(void *memory, Args... args) {
    return new (memory) T(args...);
}

// The bytes a fixed-length string or user-defined type keeps after its storage object.
constexpr size_t AlignedSize(size_t n) { return (n + 7) & ~size_t(7); }

// Raises and returns null in one expression, so a refusing branch can end with a single return.
Value *MismatchedType() {
    RaiseError(ErrorCode::TypeMismatch);
    return nullptr;
}

}  // namespace

// k counts as the stack's Top counts it. Without a current stack the answer is null, StackPop does
// nothing and StackDepth is 0.
Value *StackTop(int k) {
    return current::valueStack ? current::valueStack->Top(static_cast<uint32_t>(k)) : nullptr;
}

void StackPop(int count) {
    if (current::valueStack) current::valueStack->Pop(static_cast<uint32_t>(count));
}

int StackDepth() { return current::valueStack ? static_cast<int>(current::valueStack->Depth()) : 0; }

// Any nonzero input becomes VARIANT_TRUE, which is -1, so a caller passing 1 still gets the one
// True that bitwise operators and comparisons expect.
Value *PushBoolean(VARIANT_BOOL v) { return PushNumber<BooleanType>(v ? VARIANT_TRUE : VARIANT_FALSE); }
Value *PushByte(BYTE v) { return PushNumber<ByteType>(v); }
Value *PushInteger(short v) { return PushNumber<IntegerType>(v); }
Value *PushLong(long v) { return PushNumber<LongType>(v); }
Value *PushSingle(float v) { return PushNumber<SingleType>(v); }
Value *PushDouble(double v) { return PushNumber<DoubleType>(v); }
Value *PushCurrency(CY v) { return PushNumber<CurrencyType>(v); }
Value *PushDate(DATE v) { return PushNumber<DateType>(v); }

// Takes over s in every case, freeing it when no value can be made, so the caller must not free it
// afterwards. Pass a duplicate to keep the original, as StringValueOf::Copy does.
Value *PushString(BSTR s) {
    Value *value = PushNew<StringValue>(qv::StorageKind::Temporary, s);
    if (!value) SysFreeString(s);
    return value;
}

// Copies the Variant at the end of any reference chain; v itself is left alone. A failed copy is
// raised but the value is still returned, so a non-null answer alone does not prove that the copy
// succeeded.
Value *PushVariant(const VARIANT *v) {
    Value *value = PushNew<VariantValue>(qv::StorageKind::Temporary);
    if (HRESULT hr = value ? CopyIndirect(value->VariantStorage(), FollowReferences(v)) : S_OK; FAILED(hr))
        RaiseStatus(hr);
    return value;
}

// Moves the content instead of copying it, and the caller gives up ownership even when the push
// fails.
Value *PushVariantTaking(VARIANT *v) {
    // A by-reference Variant owns nothing and its target belongs to someone else, so the target is
    // copied and the reference simply dropped.
    if (v->vt & VT_BYREF) {
        Value *value = PushVariant(v);
        v->vt = VT_EMPTY;
        return value;
    }
    Value *value = PushNew<VariantValue>(qv::StorageKind::Temporary);
    if (!value) {
        ClearOut(v);
        return nullptr;
    }
    *value->VariantStorage() = *v;
    // The bits now live in the new value; leaving the type in place would have a String or object
    // released twice.
    v->vt = VT_EMPTY;
    return value;
}

Value *PushObject(IDispatch *object, TypeCode type) {
    return PushNew<ObjectValue>(qv::StorageKind::Temporary, object, type);
}

// Only an exact type gets a typed value; a by-reference one matches no case and ends in
// PushVariantTaking. Plain numbers own nothing, so *v is left unchanged for them.
Value *PushFromVariantTaking(VARIANT *v) {
    switch (v->vt) {
    case VT_BOOL: return PushBoolean(v->boolVal);
    case VT_UI1: return PushByte(v->bVal);
    case VT_I2: return PushInteger(v->iVal);
    case VT_I4: return PushLong(v->lVal);
    case VT_R4: return PushSingle(v->fltVal);
    case VT_R8: return PushDouble(v->dblVal);
    case VT_CY: return PushCurrency(v->cyVal);
    case VT_DATE: return PushDate(v->date);
    case VT_BSTR: {
        BSTR s = v->bstrVal;
        // Emptied before the push, because PushString owns s from then on, even if it fails.
        v->vt = VT_EMPTY;
        return PushString(s);
    }
    case VT_DISPATCH: {
        // The push comes before ClearOut, which gives up the Variant's own reference; the object
        // value has to hold one itself by then, or the object could vanish.
        Value *value = PushObject(v->pdispVal);
        ClearOut(v);
        return value;
    }
    default: return PushVariantTaking(v);
    }
}

// An omitted argument of a typed parameter gets its type's default; without a type it is
// the missing-argument Variant that IsMissing recognises.
Value *PushDefault(TypeCode type) {
    // These have no default that could be passed as a value, so they are refused before the
    // element type is looked at.
    if (IsArrayType(type) || IsUserType(type)) return MismatchedType();
    VARIANT v;
    InitVariant(&v);
    switch (ElementType(type)) {
    case type_code::None:
        v.vt = VT_ERROR;
        v.scode = DISP_E_PARAMNOTFOUND;
        return PushVariantTaking(&v);
    case type_code::Null: v.vt = VT_NULL; return PushVariantTaking(&v);
    case type_code::Error: v.vt = VT_ERROR; v.scode = 0; return PushVariantTaking(&v);
    case type_code::Unknown: v.vt = VT_UNKNOWN; v.punkVal = nullptr; return PushVariantTaking(&v);
    case type_code::Byte: return PushByte(0);
    case type_code::Boolean: return PushBoolean(VARIANT_FALSE);
    // AnyNumeric names no single type, so its default is an Integer 0.
    case type_code::Integer: case type_code::AnyNumeric: return PushInteger(0);
    case type_code::Long: return PushLong(0);
    case type_code::Single: return PushSingle(0);
    case type_code::Double: return PushDouble(0);
    case type_code::Currency: return PushCurrency(CY{});
    case type_code::Date: return PushDate(0);
    case type_code::String: return PushString(nullptr);
    // v is still Empty from InitVariant, which is a Variant's default.
    case type_code::Variant: return PushVariantTaking(&v);
    default: break;
    }
    // Fixed-length strings and objects are recognised by a test instead of one constant, so they
    // are handled after the switch.
    if (IsFixedStringType(type)) {
        long length = FixedStringLength(type);
        BSTR s = length ? SysAllocStringLen(nullptr, static_cast<UINT>(length)) : nullptr;
        // SysAllocStringLen without a source leaves the characters undefined. A length of 5 clears
        // 5 * 2 = 10 bytes; the terminating zero is already there.
        if (s) memset(s, 0, length * sizeof(OLECHAR));
        return PushString(s);
    }
    if (IsObjectType(type)) return PushObject(nullptr, type);
    return MismatchedType();
}

// The result refers to address and does not own it, so the variable must outlive the reference.
// The type must describe what really lies there, since the casts below check nothing.
Value *PushReference(void *address, TypeCode type, const UserTypeLayout *layout) {
    if (IsArrayType(type) || !address) return MismatchedType();
    TypeCode element = ElementType(type);
    // Both kinds are held as a by-reference Variant, so address must point at a VARIANT for
    // Variant and at an IDispatch pointer for an object type.
    if (element == type_code::Variant || IsObjectType(element)) {
        Value *value = PushNew<VariantValue>(qv::StorageKind::Storage);
        if (!value) return nullptr;
        VARIANT *v = value->VariantStorage();
        v->vt = element == type_code::Variant ? VT_BYREF | VT_VARIANT : VT_BYREF | VT_DISPATCH;
        v->byref = address;
        return value;
    }
    // The object points straight at the characters; element goes along because the length is part
    // of the type.
    if (IsFixedStringType(element))
        return PushNew<FixedStringRef>(static_cast<OLECHAR *>(address), element, qv::StorageKind::Storage);
    if (IsUserType(element)) {
        // The caller may pass the layout to save the lookup. A type with no known layout is
        // refused, as its size would be unknown.
        if (!layout) layout = FindUserType(element);
        if (!layout) return MismatchedType();
        return PushNew<UserTypeValue>(static_cast<BYTE *>(address), layout, qv::StorageKind::Storage);
    }
    switch (element) {
    case type_code::Boolean: return PushNew<BooleanRef>(static_cast<VARIANT_BOOL *>(address));
    case type_code::Byte: return PushNew<ByteRef>(static_cast<BYTE *>(address));
    case type_code::Integer: return PushNew<IntegerRef>(static_cast<short *>(address));
    case type_code::Long: return PushNew<LongRef>(static_cast<LONG *>(address));
    case type_code::Single: return PushNew<SingleRef>(static_cast<float *>(address));
    case type_code::Double: return PushNew<DoubleRef>(static_cast<double *>(address));
    case type_code::Currency: return PushNew<CurrencyRef>(static_cast<CY *>(address));
    case type_code::Date: return PushNew<DateRef>(static_cast<DATE *>(address));
    case type_code::String: return PushNew<StringRef>(static_cast<BSTR *>(address));
    default: return MismatchedType();
    }
}

// Must agree branch by branch with ConstructStorage, which writes into memory of this size. 0
// means that no storage object exists for the type; nothing is raised here, while ConstructStorage
// raises for the same types.
size_t StorageObjectSize(TypeCode type, const UserTypeLayout *layout) {
    TypeCode element = ElementType(type);
    if (IsArrayType(type)) return 0;
    // The characters follow the object at the next multiple of 8: an object of 20 bytes would put
    // them at offset (20 + 7) & ~7 = 24.
    if (IsFixedStringType(element))
        return AlignedSize(sizeof(FixedStringRef)) + static_cast<size_t>(FixedStringBytes(element));
    if (IsUserType(element)) {
        if (!layout) layout = FindUserType(element);
        return layout ? AlignedSize(sizeof(UserTypeValue)) + layout->size : 0;
    }
    if (element == type_code::Variant) return sizeof(VariantValue);
    if (IsObjectType(element)) return sizeof(ObjectValue);
    switch (element) {
    case type_code::Boolean: return sizeof(BooleanValue);
    case type_code::Byte: return sizeof(ByteValue);
    case type_code::Integer: return sizeof(IntegerValue);
    case type_code::Long: return sizeof(LongValue);
    case type_code::Single: return sizeof(SingleValue);
    case type_code::Double: return sizeof(DoubleValue);
    case type_code::Currency: return sizeof(CurrencyValue);
    case type_code::Date: return sizeof(DateValue);
    case type_code::String: return sizeof(StringValue);
    default: return 0;
    }
}

// The memory is StorageObjectSize bytes, 8-byte aligned; bytes kept after the object are
// zeroed, which is the state of new storage (fixed-length strings of zero characters).
Value *ConstructStorage(void *memory, TypeCode type, qv::StorageKind kind, const UserTypeLayout *layout) {
    TypeCode element = ElementType(type);
    if (IsArrayType(type)) return MismatchedType();
    BYTE *after = static_cast<BYTE *>(memory);
    if (IsFixedStringType(element)) {
        // The same offset that StorageObjectSize counted; changing one without the other would
        // make the cleared bytes run past the block.
        after += AlignedSize(sizeof(FixedStringRef));
        memset(after, 0, FixedStringBytes(element));
        return Place<FixedStringRef>(memory, reinterpret_cast<OLECHAR *>(after), element, kind);
    }
    if (IsUserType(element)) {
        if (!layout) layout = FindUserType(element);
        if (!layout) return MismatchedType();
        after += AlignedSize(sizeof(UserTypeValue));
        memset(after, 0, layout->size);
        return Place<UserTypeValue>(memory, after, layout, kind);
    }
    if (element == type_code::Variant) return Place<VariantValue>(memory, kind);
    // Storage for an object variable starts as a null reference but keeps its declared type.
    if (IsObjectType(element)) return Place<ObjectValue>(memory, kind, nullptr, element);
    switch (element) {
    // The casts make Place deduce the stored type instead of int from a bare 0.
    case type_code::Boolean: return Place<BooleanValue>(memory, kind, VARIANT_BOOL(0));
    case type_code::Byte: return Place<ByteValue>(memory, kind, BYTE(0));
    case type_code::Integer: return Place<IntegerValue>(memory, kind, short(0));
    case type_code::Long: return Place<LongValue>(memory, kind, LONG(0));
    case type_code::Single: return Place<SingleValue>(memory, kind, 0.0f);
    case type_code::Double: return Place<DoubleValue>(memory, kind, 0.0);
    case type_code::Currency: return Place<CurrencyValue>(memory, kind, CY{});
    case type_code::Date: return Place<DateValue>(memory, kind, DATE(0));
    case type_code::String: return Place<StringValue>(memory, kind, BSTR(nullptr));
    default: return MismatchedType();
    }
}

// The typed store of the Variant's own type; anything without one goes in as a Variant.
void StoreVariantInto(const VARIANT *v, Value *target) {
    const VARIANT *f = FollowReferences(v);
    // Following references can still end at a typed by-reference value, so the flag is masked off:
    // VT_BYREF | VT_I4 is stored as a Long. An array keeps its VT_ARRAY bit, matches no case and
    // goes to StoreVariant.
    switch (f->vt & ~VT_BYREF) {
    case VT_EMPTY: return target->StoreEmpty();
    case VT_NULL: return target->StoreNull();
    case VT_BOOL: return target->StoreBoolean(VariantToBoolean(f));
    case VT_UI1: return target->StoreByte(VariantToByte(f));
    case VT_I2: return target->StoreInteger(VariantToInteger(f));
    case VT_I4: return target->StoreLong(VariantToLong(f));
    case VT_R4: return target->StoreSingle(VariantToSingle(f));
    case VT_R8: return target->StoreDouble(VariantToDouble(f));
    case VT_CY: return target->StoreCurrency(VariantToCurrency(f));
    case VT_DATE: return target->StoreDate(VariantToDate(f));
    case VT_ERROR: return target->StoreError(VariantToError(f));
    // StoreString takes ownership: a String variable keeps the BSTR, a fixed-length one copies and
    // frees it. The text handed over must therefore not still belong to the Variant.
    case VT_BSTR: return target->StoreString(VariantToString(f));
    case VT_DISPATCH: return target->StoreObject(VariantToObject(f));
    case VT_UNKNOWN: return target->StoreUnknown(VariantToUnknown(f));
    default: return target->StoreVariant(f);
    }
}

}  // namespace qv
