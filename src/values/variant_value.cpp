// VariantValue, and making a Variant from any value object.
#include "core/raise.h"
#include "core/call_out.h"
#include "values/array_value.h"
#include "values/file_forms.h"
#include "values/temporaries.h"
#include "values/text_forms.h"
#include "values/value_classes.h"

namespace qv {

namespace {

// A by-reference Variant to what a Variant holds: chains are followed to their last link;
// a by-reference Variant found there is copied as it is; Empty and Null become a
// reference to the Variant itself (they have no storage of their own); other contents a
// reference of their own type to the value inside.
void ReferenceToVariant(VARIANT *storage, VARIANT *out) {
    VARIANT *last = FollowReferences(storage);
    if (last->vt & VT_BYREF) {
        *out = *last;
    } else if (last->vt == VT_EMPTY || last->vt == VT_NULL) {
        out->vt = VT_BYREF | VT_VARIANT;
        out->pvarVal = last;
    } else {
        out->vt = static_cast<VARTYPE>(last->vt | VT_BYREF);
        out->byref = &last->bVal;
    }
}

// A copy of a value that is not storage, by the typed read of its own type.
void CopyToVariant(Value *value, VARTYPE vt, VARIANT *out) {
    if (VARIANT *storage = value->VariantStorage()) {
        if (HRESULT hr = CopyIndirect(out, storage); FAILED(hr)) RaiseStatus(hr);
        return;
    }
    out->vt = vt;
    switch (vt) {
    case VT_EMPTY: case VT_NULL: return;
    case VT_I2: out->iVal = value->GetInteger(); return;
    case VT_I4: out->lVal = value->GetLong(); return;
    case VT_R4: out->fltVal = value->GetSingle(); return;
    case VT_R8: out->dblVal = value->GetDouble(); return;
    case VT_CY: return value->GetCurrency(&out->cyVal);
    case VT_DATE: return value->GetDate(&out->date);
    case VT_BOOL: out->boolVal = value->GetBoolean(); return;
    case VT_UI1: out->bVal = value->GetByte(); return;
    case VT_ERROR: return value->GetError(&out->scode);
    case VT_BSTR: out->bstrVal = value->GetString(false); return;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown *unknown = vt == VT_DISPATCH ? value->GetObjectRef() : value->GetUnknown();
        out->punkVal = unknown;
        if (unknown) unknown->AddRef();
        return;
    }
    default: out->vt = VT_EMPTY; return value->GetVariant(out);
    }
}

}  // namespace

void MakeVariant(Value *value, VARIANT *out) {
    ClearOut(out);
    int flags = value->KindFlags();
    if (flags & kKindUserType) return RaiseError(ErrorCode::TypeMismatch);
    bool copy = value->StorageKind() != qv::StorageKind::Storage || (flags & kKindFixedString);
    if (VARIANT *storage = value->VariantStorage(); storage && !copy)
        return ReferenceToVariant(storage, out);
    VARTYPE vt = value->VarType();
    void *address = copy ? nullptr : value->Address();
    if (!address) return CopyToVariant(value, vt, out);
    out->vt = static_cast<VARTYPE>(vt | VT_BYREF);
    out->byref = address;
}

// ---- VariantValue. ----

void *VariantValue::Address() { return (value_.vt & VT_BYREF) ? value_.byref : &value_; }

void VariantValue::GetVariant(VARIANT *out) {
    ClearOut(out);
    if (HRESULT hr = CopyIndirect(out, FollowReferences(&value_)); FAILED(hr)) RaiseStatus(hr);
}

VARIANT_BOOL VariantValue::GetBoolean() { return VariantToBoolean(&value_); }
BSTR VariantValue::GetString(bool) { return VariantToString(&value_); }
BYTE VariantValue::GetByte() { return VariantToByte(&value_); }
void VariantValue::GetCurrency(CY *out) { *out = VariantToCurrency(&value_); }
void VariantValue::GetDate(DATE *out) { *out = VariantToDate(&value_); }
double VariantValue::GetDouble() { return VariantToDouble(&value_); }
IDispatch *VariantValue::GetObjectRef() { return VariantToObject(&value_); }
short VariantValue::GetInteger() { return VariantToInteger(&value_); }
long VariantValue::GetLong() { return VariantToLong(&value_); }
void VariantValue::GetError(SCODE *out) { *out = VariantToError(&value_); }
float VariantValue::GetSingle() { return VariantToSingle(&value_); }
IUnknown *VariantValue::GetUnknown() { return VariantToUnknown(&value_); }
void VariantValue::StoreInto(Value *target) { target->StoreVariant(&value_); }
void VariantValue::Discard() { DiscardFromArena(this); }
// The array operations act on the array the Variant holds (the array layer's helpers
// follow by-reference chains and raise 10080 when there is no array).
void VariantValue::Erase() { EraseVariantArray(&value_); }
void VariantValue::Index(int count, int mode) { IndexVariantArray(this, &value_, count, mode); }
void VariantValue::ReDim(int count, VARTYPE elementType) { RedimVariantArray(&value_, count, elementType); }
long VariantValue::LBound(int dimension) { return VariantArrayBound(&value_, dimension, false); }
long VariantValue::UBound(int dimension) { return VariantArrayBound(&value_, dimension, true); }

