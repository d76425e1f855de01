// ArrayValue: the array operations of the value protocol on the ValueStack, and the same
// operations for arrays held in Variants.
#include "values/array_value.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "core/engine_hooks.h"
#include "core/raise.h"
#include "values/array_element.h"
#include "values/array_file.h"
#include "values/array_text.h"
#include "values/file_forms.h"
#include "values/temporaries.h"
#include "values/text_forms.h"
#include "values/user_type.h"
#include "values/value_classes.h"
#include "values/value_streams.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

ArrayErrorObserver errorObserver = nullptr;

void Raise(ErrorCode code) {
    RaiseError(code);
    if (errorObserver) errorObserver(code);
}

// Raises what an array operation answered; true when it succeeded.
bool Check(ErrorCode result) {
    if (result == ErrorCode::None) return true;
    Raise(result);
    return false;
}

// The file statements' streams, seen as the array layer's stream. A failed transfer has
// raised its own error already; the code answered only stops the transfer.
class StreamAdapter final : public ArrayStream {
public:
    explicit StreamAdapter(BinaryStream *stream) : stream_(stream) {}
    bool IsRandom() const override { return stream_->RandomMode(); }
    ErrorCode Transfer(bool read, void *buffer, ULONG size, ULONG count) override {
        uint32_t bytes = size * count;
        bool done = read ? stream_->Read(buffer, bytes) : stream_->Write(buffer, bytes);
        return done ? ErrorCode::None : ErrorCode::ErrorOccurredDuringFileOperation;
    }

private:
    BinaryStream *stream_;
};

// The element type's name for the display form: the type keyword, "String * n" for
// fixed-length strings, the declared name of a user-defined type.
void AppendTypeName(TypeCode element, VARTYPE varType, const UserTypeLayout *layout, TextSink *sink) {
    if (IsFixedStringType(element)) {
        wchar_t text[32];
        int length = swprintf(text, 32, L"String * %ld", FixedStringLength(element));
        sink->Append(text, static_cast<UINT>(length > 0 ? length : 0));  // not a BSTR
    } else if (IsUserType(element)) {
        if (!layout) layout = FindUserType(element);
        sink->Append(layout && layout->name ? layout->name : L"");
    } else if (const wchar_t *name = ElementTypeName(varType)) {
        sink->Append(name);
    }
}

void AppendArrayDisplay(SAFEARRAY *array, TypeCode element, VARTYPE varType, const UserTypeLayout *layout,
                        TextSink *sink) {
    StringSink name;
    AppendTypeName(element, varType, layout, &name);
    BSTR text = ArrayDisplayText(array, name.Text());
    if (text) sink->Append(text);
    SysFreeString(text);
}

// The slot and element type of the array a Variant holds, through references.
bool VariantArraySlot(VARIANT *v, SAFEARRAY ***slot, VARTYPE *varType) {
    VARIANT *end = FollowReferences(v);
    if (!(V_VT(end) & VT_ARRAY)) return false;
    *slot = (V_VT(end) & VT_BYREF) ? V_ARRAYREF(end) : &V_ARRAY(end);
    *varType = static_cast<VARTYPE>(V_VT(end) & VT_TYPEMASK);
    return true;
}

TypeCode DynamicArrayCode(VARTYPE varType) {
    return WithDimensions(TypeCodeFromVarType(varType), type_code::kAnyDimensions);
}

// A copy of an automation element as a Variant of its own type.
bool ElementVariant(void *address, VARTYPE varType, VARIANT *out) {
    VARIANT reference;
    V_VT(&reference) = static_cast<VARTYPE>(varType | VT_BYREF);
    V_BYREF(&reference) = address;
    InitVariant(out);
    if (SUCCEEDED(VariantCopyInd(out, &reference))) return true;
    Raise(ErrorCode::OLEAutomationError);
    return false;
}

// The bounds of a ReDim, popped: lower then upper per dimension, first dimension lowest.
bool PopBounds(int count, DimensionRange *bounds) {
    if (count < 1 || count > kMaxArrayDimensions) {
        StackPop(count > 0 ? 2 * count : 0);
        Raise(count < 1 ? ErrorCode::ArrayHasDifferentNumberIndexes : ErrorCode::TooManyDimensionsMoreThan);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        bounds[i].lower = StackTop(2 * (count - i))->GetLong();
        bounds[i].upper = StackTop(2 * (count - i) - 1)->GetLong();
    }
    StackPop(2 * count);
    return !ErrorPending();
}

}  // namespace

