// String values and references, and fixed-length string references.
#include <new>

#include "core/raise.h"
#include "core/call_out.h"
#include "values/file_forms.h"
#include "values/temporaries.h"
#include "values/value_classes.h"
#include "values/value_streams.h"

namespace qv {

namespace {

// A copy that cannot be had is out of memory, never an empty text.
BSTR Duplicate(BSTR s) {
    if (!s) return nullptr;
    BSTR copy = SysAllocStringLen(s, SysStringLen(s));
    if (!copy) RaiseError(ErrorCode::OutOfMemory);
    return copy;
}

// Replaces characters of text (length size) from the 1-based start, as many as length,
// the replacement and the rest of the text allow.
void ReplaceInPlace(OLECHAR *text, long size, BSTR replacement, long start, long length) {
    long available = static_cast<long>(SysStringLen(replacement));
    if (start < 1) return;
    for (long i = 0; i < length && i < available && start - 1 + i < size; ++i)
        text[start - 1 + i] = replacement[i];
}

}  // namespace

// ---- String values and references. ----

template <bool R> void StringValueOf<R>::GetVariant(VARIANT *out) {
    ClearOut(out);
    out->vt = VT_BSTR;
    out->bstrVal = Duplicate(Slot());
}

// The String class ignores convert: it is a string already.
template <bool R> BSTR StringValueOf<R>::GetString(bool) { return Duplicate(Slot()); }

template <bool R> void StringValueOf<R>::StoreInto(Value *target) {
    target->StoreString(Duplicate(Slot()));
}

template <bool R> void StringValueOf<R>::Discard() { DiscardFromArena(this); }

template <bool R> Value *StringValueOf<R>::Copy() { return PushString(Duplicate(Slot())); }

template <bool R> Value *StringValueOf<R>::MakeRef() {
    BSTR *target = &Slot();
    void *memory = AllocateTemporary(sizeof(StringRef));
    if (!memory) return nullptr;
    Value *reference = new (memory) StringRef(target);
    reference->SetInArena();
    return reference;
}

// A reference owns nothing; the variable it points at is cleared by its own storage.
template <bool R> void StringValueOf<R>::Clear() {
    if constexpr (R) return;
    SysFreeString(Slot());
    Slot() = nullptr;
}

template <bool R> void StringValueOf<R>::StoreString(BSTR s) {
    if (s == Slot()) return;
    SysFreeString(Slot());
    Slot() = s;
}

template <bool R> void StringValueOf<R>::StoreMid(BSTR text, long start, long length) {
    BSTR s = Slot();
    ReplaceInPlace(s, static_cast<long>(SysStringLen(s)), text, start, length);
    SysFreeString(text);
}

template <bool R> void StringValueOf<R>::StoreEmpty() { StoreString(nullptr); }

template <bool R> void StringValueOf<R>::StoreVariant(const VARIANT *v) {
    VARIANT text;
    InitVariant(&text);
    if (VariantRead(v, VT_BSTR, &text)) StoreString(text.bstrVal);
}

// A String by itself carries its length prefix only in Random mode.
template <bool R> void StringValueOf<R>::FileIO(BinaryStream *stream, bool read) {
    StringFileIO(stream, read, &Slot(), stream->RandomMode());
}

template class StringValueOf<false>;
template class StringValueOf<true>;

// ---- Fixed-length strings. ----

void FixedStringRef::GetVariant(VARIANT *out) {
    ClearOut(out);
    out->vt = VT_BSTR;
    out->bstrVal = GetString(false);
}

// Exactly the fixed length, trailing blanks and zero characters included.
BSTR FixedStringRef::GetString(bool) {
    BSTR s = SysAllocStringLen(chars_, static_cast<UINT>(Length()));
    if (!s && Length()) RaiseError(ErrorCode::OutOfMemory);
    return s;
}

void FixedStringRef::StoreInto(Value *target) { target->StoreString(GetString(false)); }
void FixedStringRef::Discard() { DiscardFromArena(this); }
Value *FixedStringRef::Copy() { return PushString(GetString(false)); }

Value *FixedStringRef::MakeRef() { return PushReference(chars_, type_); }

// At most the fixed length is copied; the remaining positions become blanks.
void FixedStringRef::StoreString(BSTR s) {
    long length = Length();
    long given = static_cast<long>(SysStringLen(s));
    for (long i = 0; i < length; ++i) chars_[i] = i < given ? s[i] : L' ';
    SysFreeString(s);
}

void FixedStringRef::StoreMid(BSTR text, long start, long length) {
    ReplaceInPlace(chars_, Length(), text, start, length);
    SysFreeString(text);
}

// Zero characters everywhere: the state of new storage.
void FixedStringRef::StoreEmpty() {
    for (long i = 0; i < Length(); ++i) chars_[i] = 0;
}

void FixedStringRef::StoreVariant(const VARIANT *v) {
    VARIANT text;
    InitVariant(&text);
    if (VariantRead(v, VT_BSTR, &text)) StoreString(text.bstrVal);
}

// Exactly the declared number of characters as ANSI bytes, never a prefix.
void FixedStringRef::FileIO(BinaryStream *stream, bool read) {
    UINT length = static_cast<UINT>(Length());
    if (read) ReadAnsiText(stream, chars_, length);
    else WriteAnsiText(stream, chars_, length);
}

}  // namespace qv
