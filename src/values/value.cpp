// The Value protocol's defaults, Assign, and the plumbing of BinaryOp and UnaryOp around
// the operator semantics.
#include "values/value.h"

#include "core/call_out.h"
#include "core/raise.h"
#include "values/operators.h"
#include "values/operators_values.h"
#include "values/temporaries.h"
#include "values/text_forms.h"
#include "values/value_classes.h"
#include "values/value_streams.h"

namespace qv {

namespace {

void Mismatch() { RaiseError(ErrorCode::TypeMismatch); }

// A temporary can take a result in place when it already has the result's class: a
// Variant temporary takes any result, a typed one only its own type.
bool CanTakeInPlace(Value *value, const VARIANT *result) {
    if (value->StorageKind() != qv::StorageKind::Temporary) return false;
    if (value->VariantStorage()) return true;
    if ((value->KindFlags() & (kKindVariantOrObject | kKindArray)) != 0) return false;
    return value->VarType() == result->vt;
}

// Stores an owned result; a text is handed over rather than copied.
void StoreResult(VARIANT *result, Value *target) {
    if (result->vt == VT_BSTR) {
        BSTR text = result->bstrVal;
        result->vt = VT_EMPTY;
        return target->StoreString(text);
    }
    StoreVariantInto(result, target);
}

void TakeInPlace(Value *value, VARIANT *result) {
    if (VARIANT *v = value->VariantStorage()) {
        ClearOut(v);
        *v = *result;
        result->vt = VT_EMPTY;
        return;
    }
    StoreResult(result, value);
}

}  // namespace

void *Value::Address() { return nullptr; }
void Value::GetVariant(VARIANT *out) {
    ClearOut(out);
    Mismatch();
}
VARIANT_BOOL Value::GetBoolean() { return Mismatch(), VARIANT_FALSE; }
BSTR Value::GetString(bool) { return Mismatch(), nullptr; }
BYTE Value::GetByte() { return Mismatch(), 0; }
void Value::GetCurrency(CY *out) {
    out->int64 = 0;
    Mismatch();
}
void Value::GetDate(DATE *out) {
    *out = 0;
    Mismatch();
}
double Value::GetDouble() { return Mismatch(), 0.0; }
IDispatch *Value::GetObjectRef() { return Mismatch(), nullptr; }
short Value::GetInteger() { return Mismatch(), 0; }
long Value::GetLong() { return Mismatch(), 0; }
void Value::GetError(SCODE *out) {
    *out = 0;
    Mismatch();
}
float Value::GetSingle() { return Mismatch(), 0.0f; }
IUnknown *Value::GetUnknown() { return Mismatch(), nullptr; }
void Value::StoreInto(Value *) { Mismatch(); }
void Value::Erase() { Mismatch(); }
void Value::Index(int, int) { Mismatch(); }
void Value::ReDim(int, VARTYPE) { Mismatch(); }
bool Value::IsArray() { return false; }
qv::StorageKind Value::StorageKind() { return storageKind_; }
bool Value::IsDate() { return false; }
bool Value::IsEmpty() { return false; }
bool Value::IsMissing() { return false; }
bool Value::IsNull() { return false; }
bool Value::IsNumeric() { return false; }
bool Value::IsObject() { return false; }
int Value::KindFlags() { return 0; }
long Value::LBound(int) { return 0; }

void Value::Print(TextSink *stream) {
    VARIANT v;
    InitVariant(&v);
    MakeVariant(this, &v);
    if (!ErrorPending()) AppendDisplayForm(&v, stream);
    ClearOut(&v);
}

void Value::Write(TextSink *stream, bool quoted) {
    VARIANT v;
    InitVariant(&v);
    MakeVariant(this, &v);
    if (!ErrorPending()) AppendWriteForm(&v, stream, quoted);
    ClearOut(&v);
}

// The generic reference: a by-reference Variant of this value's type at its Address.
Value *Value::MakeRef() {
    void *address = Address();
    if (!address) return Mismatch(), nullptr;
    return PushReference(address, TypeOf());
}

void Value::Clear() {}

void Value::Assign(Value *source, AssignMode mode) {
    switch (mode) {
    case AssignMode::Let:
        if (VarType() == VT_BSTR && !(KindFlags() & kKindVariantOrObject)) {
            BSTR s = source->GetString(false);
            if (ErrorPending()) return SysFreeString(s);
            return StoreString(s);
        }
        return StoreValue(source);
    case AssignMode::Set:
        if (!(KindFlags() & kKindVariantOrObject)) return Mismatch();
        {
            IDispatch *object = source->GetObjectRef();
            if (!ErrorPending()) StoreObject(object);
        }
        return;
    case AssignMode::LSet:
    case AssignMode::RSet:
        return AssignAligned(source, mode == AssignMode::RSet);
    case AssignMode::Get:
    case AssignMode::Put:
        return AssignFile(source, mode == AssignMode::Get);
    }
    Mismatch();
}

// LSet and RSet: the source text aligned in the target's current length.
void Value::AssignAligned(Value *source, bool right) {
    if (VarType() != VT_BSTR && !VariantStorage()) return Mismatch();
    if (KindFlags() & (kKindArray | kKindUserType)) return Mismatch();
    VARIANT current;
    InitVariant(&current);
    MakeVariant(this, &current);
    BSTR target = ErrorPending() ? nullptr : VariantToString(&current, true);
    ClearOut(&current);
    BSTR text = ErrorPending() ? nullptr : source->GetString(false);
    if (!ErrorPending())
        StoreString(AlignText(target, SysStringLen(target), text, SysStringLen(text), right));
    SysFreeString(target);
    SysFreeString(text);
}

// Get and Put: the source is the stream number; the target transfers itself.
void Value::AssignFile(Value *source, bool read) {
    short number = source->GetInteger();
    if (ErrorPending()) return;
    BinaryStream *stream = FindOpenStream(number);
    if (!stream) return RaiseError(ErrorCode::FileNotOpen);
    FileIO(stream, read);
}

void Value::StoreArray(Value *) { Mismatch(); }
void Value::StoreBoolean(VARIANT_BOOL) { Mismatch(); }
void Value::StoreString(BSTR s) {
    SysFreeString(s);
    Mismatch();
}

// Mid on any value: read as String, replace in the copy, store the copy back.
void Value::StoreMid(BSTR text, long start, long length) {
    BSTR s = GetString(false);
    if (ErrorPending()) {
        SysFreeString(s);
        return SysFreeString(text);
    }
    long size = static_cast<long>(SysStringLen(s));
    for (long i = 0; i < length && start - 1 + i < size && i < static_cast<long>(SysStringLen(text)); ++i)
        s[start - 1 + i] = text[i];
    SysFreeString(text);
    StoreString(s);
}

void Value::StoreByte(BYTE) { Mismatch(); }
void Value::StoreCurrency(CY) { Mismatch(); }
void Value::StoreDate(DATE) { Mismatch(); }
void Value::StoreDouble(double) { Mismatch(); }
void Value::StoreObject(IDispatch *) { Mismatch(); }
void Value::StoreInteger(short) { Mismatch(); }
void Value::StoreLong(long) { Mismatch(); }
void Value::StoreEmpty() { Mismatch(); }
void Value::StoreNull() { RaiseError(ErrorCode::NullValueCannotUsedHere); }
void Value::StoreError(SCODE) { Mismatch(); }
void Value::StoreSingle(float) { Mismatch(); }
void Value::StoreUnknown(IUnknown *) { Mismatch(); }
void Value::StoreValue(Value *source) { source->StoreInto(this); }
void Value::StoreVariant(const VARIANT *) { Mismatch(); }
VARIANT *Value::VariantStorage() { return nullptr; }
long Value::UBound(int) { return 0; }
const UserTypeLayout *Value::UserType() { return nullptr; }
int Value::DimCount() { return 0; }
long Value::ByteSize() { return 0; }

TypeCode Value::TypeOf() {
    if (KindFlags() & kKindVariantOrObject) return type_code::Variant;
    return TypeCodeFromVarType(VarType());
}

// The raw storage in the type's storage size; classes with another file form override.
void Value::FileIO(BinaryStream *stream, bool read) {
    void *address = Address();
    long size = StorageSize(TypeOf());
    if (!address || size <= 0) return Mismatch();
    if (read) stream->Read(address, static_cast<uint32_t>(size));
    else stream->Write(address, static_cast<uint32_t>(size));
}

bool Value::IsError() { return false; }

namespace {
void PushResult(VARIANT *result, bool variantResult) {
    if (variantResult) PushVariantTaking(result);
    else PushFromVariantTaking(result);
}
}  // namespace

// The left operand is this; the right one is the top of the ValueStack.
// A result computed by the Variant rules stays a Variant, so that the next operator
// applies the Variant rules again (a typed Integer result would overflow where the
// Variant one widens).
void Value::BinaryOp(OperatorKind kind, Value *target, bool popLeft) {
    VARIANT result;
    InitVariant(&result);
    Value *right = StackTop(1);
    bool variantResult = ((KindFlags() | right->KindFlags()) & kKindVariantOrObject) != 0;
    bool computed = variantResult ? VariantNumberBinary(kind, this, right, &result)
                                  : TypedNumberBinary(kind, this, right, &result);
    if (!computed) ApplyBinaryOperator(kind, this, right, &result);
    StackPop(1);
    if (target) {
        if (popLeft) StackPop(1);
        StoreResult(&result, target);
    } else if (popLeft && (!variantResult || (KindFlags() & kKindVariantOrObject)) &&
               CanTakeInPlace(this, &result)) {
        TakeInPlace(this, &result);
    } else {
        if (popLeft) StackPop(1);
        PushResult(&result, variantResult);
    }
    ClearOut(&result);
}

// The operand is this, on top of the ValueStack unless a target is given.
void Value::UnaryOp(OperatorKind kind, Value *target) {
    VARIANT result;
    InitVariant(&result);
    ApplyUnaryOperator(kind, this, &result);
    if (target) {
        StoreResult(&result, target);
    } else if (CanTakeInPlace(this, &result)) {
        TakeInPlace(this, &result);
    } else {
        bool variantResult = (KindFlags() & kKindVariantOrObject) != 0;
        StackPop(1);
        PushResult(&result, variantResult);
    }
    ClearOut(&result);
}

}  // namespace qv