// The display form of an array Variant, for the Variant display form.
void WriteVariantArrayDisplay(const VARIANT *v, TextSink *sink) {
    const VARIANT *end = FollowReferences(v);
    VARTYPE varType = static_cast<VARTYPE>(V_VT(end) & VT_TYPEMASK);
    SAFEARRAY *array = (V_VT(end) & VT_BYREF) ? *V_ARRAYREF(end) : V_ARRAY(end);
    AppendArrayDisplay(array, TypeCodeFromVarType(varType), varType, nullptr, sink);
}

ElementLayout LayoutOfType(TypeCode element, const UserTypeLayout *layout) {
    element = ElementType(element);
    if (IsFixedStringType(element)) return RawLayout(static_cast<ULONG>(FixedStringBytes(element)));
    if (IsUserType(element)) {
        if (!layout) layout = FindUserType(element);
        return RawLayout(layout ? layout->size : 0);
    }
    if (IsObjectType(element)) return AutomationLayout(VT_DISPATCH);
    if (element == type_code::Error) return AutomationLayout(VT_ERROR);
    if (element == type_code::Unknown) return AutomationLayout(VT_UNKNOWN);
    if (element == type_code::None || element == type_code::Null || element == type_code::AnyNumeric)
        return {VT_EMPTY, 0};
    return AutomationLayout(VarTypeFromTypeCode(element));
}

ArrayValue::ArrayValue(qv::StorageKind kind, TypeCode type, bool fixed, const UserTypeLayout *layout)
    : ArrayValue(kind, nullptr, type, fixed, true, layout) {}

ArrayValue::ArrayValue(qv::StorageKind kind, SAFEARRAY **slot, TypeCode type, bool fixed, bool owner,
                       const UserTypeLayout *layout)
    : Value(kind),
      slot_(slot ? slot : &own_),
      type_(type),
      layout_(LayoutOfType(type, layout)),
      userType_(layout ? layout : IsUserType(ElementType(type)) ? FindUserType(ElementType(type)) : nullptr),
      fixed_(fixed),
      owner_(owner) {}

ArrayValue::~ArrayValue() {
    if (owner_) Release();
}

void ArrayValue::Release() {
    ClearElements(*slot_, 0);
    DestroyArray(slot_);
}

bool ArrayValue::OwnsContents() const { return userType_ && userType_->HasOwnedContents(); }

void ArrayValue::ClearElements(SAFEARRAY *array, ULONG first) {
    if (!array || !OwnsContents()) return;
    BYTE *data = static_cast<BYTE *>(array->pvData);
    ULONG count = ElementCount(array);
    for (ULONG i = first; data && i < count; ++i) ClearUserTypeData(data + i * layout_.size, userType_);
}

// The copy holds the source's bytes, pointers to owned contents included; each element
// gets its own copies instead.
bool ArrayValue::CopyElements(SAFEARRAY *copy, SAFEARRAY *source) {
    if (!copy || !OwnsContents()) return true;
    BYTE *to = static_cast<BYTE *>(copy->pvData);
    const BYTE *from = static_cast<const BYTE *>(source->pvData);
    ULONG count = ElementCount(copy);
    for (ULONG i = 0; to && i < count; ++i) {
        memset(to + i * layout_.size, 0, layout_.size);
        CopyUserTypeData(to + i * layout_.size, from + i * layout_.size, userType_);
    }
    return true;
}

// Contents are released before the platform frees the bytes, so a locked array must be
// refused first: afterwards it would be too late to keep its elements.
bool ArrayValue::Unlocked() {
    if (!*slot_ || (*slot_)->cLocks == 0) return true;
    Raise(ErrorCode::AllocateLargeArray);
    return false;
}

bool ArrayValue::CreateDeclared(int count, const DimensionRange *bounds) {
    SAFEARRAY *array = nullptr;
    if (!Check(CreateArray(layout_, count, bounds, BoundsRule::Declared, &array))) return false;
    MarkFixed(array);
    Replace(array);
    return true;
}

