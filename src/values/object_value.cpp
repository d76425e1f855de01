// ObjectValue: an object reference with its TypeCode. Reads and stores of plain values go
// through the object's default property; Set goes to the reference itself.
#include "core/raise.h"
#include "core/call_out.h"
#include "core/engine_hooks.h"
#include "values/temporaries.h"
#include "values/text_forms.h"
#include "values/value_classes.h"

namespace qv {

namespace {

bool ClassInterface(TypeCode classCode, IID *iid) {
    return Hooks().classInterface && Hooks().classInterface(classCode, iid);
}

}  // namespace

ObjectValue::ObjectValue(qv::StorageKind kind, IDispatch *object, TypeCode type)
    : Value(kind), object_(object), type_(type) {
    // The value holds a reference of its own, given back in the destructor; the caller keeps the
    // one it came with.
    if (object_) object_->AddRef();
}

ObjectValue::~ObjectValue() { ReleaseReference(object_); }

void ObjectValue::GetVariant(VARIANT *out) {
    ClearOut(out);
    out->vt = VT_DISPATCH;
    out->pdispVal = object_;
    if (object_) object_->AddRef();
}

bool ObjectValue::ReadDefault(VARIANT *out) {
    InitVariant(out);
    if (!GetDefaultProperty(object_, out) || !Dereference(out)) return false;
    if (out->vt != VT_DISPATCH) return true;
    ClearOut(out);
    RaiseError(ErrorCode::TypeMismatch);
    return false;
}

// Every plain read: the default property's value, converted as a Variant read.
#define QV_OBJECT_READ(Type, method, convert, zero) \
    Type ObjectValue::method() { \
        VARIANT v; \
        Type result = zero; \
        if (ReadDefault(&v)) result = convert(&v); \
        ClearOut(&v); \
        return result; \
    }
QV_OBJECT_READ(VARIANT_BOOL, GetBoolean, VariantToBoolean, VARIANT_FALSE)
QV_OBJECT_READ(BYTE, GetByte, VariantToByte, 0)
QV_OBJECT_READ(double, GetDouble, VariantToDouble, 0.0)
QV_OBJECT_READ(short, GetInteger, VariantToInteger, 0)
QV_OBJECT_READ(long, GetLong, VariantToLong, 0)
QV_OBJECT_READ(float, GetSingle, VariantToSingle, 0.0f)
#undef QV_OBJECT_READ

BSTR ObjectValue::GetString(bool) {
    VARIANT v;
    BSTR result = ReadDefault(&v) ? VariantToString(&v) : nullptr;
    ClearOut(&v);
    return result;
}

void ObjectValue::GetCurrency(CY *out) {
    VARIANT v;
    out->int64 = 0;
    if (ReadDefault(&v)) *out = VariantToCurrency(&v);
    ClearOut(&v);
}

void ObjectValue::GetDate(DATE *out) {
    VARIANT v;
    *out = 0;
    if (ReadDefault(&v)) *out = VariantToDate(&v);
    ClearOut(&v);
}

void ObjectValue::GetError(SCODE *out) {
    VARIANT v;
    *out = 0;
    if (ReadDefault(&v)) *out = VariantToError(&v);
    ClearOut(&v);
}

// Passes the bare pointer. An ObjectValue target takes its own reference in StoreObject, so this
// value's count stays as it is.
void ObjectValue::StoreInto(Value *target) { target->StoreObject(object_); }
void ObjectValue::Discard() { DiscardFromArena(this); }
void ObjectValue::Print(TextSink *stream) { AppendObjectDisplayForm(object_, stream); }
// The class goes along with the object, so the temporary carries the same type.
Value *ObjectValue::Copy() { return PushObject(object_, type_); }

void ObjectValue::Clear() {
    IDispatch *old = object_;
    // The field is emptied before the release, because the last release can run the object's
    // teardown code, which may come back to this variable and must not find a dying pointer.
    object_ = nullptr;
    ReleaseReference(old);
}

// A variable of a known class holds only objects that provide the class's interface; the
// variable stays unchanged when the object refuses it.
void ObjectValue::StoreObject(IDispatch *object) {
    IID iid;
    if (object && ClassInterface(type_, &iid)) {
        IDispatch *typed = nullptr;
        if (FAILED(object->QueryInterface(iid, reinterpret_cast<void **>(&typed))) || !typed)
            return RaiseError(ErrorCode::TypeMismatch);
        object = typed;
    } else if (object) {
        object->AddRef();
    }
    IDispatch *old = object_;
    object_ = object;
    ReleaseReference(old);
}

void ObjectValue::PutDefault(VARIANT *v) {
    PutDefaultProperty(object_, v);
    ClearOut(v);
}

#define QV_OBJECT_STORE(method, ArgType, type, member) \
    void ObjectValue::method(ArgType x) { \
        VARIANT v; \
        v.vt = type; \
        v.member = x; \
        PutDefault(&v); \
    }
QV_OBJECT_STORE(StoreBoolean, VARIANT_BOOL, VT_BOOL, boolVal)
QV_OBJECT_STORE(StoreString, BSTR, VT_BSTR, bstrVal)
QV_OBJECT_STORE(StoreByte, BYTE, VT_UI1, bVal)
QV_OBJECT_STORE(StoreCurrency, CY, VT_CY, cyVal)
QV_OBJECT_STORE(StoreDate, DATE, VT_DATE, date)
QV_OBJECT_STORE(StoreDouble, double, VT_R8, dblVal)
QV_OBJECT_STORE(StoreInteger, short, VT_I2, iVal)
QV_OBJECT_STORE(StoreLong, long, VT_I4, lVal)
QV_OBJECT_STORE(StoreSingle, float, VT_R4, fltVal)
#undef QV_OBJECT_STORE

// Storing Empty clears the reference (Nothing).
void ObjectValue::StoreEmpty() { Clear(); }

// A Variant holding an object (or Nothing) stores the object itself, as the constant
// Nothing does; any other value goes to the default property.
void ObjectValue::StoreVariant(const VARIANT *v) {
    if (EffectiveVarType(v) == VT_DISPATCH) return StoreObject(VariantToObject(v));
    VARIANT value;
    InitVariant(&value);
    if (HRESULT hr = CopyIndirect(&value, FollowReferences(v)); FAILED(hr)) RaiseStatus(hr);
    else if (Resolve(&value)) PutDefaultProperty(object_, &value);
    ClearOut(&value);
}

void ObjectValue::FileIO(BinaryStream *, bool) { RaiseError(ErrorCode::TypeMismatch); }

bool ObjectValue::IsError() {
    VARIANT v;
    bool result = ReadDefault(&v) && v.vt == VT_ERROR;
    ClearOut(&v);
    return result;
}

}  // namespace qv