// An array assigned to a Variant is copied into it, as any other Let.
void VariantValue::StoreArray(Value *source) { StoreValue(source); }

bool VariantValue::IsArray() { return VariantIsArray(&value_); }
bool VariantValue::IsDate() { return VariantIsDate(&value_); }
bool VariantValue::IsEmpty() { return VariantIsEmpty(&value_); }
bool VariantValue::IsMissing() { return VariantIsMissing(&value_); }
bool VariantValue::IsNull() { return VariantIsNull(&value_); }
bool VariantValue::IsNumeric() { return VariantIsNumeric(&value_); }
bool VariantValue::IsObject() { return VariantIsObject(&value_); }
bool VariantValue::IsError() { return VariantIsError(&value_); }
int VariantValue::KindFlags() { return kKindVariantOrObject; }
void VariantValue::Print(TextSink *stream) { AppendDisplayForm(&value_, stream); }
void VariantValue::Write(TextSink *stream, bool quoted) { AppendWriteForm(&value_, stream, quoted); }
Value *VariantValue::Copy() { return PushVariant(&value_); }

// A Variant's own storage gets a by-reference Variant to it; a reference (to Variant or
// object storage elsewhere) is duplicated, pointing at the same storage.
Value *VariantValue::MakeRef() {
    if (!(value_.vt & VT_BYREF)) return PushReference(&value_, type_code::Variant);
    Value *reference = PushReference(value_.byref, type_code::Variant);
    if (reference) *reference->VariantStorage() = value_;
    return reference;
}

// A reference owns nothing: clearing it would only lose the storage it points at.
void VariantValue::Clear() {
    if (!(value_.vt & VT_BYREF)) ClearOut(&value_);
}

void VariantValue::Store(VARIANT *v) {
    StoreIntoVariantTaking(&value_, v);
    ClearOut(v);
}

#define QV_VARIANT_STORE(method, ArgType, type, member) \
    void VariantValue::method(ArgType x) { \
        VARIANT v; \
        v.vt = type; \
        v.member = x; \
        Store(&v); \
    }
QV_VARIANT_STORE(StoreBoolean, VARIANT_BOOL, VT_BOOL, boolVal)
QV_VARIANT_STORE(StoreString, BSTR, VT_BSTR, bstrVal)
QV_VARIANT_STORE(StoreByte, BYTE, VT_UI1, bVal)
QV_VARIANT_STORE(StoreCurrency, CY, VT_CY, cyVal)
QV_VARIANT_STORE(StoreDate, DATE, VT_DATE, date)
QV_VARIANT_STORE(StoreDouble, double, VT_R8, dblVal)
QV_VARIANT_STORE(StoreInteger, short, VT_I2, iVal)
QV_VARIANT_STORE(StoreLong, long, VT_I4, lVal)
QV_VARIANT_STORE(StoreError, SCODE, VT_ERROR, scode)
QV_VARIANT_STORE(StoreSingle, float, VT_R4, fltVal)
#undef QV_VARIANT_STORE

// Set: a reference to storage of another type than Variant or Object cannot hold an object.
void VariantValue::StoreObject(IDispatch *object) {
    VARIANT *last = FollowReferences(&value_);
    VARTYPE base = static_cast<VARTYPE>(last->vt & ~VT_BYREF);
    if ((last->vt & VT_BYREF) && base != VT_DISPATCH) return RaiseError(ErrorCode::TypeMismatch);
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    if (object) object->AddRef();
    Store(&v);
}

void VariantValue::StoreUnknown(IUnknown *unknown) {
    VARIANT v;
    v.vt = VT_UNKNOWN;
    v.punkVal = unknown;
    if (unknown) unknown->AddRef();
    Store(&v);
}

void VariantValue::StoreEmpty() {
    VARIANT v;
    v.vt = VT_EMPTY;
    Store(&v);
}

void VariantValue::StoreNull() {
    VARIANT v;
    v.vt = VT_NULL;
    Store(&v);
}

// Let: the source made a Variant and resolved, so an object gives its default property's
// value; a reference stores with the conversion of the storage it points at.
void VariantValue::StoreValue(Value *source) {
    VARIANT v;
    InitVariant(&v);
    MakeVariant(source, &v);
    if (!ErrorPending() && Resolve(&v)) StoreIntoVariantTaking(&value_, &v);
    ClearOut(&v);
}

void VariantValue::StoreVariant(const VARIANT *v) { StoreIntoVariant(&value_, v); }

int VariantValue::DimCount() {
    const VARIANT *last = FollowReferences(&value_);
    if (!(last->vt & VT_ARRAY)) return 0;
    SAFEARRAY *array = (last->vt & VT_BYREF) ? *last->pparray : last->parray;
    return array ? static_cast<int>(SafeArrayGetDim(array)) : 0;
}

VARTYPE VariantValue::VarType() { return EffectiveVarType(&value_); }

void VariantValue::FileIO(BinaryStream *stream, bool read) { VariantFileIO(stream, read, &value_); }

}  // namespace qv