void ArrayValue::Replace(SAFEARRAY *array) {
    Release();
    *slot_ = array;
}

void ArrayValue::GetVariant(VARIANT *out) {
    ClearOut(out);
    VARTYPE varType = VarType();
    if (ErrorPending()) return;
    SAFEARRAY *copy = nullptr;
    if (!Check(CopyArray(*slot_, &copy))) return;
    CopyElements(copy, *slot_);
    V_VT(out) = varType;
    V_ARRAY(out) = copy;
}

BSTR ArrayValue::GetString(bool convert) {
    if (layout_.varType != VT_UI1) {
        Raise(ErrorCode::TypeMismatch);
        return nullptr;
    }
    BSTR text = nullptr;
    Check(StringFromByteArray(*slot_, &text));
    return text;
}

// A Variant target receives a copy of the array in Variant form; array targets copy
// from this value directly.
void ArrayValue::StoreInto(Value *target) {
    if (!target->VariantStorage()) {
        target->StoreArray(this);
        return;
    }
    VARIANT copy;
    InitVariant(&copy);
    GetVariant(&copy);
    if (!ErrorPending()) target->StoreVariant(&copy);
    ClearOut(&copy);
}

void ArrayValue::Discard() {
    // Variables keep their array; temporaries and pushed references go with the pop.
    if (!InArena()) return;
    this->~ArrayValue();
    FreeTemporary(this, sizeof(ArrayValue));
}

void ArrayValue::Erase() {
    if (!Unlocked()) return;
    ClearElements(*slot_, 0);
    Check(EraseArray(slot_, fixed_ || IsFixedArray(*slot_)));
}

bool ArrayValue::PopIndexes(int count, long *indexes) {
    for (int i = 0; i < count; ++i) indexes[i] = StackTop(count - i)->GetLong();
    StackPop(count);
    return !ErrorPending();
}

void ArrayValue::Index(int count, int mode) {
    if (mode == kIndexRead) ReadElement(count);
    else StoreElement(count, mode);
}

// Reading: storage gives a locked reference, a temporary a copy of the element; this
// value is popped before the result is pushed, so nothing of it is used after the pop.
void ArrayValue::ReadElement(int count) {
    TypeCode element = ElementType(type_);
    const UserTypeLayout *userType = userType_;
    if (!*slot_ || count != DimensionCount(*slot_) || count > kMaxArrayDimensions) {
        StackPop(count + 1);
        Raise(ErrorCode::ArrayHasDifferentNumberIndexes);
        PushDefault(element);
        return;
    }
    long indexes[kMaxArrayDimensions];
    void *address = nullptr;
    bool found = PopIndexes(count, indexes) && Check(ElementAddress(*slot_, count, indexes, &address));
    SAFEARRAY *array = *slot_;
    VARTYPE varType = layout_.varType;
    if (found && storageKind_ != qv::StorageKind::Temporary) {
        SafeArrayLock(array);  // held across the pop of a pushed reference to this array
        StackPop(1);
        PushElementRef(array, address, element, userType);
        SafeArrayUnlock(array);
        return;
    }
    VARIANT copy;
    InitVariant(&copy);
    bool copied = found && varType != VT_EMPTY && ElementVariant(address, varType, &copy);
    StackPop(1);
    // A Variant element stays a Variant: its value's class must not change how
    // operators treat it.
    if (!copied) PushDefault(element);
    else if (varType == VT_VARIANT) PushVariantTaking(&copy);
    else PushFromVariantTaking(&copy);
}

