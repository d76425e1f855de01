// Element references: the element's own reference class inside a holder that keeps the
// array locked, forwarding every operation of the protocol to it.
#include "values/array_element.h"

#include "core/raise.h"

#include "values/file_forms.h"
#include "values/temporaries.h"
#include "values/value_streams.h"
#include "values/user_type.h"
#include "values/value_classes.h"

namespace qv {

namespace {

// Constructs a T in memory the caller supplies, so nothing comes from the heap and the object is
// ended by an explicit destructor call, not by delete. The cast to T::Storage gives each
// instantiation the same signature, which lets the table below hold them as plain function
// pointers. A class that outgrows the buffer stops the build at the assertion.
template <class T> Value *Build(void *memory, void *address) {
    static_assert(sizeof(T) <= kElementRefBytes, "element reference does not fit");
    return ::new (memory) T(static_cast<typename T::Storage *>(address));
}

// Variant, object, error and unknown elements are reached through a VariantValue that
// holds a by-reference Variant of the element's type.
Value *BuildVariantRef(void *memory, void *address, VARTYPE varType) {
    static_assert(sizeof(VariantValue) <= kElementRefBytes, "element reference does not fit");
    VariantValue *value = ::new (memory) VariantValue(StorageKind::Storage);
    VARIANT *v = value->VariantStorage();
    // VT_BYREF makes the Variant point at the element instead of holding a value of its own, so
    // reads and stores act on the array's memory. For an error element, VT_ERROR (10) becomes
    // 0x400A and the pointer set next is the element's address.
    V_VT(v) = static_cast<VARTYPE>(varType | VT_BYREF);
    V_BYREF(v) = address;
    return value;
}

// The reference classes by element type; the order is that of the codes.
struct ElementRefRow {
    TypeCode element;
    // Builds the reference in the given memory for the element at the given address; both lambdas
    // and Build instantiations fit this signature.
    Value *(*build)(void *memory, void *address);
};

// Fixed-length strings, user-defined types and objects have no row, because ConstructElementRef
// handles them before it searches here. A type code added without a row or a branch there ends in
// a null reference.
constexpr ElementRefRow kElementRefs[] = {
    {type_code::Error, [](void *m, void *a) { return BuildVariantRef(m, a, VT_ERROR); }},
    {type_code::Unknown, [](void *m, void *a) { return BuildVariantRef(m, a, VT_UNKNOWN); }},
    {type_code::Byte, Build<ByteRef>},
    {type_code::Boolean, Build<BooleanRef>},
    {type_code::Integer, Build<IntegerRef>},
    {type_code::Long, Build<LongRef>},
    {type_code::Single, Build<SingleRef>},
    {type_code::Double, Build<DoubleRef>},
    {type_code::Currency, Build<CurrencyRef>},
    {type_code::Date, Build<DateRef>},
    {type_code::String, [](void *m, void *a) -> Value * { return ::new (m) StringRef(static_cast<BSTR *>(a)); }},
    {type_code::Variant, [](void *m, void *a) { return BuildVariantRef(m, a, VT_VARIANT); }},
};

// The holder: lives on the ValueStack like any reference, forwards to the element's
// reference and unlocks the array when it is discarded.
class ArrayElementRef final : public Value {
public:
    // The inner reference may be null at construction, since it is built inside this object's own
    // storage and so needs the holder first. SetInner must follow before any other use: the
    // forwarding methods and the destructor dereference inner_ without a test.
    ArrayElementRef(SAFEARRAY *array, Value *inner)
        : Value(qv::StorageKind::Storage), array_(array), inner_(inner) {}
    // The inner reference was built by placement in storage_, so its destructor is called directly
    // and no memory is released for it. The unlock comes second, so the element's memory stays
    // pinned while the inner reference is being destroyed.
    ~ArrayElementRef() override {
        inner_->~Value();
        SafeArrayUnlock(array_);
    }

    // Hands out the buffer in which PushElementRef builds the inner reference.
    void *Storage() { return storage_; }
    void SetInner(Value *inner) { inner_ = inner; }

