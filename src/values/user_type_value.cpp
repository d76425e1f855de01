// Values of user-defined types: Let as a byte copy or element by element, LSet, Clear,
// the file form and the display form.
#include <string.h>

#include "core/raise.h"
#include "core/call_out.h"
#include "values/file_forms.h"
#include "values/temporaries.h"
#include "values/text_forms.h"
#include "values/user_type.h"
#include "values/value_classes.h"
#include "values/value_streams.h"

namespace qv {

namespace {

long ElementSize(const UserTypeElement &e) {
    return IsUserType(e.type) && e.userType ? static_cast<long>(e.userType->size) : StorageSize(e.type);
}

// One element position of an element with owned contents (or a nested type).
void CopyElement(const UserTypeElement &e, BYTE *to, const BYTE *from) {
    TypeCode t = ElementType(e.type);
    if (t == type_code::String) {
        BSTR source = *reinterpret_cast<const BSTR *>(from);
        BSTR *target = reinterpret_cast<BSTR *>(to);
        BSTR copy = source ? SysAllocStringLen(source, SysStringLen(source)) : nullptr;
        SysFreeString(*target);
        *target = copy;
    } else if (t == type_code::Variant) {
        VariantCopy(reinterpret_cast<VARIANT *>(to), const_cast<VARIANT *>(reinterpret_cast<const VARIANT *>(from)));
    } else if (IsObjectType(t)) {
        IDispatch *source = *reinterpret_cast<IDispatch *const *>(from);
        IDispatch **target = reinterpret_cast<IDispatch **>(to);
        if (source) source->AddRef();
        ReleaseOut(*target);
        *target = source;
    } else if (IsUserType(t) && e.userType) {
        CopyUserTypeData(to, from, e.userType);
    } else {
        memcpy(to, from, ElementSize(e));
    }
}

void ClearElement(const UserTypeElement &e, BYTE *data) {
    TypeCode t = ElementType(e.type);
    if (t == type_code::String) {
        SysFreeString(*reinterpret_cast<BSTR *>(data));
        *reinterpret_cast<BSTR *>(data) = nullptr;
    } else if (t == type_code::Variant) {
        ClearOut(reinterpret_cast<VARIANT *>(data));
    } else if (IsObjectType(t)) {
        IDispatch **object = reinterpret_cast<IDispatch **>(data);
        ReleaseOut(*object);
        *object = nullptr;
    } else if (IsUserType(t) && e.userType) {
        ClearUserTypeData(data, e.userType);
    } else {
        memset(data, 0, ElementSize(e));
    }
}

bool ElementFileIO(const UserTypeElement &e, BinaryStream *stream, bool read, BYTE *data);

bool UserTypeFileIO(BinaryStream *stream, bool read, BYTE *data, const UserTypeLayout *layout) {
    for (int i = 0; i < layout->elementCount; ++i) {
        const UserTypeElement &e = layout->elements[i];
        long size = ElementSize(e);
        for (long k = 0; k < e.ElementCount(); ++k)
            if (!ElementFileIO(e, stream, read, data + e.offset + k * size)) return false;
    }
    return true;
}

// Each element in its own form: Strings with their length prefix (they are part of a
// larger value), fixed-length strings as their characters, numbers as their bytes.
bool ElementFileIO(const UserTypeElement &e, BinaryStream *stream, bool read, BYTE *data) {
    TypeCode t = ElementType(e.type);
    if (t == type_code::String) return StringFileIO(stream, read, reinterpret_cast<BSTR *>(data), true);
    if (t == type_code::Variant) return VariantFileIO(stream, read, reinterpret_cast<VARIANT *>(data));
    if (IsFixedStringType(t)) {
        UINT length = static_cast<UINT>(FixedStringLength(t));
        OLECHAR *chars = reinterpret_cast<OLECHAR *>(data);
        return read ? ReadAnsiText(stream, chars, length) : WriteAnsiText(stream, chars, length);
    }
    if (IsUserType(t) && e.userType) return UserTypeFileIO(stream, read, data, e.userType);
    long size = StorageSize(t);
    if (IsObjectType(t) || t == type_code::Unknown || size <= 0) {
        RaiseError(ErrorCode::TypeMismatch);
        return false;
    }
    return read ? stream->Read(data, size) : stream->Write(data, size);
}

}  // namespace

// A type without owned contents is copied as its bytes; otherwise plain elements as
// bytes and the others by their own Let, one position of an inline array at a time.
void CopyUserTypeData(BYTE *target, const BYTE *source, const UserTypeLayout *layout) {
    if (target == source) return;
    if (!layout->HasOwnedContents()) {
        memmove(target, source, layout->size);
        return;
    }
    for (int i = 0; i < layout->elementCount; ++i) {
        const UserTypeElement &e = layout->elements[i];
        long size = ElementSize(e);
        for (long k = 0; k < e.ElementCount(); ++k)
            CopyElement(e, target + e.offset + k * size, source + e.offset + k * size);
    }
}

void ClearUserTypeData(BYTE *data, const UserTypeLayout *layout) {
    if (!layout->HasOwnedContents()) return;
    for (int i = 0; i < layout->elementCount; ++i) {
        const UserTypeElement &e = layout->elements[i];
        long size = ElementSize(e);
        for (long k = 0; k < e.ElementCount(); ++k) ClearElement(e, data + e.offset + k * size);
    }
}

// Let: only a value of the same user-defined type can be assigned.
void UserTypeValue::StoreInto(Value *target) {
    const UserTypeLayout *other = target->UserType();
    bool same = other == layout_ || (other && other->code == layout_->code && other->size == layout_->size);
    if (!same || !target->Address())
        return RaiseError(ErrorCode::TypeMismatch);
    CopyUserTypeData(static_cast<BYTE *>(target->Address()), data_, layout_);
}

void UserTypeValue::Discard() { DiscardFromArena(this); }

Value *UserTypeValue::MakeRef() { return PushReference(data_, layout_->code, layout_); }

void UserTypeValue::Print(TextSink *stream) {
    stream->Append(L"{");
    stream->Append(layout_->name ? layout_->name : L"");
    stream->Append(L"@");
    AppendAddress(data_, stream);
    stream->Append(L"}");
}

void UserTypeValue::Clear() { ClearUserTypeData(data_, layout_); }

void UserTypeValue::Assign(Value *source, AssignMode mode) {
    switch (mode) {
    case AssignMode::Let: return StoreValue(source);
    case AssignMode::LSet: {
        // Only types without owned contents reach here, so the bytes are the whole value.
        long size = source->ByteSize() < ByteSize() ? source->ByteSize() : ByteSize();
        if (!(source->KindFlags() & kKindUserType) || !source->Address())
            return RaiseError(ErrorCode::TypeMismatch);
        memmove(data_, source->Address(), size);
        return;
    }
    case AssignMode::Get:
    case AssignMode::Put: return Value::Assign(source, mode);
    default: return RaiseError(ErrorCode::TypeMismatch);
    }
}

long UserTypeValue::ByteSize() { return static_cast<long>(layout_->size); }

VARTYPE UserTypeValue::VarType() {
    RaiseError(ErrorCode::TypeMismatch);
    return VT_EMPTY;
}

TypeCode UserTypeValue::TypeOf() { return layout_->code; }

void UserTypeValue::FileIO(BinaryStream *stream, bool read) {
    UserTypeFileIO(stream, read, data_, layout_);
}

}  // namespace qv