// Storing: the value (or for Get and Put the stream number) lies below this value.
void ArrayValue::StoreElement(int count, int mode) {
    if (!*slot_ || count != DimensionCount(*slot_) || count > kMaxArrayDimensions) {
        StackPop(count + 2);
        Raise(ErrorCode::ArrayHasDifferentNumberIndexes);
        return;
    }
    long indexes[kMaxArrayDimensions];
    void *address = nullptr;
    if (!PopIndexes(count, indexes) || !Check(ElementAddress(*slot_, count, indexes, &address))) {
        StackPop(2);
        return;
    }
    Value *source = StackTop(2);
    alignas(8) unsigned char memory[kElementRefBytes];
    Value *element = ConstructElementRef(memory, address, type_, userType_);
    if (!element) {
        Raise(ErrorCode::TypeMismatch);
    } else if (mode == static_cast<int>(AssignMode::Get) || mode == static_cast<int>(AssignMode::Put)) {
        TransferElement(source, element, address, mode == static_cast<int>(AssignMode::Get));
    } else {
        element->Assign(source, static_cast<AssignMode>(mode));
    }
    if (element) element->~Value();
    StackPop(2);
}

// Get and Put of one element go through its Variant form, whatever the element type,
// exactly as a Variant variable's transfer does.
void ArrayValue::TransferElement(Value *streamNumber, Value *element, void *, bool read) {
    BinaryStream *stream = FindOpenStream(streamNumber->GetInteger());
    if (ErrorPending()) return;
    if (!stream) {
        Raise(ErrorCode::FileNotOpen);
        return;
    }
    ElementFileIO(stream, read, element);
}

void ArrayValue::ReDim(int count, VARTYPE elementType) {
    DimensionRange bounds[kMaxArrayDimensions];
    if (!PopBounds(count, bounds)) return;
    if (fixed_) {
        // A fixed array is made once, with its declared bounds, and keeps its shape.
        if (*slot_) Raise(ErrorCode::ExpectingDynamicArrayVar);
        else CreateDeclared(count, bounds);
        return;
    }
    bool preserve = elementType != VT_EMPTY;
    if (OwnsContents() && *slot_) {
        if (!Unlocked()) return;
        if (!preserve) {
            ClearElements(*slot_, 0);
        } else if (Check(CheckPreservingRedim(*slot_, count, bounds))) {
            // Only the last dimension changes: the cells that go are the last ones.
            ULONG kept = ElementCount(*slot_) / (*slot_)->rgsabound[0].cElements *
                         static_cast<ULONG>(bounds[count - 1].upper - bounds[count - 1].lower + 1);
            ClearElements(*slot_, kept);
        } else {
            return;
        }
    }
    Check(RedimArray(slot_, layout_, count, bounds, preserve));
}

long ArrayValue::LBound(int dimension) {
    long bound = -1;
    Check(ArrayBound(*slot_, dimension, false, &bound));
    return bound;
}

long ArrayValue::UBound(int dimension) {
    long bound = -1;
    Check(ArrayBound(*slot_, dimension, true, &bound));
    return bound;
}

void ArrayValue::Print(TextSink *stream) {
    AppendArrayDisplay(*slot_, ElementType(type_), layout_.varType, userType_, stream);
}

void ArrayValue::Write(TextSink *stream, bool quoted) { Raise(ErrorCode::TypeMismatch); }

Value *ArrayValue::Copy() {
    SAFEARRAY *copy = nullptr;
    if (!Check(CopyArray(*slot_, &copy))) return nullptr;
    CopyElements(copy, *slot_);
    return PushArray(copy, type_);
}

Value *ArrayValue::MakeRef() { return PushArrayReference(slot_, type_, fixed_, userType_); }

void ArrayValue::Clear() {
    if (owner_) Release();
}

// Whole-array assignment from another array value or an array Variant of the same
// element type. A fixed array keeps its shape, so it takes no array as a whole.
void ArrayValue::StoreArray(Value *source) {
    SAFEARRAY **sourceSlot = nullptr;
    VARTYPE sourceType = VT_EMPTY;
    if (VARIANT *v = source->VariantStorage()) {
        VariantArraySlot(v, &sourceSlot, &sourceType);
    } else if (source->KindFlags() & kKindArray) {
        ArrayValue *array = static_cast<ArrayValue *>(source);  // the only class of that kind
        if (ElementType(array->TypeOf()) == ElementType(type_)) {
            sourceSlot = array->Slot();
            sourceType = array->Layout().varType;
            if (sourceType == VT_EMPTY) {
                AssignRaw(*sourceSlot);
                return;
            }
        }
    }
    if (!sourceSlot) {
        Raise(ErrorCode::TypeMismatch);
        return;
    }
    AssignFrom(*sourceSlot, sourceType);
}