    void *Address() override { return inner_->Address(); }
    void GetVariant(VARIANT *out) override { inner_->GetVariant(out); }
    VARIANT_BOOL GetBoolean() override { return inner_->GetBoolean(); }
    BSTR GetString(bool convert) override { return inner_->GetString(convert); }
    BYTE GetByte() override { return inner_->GetByte(); }
    void GetCurrency(CY *out) override { inner_->GetCurrency(out); }
    void GetDate(DATE *out) override { inner_->GetDate(out); }
    double GetDouble() override { return inner_->GetDouble(); }
    IDispatch *GetObjectRef() override { return inner_->GetObjectRef(); }
    short GetInteger() override { return inner_->GetInteger(); }
    long GetLong() override { return inner_->GetLong(); }
    void GetError(SCODE *out) override { inner_->GetError(out); }
    float GetSingle() override { return inner_->GetSingle(); }
    IUnknown *GetUnknown() override { return inner_->GetUnknown(); }
    void StoreInto(Value *target) override { inner_->StoreInto(target); }
    // Ends the holder and its inner reference together, then returns the memory to the arena. The
    // size must equal the one passed to AllocateTemporary in PushElementRef, because the arena
    // subtracts it from its used count; a different size would shift the place of later
    // temporaries.
    void Discard() override {
        this->~ArrayElementRef();
        FreeTemporary(this, sizeof(ArrayElementRef));
    }
    void Erase() override { inner_->Erase(); }
    void BinaryOp(OperatorKind kind, Value *target, bool popLeft) override {
        inner_->BinaryOp(kind, target, popLeft);
    }
    void Index(int count, int mode) override { inner_->Index(count, mode); }
    void UnaryOp(OperatorKind kind, Value *target) override { inner_->UnaryOp(kind, target); }
    void ReDim(int count, VARTYPE elementType) override { inner_->ReDim(count, elementType); }
    bool IsArray() override { return inner_->IsArray(); }
    qv::StorageKind StorageKind() override { return qv::StorageKind::Storage; }
    bool IsDate() override { return inner_->IsDate(); }
    bool IsEmpty() override { return inner_->IsEmpty(); }
    bool IsMissing() override { return inner_->IsMissing(); }
    bool IsNull() override { return inner_->IsNull(); }
    bool IsNumeric() override { return inner_->IsNumeric(); }
    bool IsObject() override { return inner_->IsObject(); }
    int KindFlags() override { return inner_->KindFlags(); }
    long LBound(int dimension) override { return inner_->LBound(dimension); }
    void Print(TextSink *stream) override { inner_->Print(stream); }
    void Write(TextSink *stream, bool quoted) override { inner_->Write(stream, quoted); }
    Value *Copy() override { return inner_->Copy(); }
    Value *MakeRef() override { return inner_->MakeRef(); }
    void Clear() override { inner_->Clear(); }
    // Get and Put of an element go through its Variant form, as an element stored
    // through the array does; user-defined types have none and use their own.
    void Assign(Value *source, AssignMode mode) override {
        // For Get and Put, source is not a value to store but the file number, as the lines below
        // use it.
        bool file = mode == AssignMode::Get || mode == AssignMode::Put;
        // Ordinary assignments, and user-defined types in either direction, go straight to the
        // inner reference.
        if (!file || (inner_->KindFlags() & kKindUserType)) return inner_->Assign(source, mode);
        short number = source->GetInteger();
        // The conversion to a file number can raise an error, and the number must not be used to
        // look up a stream after that.
        if (ErrorPending()) return;
        BinaryStream *stream = FindOpenStream(number);
        if (!stream) return RaiseError(ErrorCode::FileNotOpen);
        // The flag is true for Get, which reads into the element, and false for Put. With Put and
        // a source of 3, the stream open as number 3 receives the element's value.
        ElementFileIO(stream, mode == AssignMode::Get, inner_);
    }
    void StoreArray(Value *source) override { inner_->StoreArray(source); }
    void StoreBoolean(VARIANT_BOOL v) override { inner_->StoreBoolean(v); }
    void StoreString(BSTR s) override { inner_->StoreString(s); }
    void StoreMid(BSTR text, long start, long length) override { inner_->StoreMid(text, start, length); }
    void StoreByte(BYTE v) override { inner_->StoreByte(v); }
    void StoreCurrency(CY v) override { inner_->StoreCurrency(v); }
    void StoreDate(DATE v) override { inner_->StoreDate(v); }
    void StoreDouble(double v) override { inner_->StoreDouble(v); }
    void StoreObject(IDispatch *object) override { inner_->StoreObject(object); }
    void StoreInteger(short v) override { inner_->StoreInteger(v); }
    void StoreLong(long v) override { inner_->StoreLong(v); }
    void StoreEmpty() override { inner_->StoreEmpty(); }
    void StoreNull() override { inner_->StoreNull(); }
    void StoreError(SCODE code) override { inner_->StoreError(code); }
    void StoreSingle(float v) override { inner_->StoreSingle(v); }
    void StoreUnknown(IUnknown *unknown) override { inner_->StoreUnknown(unknown); }
    void StoreValue(Value *source) override { inner_->StoreValue(source); }
    void StoreVariant(const VARIANT *v) override { inner_->StoreVariant(v); }
    VARIANT *VariantStorage() override { return inner_->VariantStorage(); }
    long UBound(int dimension) override { return inner_->UBound(dimension); }
    const UserTypeLayout *UserType() override { return inner_->UserType(); }
    int DimCount() override { return inner_->DimCount(); }
    long ByteSize() override { return inner_->ByteSize(); }
    VARTYPE VarType() override { return inner_->VarType(); }
    TypeCode TypeOf() override { return inner_->TypeOf(); }
    void FileIO(BinaryStream *stream, bool read) override { inner_->FileIO(stream, read); }
    bool IsError() override { return inner_->IsError(); }

private:
    // Locked once by PushElementRef and unlocked once by the destructor; the holder does not
    // destroy the array.
    SAFEARRAY *array_;
    // Points into storage_ of this same object, so a holder must stay where it was built: a
    // bytewise copy would still refer to the old buffer.
    Value *inner_;
    // Aligned to 8 and sized as ConstructElementRef requires of the memory it is given.
    alignas(8) unsigned char storage_[kElementRefBytes];
};

}  // namespace

// Tests the families of types first, since a fixed-length string, a user-defined type or an object
// class is recognised by a predicate and not by one code, and then searches the table for the
// simple types.
Value *ConstructElementRef(void *memory, void *address, TypeCode element, const UserTypeLayout *layout) {
    // Reduces the code to that of the element before any test, because the predicates and the
    // table compare element codes.
    element = ElementType(element);
    if (IsFixedStringType(element)) {
        static_assert(sizeof(FixedStringRef) <= kElementRefBytes, "element reference does not fit");
        return ::new (memory) FixedStringRef(static_cast<OLECHAR *>(address), element);
    }
    if (IsUserType(element)) {
        static_assert(sizeof(UserTypeValue) <= kElementRefBytes, "element reference does not fit");
        // The caller may pass no layout; it is then looked up from the type code.
        if (!layout) layout = FindUserType(element);
        return ::new (memory) UserTypeValue(static_cast<BYTE *>(address), layout);
    }
    // Whatever its class, an object element is reached as a by-reference VT_DISPATCH.
    if (IsObjectType(element)) return BuildVariantRef(memory, address, VT_DISPATCH);
    for (const ElementRefRow &row : kElementRefs) {
        if (row.element == element) return row.build(memory, address);
    }
    return nullptr;
}

// Builds in a fixed order: memory, holder, inner reference, lock. AllocateTemporary has already
// put the memory on the ValueStack when it returns, so a valid Value must be constructed there on
// each path that follows.
Value *PushElementRef(SAFEARRAY *array, void *address, TypeCode element, const UserTypeLayout *layout) {
    void *memory = AllocateTemporary(sizeof(ArrayElementRef));
    if (!memory) return nullptr;
    ArrayElementRef *holder = ::new (memory) ArrayElementRef(array, nullptr);
    holder->SetInArena();
    Value *inner = ConstructElementRef(holder->Storage(), address, element, layout);
    if (!inner) {
        // No element type of an array made here lacks a reference; stay a harmless Empty.
        inner = ::new (holder->Storage()) VariantValue(StorageKind::Storage);
        // The holder is returned even in this case, with the error pending, because it is already
        // on the stack and will be discarded like any other operand.
        RaiseError(ErrorCode::TypeMismatch);
    }
    holder->SetInner(inner);
    // Pairs with the unlock in the destructor. The early return above takes no lock, as no holder
    // exists there to release it.
    SafeArrayLock(array);
    return holder;
}

}  // namespace qv