// Fixed-length strings and user-defined types, from an array of the same element code.
void ArrayValue::AssignRaw(SAFEARRAY *source) {
    if (fixed_ || !Unlocked()) {
        if (fixed_) Raise(ErrorCode::TypeMismatch);
        return;
    }
    if (source == *slot_) return;
    SAFEARRAY *copy = nullptr;
    if (!Check(CopyArray(source, &copy))) return;
    CopyElements(copy, source);
    Replace(copy);
}

void ArrayValue::AssignFrom(SAFEARRAY *source, VARTYPE sourceType) {
    if (sourceType != layout_.varType || layout_.varType == VT_EMPTY || fixed_) {
        Raise(ErrorCode::TypeMismatch);
        return;
    }
    Check(AssignArray(slot_, source));
}

void ArrayValue::StoreString(BSTR s) {
    if (layout_.varType != VT_UI1 || fixed_) {
        SysFreeString(s);
        Raise(ErrorCode::TypeMismatch);
        return;
    }
    Check(ByteArrayFromString(slot_, s));
}

void ArrayValue::StoreVariant(const VARIANT *v) {
    SAFEARRAY **sourceSlot = nullptr;
    VARTYPE sourceType = VT_EMPTY;
    if (VariantArraySlot(const_cast<VARIANT *>(v), &sourceSlot, &sourceType)) {
        AssignFrom(*sourceSlot, sourceType);
        return;
    }
    const VARIANT *end = FollowReferences(v);
    if (EffectiveVarType(end) == VT_BSTR && layout_.varType == VT_UI1) {
        StoreString(VariantToString(end));
        return;
    }
    Raise(ErrorCode::TypeMismatch);
}

VARTYPE ArrayValue::VarType() {
    if (layout_.varType == VT_EMPTY) {
        // Fixed-length strings and user-defined types have no Variant array form.
        Raise(ErrorCode::TypeMismatch);
        return VT_EMPTY;
    }
    return static_cast<VARTYPE>(layout_.varType | VT_ARRAY);
}

void ArrayValue::FileIO(BinaryStream *stream, bool read) {
    StreamAdapter adapter(stream);
    if (!userType_) {
        RawElements raw = IsFixedStringType(ElementType(type_)) ? RawElements::FixedStrings : RawElements::Bytes;
        Check(ArrayFileIO(adapter, read, slot_, layout_, fixed_, raw));
        return;
    }
    // User-defined types go element by element in their own form, stopping at an error.
    if (read && !fixed_ && stream->RandomMode()) {
        // The descriptor replaces the array: its contents go first.
        if (!Unlocked()) return;
        ClearElements(*slot_, 0);
    }
    if (!Check(ArrayDescriptorFileIO(adapter, read, slot_, layout_, fixed_))) return;
    SAFEARRAY *array = *slot_;
    ULONG count = ElementCount(array);
    BYTE *data = array ? static_cast<BYTE *>(array->pvData) : nullptr;
    for (ULONG i = 0; data && i < count && !ErrorPending(); ++i) {
        UserTypeValue element(data + i * layout_.size, userType_);
        element.FileIO(stream, read);
    }
}

void SetArrayErrorObserver(ArrayErrorObserver observer) { errorObserver = observer; }

size_t ArrayStorageSize() { return sizeof(ArrayValue); }

ArrayValue *ConstructArrayStorage(void *memory, TypeCode type, int count, const DimensionRange *declared,
                                  const UserTypeLayout *layout) {
    bool fixed = declared && count > 0;
    ArrayValue *value = ::new (memory) ArrayValue(qv::StorageKind::Storage, type, fixed, layout);
    if (fixed) value->CreateDeclared(count, declared);
    return value;
}

ArrayValue *PushArray(SAFEARRAY *array, TypeCode type) {
    void *memory = AllocateTemporary(sizeof(ArrayValue));
    if (!memory) {
        DestroyArray(&array);
        return nullptr;
    }
    ArrayValue *value = ::new (memory) ArrayValue(qv::StorageKind::Temporary, type, false);
    value->SetInArena();
    *value->Slot() = array;
    return value;
}

ArrayValue *PushArrayReference(SAFEARRAY **slot, TypeCode type, bool fixed, const UserTypeLayout *layout) {
    void *memory = AllocateTemporary(sizeof(ArrayValue));
    if (!memory) return nullptr;
    ArrayValue *value = ::new (memory) ArrayValue(qv::StorageKind::Storage, slot, type, fixed, false, layout);
    value->SetInArena();
    return value;
}

void RedimVariantArray(VARIANT *v, int count, VARTYPE elementType) {
    SAFEARRAY **slot = nullptr;
    VARTYPE varType = VT_EMPTY;
    if (!VariantArraySlot(v, &slot, &varType)) {
        VARIANT *end = FollowReferences(v);
        if (V_VT(end) & VT_BYREF) {
            StackPop(count > 0 ? 2 * count : 0);
            Raise(ErrorCode::TypeMismatch);  // a reference to a scalar of another type
            return;
        }
        ClearOut(end);
        varType = elementType == VT_EMPTY ? static_cast<VARTYPE>(VT_VARIANT) : elementType;
        V_VT(end) = static_cast<VARTYPE>(varType | VT_ARRAY);
        V_ARRAY(end) = nullptr;
        slot = &V_ARRAY(end);
    }
    // A Variant referring to a fixed array must not change its shape.
    ArrayValue array(qv::StorageKind::Storage, slot, DynamicArrayCode(varType), IsFixedArray(*slot), false);
    array.ReDim(count, varType);  // a Variant's array keeps its elements
}

void EraseVariantArray(VARIANT *v) {
    SAFEARRAY **slot = nullptr;
    VARTYPE varType = VT_EMPTY;
    if (!VariantArraySlot(v, &slot, &varType)) {
        Raise(ErrorCode::TypeMismatch);
        return;
    }
    Check(EraseArray(slot, IsFixedArray(*slot)));
}

long VariantArrayBound(VARIANT *v, int dimension, bool upper) {
    SAFEARRAY **slot = nullptr;
    VARTYPE varType = VT_EMPTY;
    if (!VariantArraySlot(v, &slot, &varType)) {
        Raise(ErrorCode::TypeMismatch);
        return -1;
    }
    long bound = -1;
    Check(ArrayBound(*slot, dimension, upper, &bound));
    return bound;
}

void IndexVariantArray(Value *self, VARIANT *v, int count, int mode) {
    SAFEARRAY **slot = nullptr;
    VARTYPE varType = VT_EMPTY;
    if (!VariantArraySlot(v, &slot, &varType)) {
        if (EffectiveVarType(v) == VT_DISPATCH && Hooks().indexObject) return Hooks().indexObject(count, mode);
        StackPop(count + (mode == kIndexRead ? 1 : 2));
        Raise(ErrorCode::TypeMismatch);
        if (mode == kIndexRead) PushDefault(type_code::Variant);
        return;
    }
    // A Variant that refers to its array (a by-reference argument, a temporary holding a
    // reference to a variable) reaches storage: its elements are read as references.
    qv::StorageKind kind = (V_VT(v) & VT_BYREF) ? qv::StorageKind::Storage : self->StorageKind();
    ArrayValue array(kind, slot, DynamicArrayCode(varType), false, false);
    array.Index(count, mode);
}

void FillFromStack(SAFEARRAY **slot, int n) {
    DimensionRange bounds = {0, n - 1};
    SAFEARRAY *array = nullptr;
    ErrorCode made = EraseArray(slot, false);
    if (made == ErrorCode::None)
        made = CreateArray(AutomationLayout(VT_VARIANT), 1, &bounds, BoundsRule::EmptyAllowed, &array);
    VARIANT *cells = nullptr;
    if (made == ErrorCode::None && n > 0 && FAILED(SafeArrayAccessData(array, reinterpret_cast<void **>(&cells))))
        made = ErrorCode::AllocateLargeArray;
    if (made != ErrorCode::None) {
        DestroyArray(&array);
        StackPop(n);
        Raise(made);
        return;
    }
    for (int i = n - 1; i >= 0; --i) {
        MakeVariant(StackTop(1), &cells[i]);
        StackPop(1);
    }
    if (n > 0) SafeArrayUnaccessData(array);
    *slot = array;
}

}  // namespace qv
