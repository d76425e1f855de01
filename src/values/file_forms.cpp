// Binary file forms shared by the value classes: ANSI texts, Strings and Variants.
#include "values/file_forms.h"

#include <string.h>

#include "core/call_out.h"
#include "core/raise.h"
#include "values/value.h"
#include "values/value_streams.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

// Texts are converted in chunks, so no transfer needs a heap buffer of its own.
constexpr UINT kChunk = 256;

bool FileError() {
    RaiseError(ErrorCode::ErrorOccurredDuringFileOperation);
    return false;
}

bool TypeMismatch() {
    RaiseError(ErrorCode::TypeMismatch);
    return false;
}

// A result of -1 marks a type without fixed-size data: Empty, Null and Strings, which the callers
// handle apart, and types this form cannot hold.
long DataSize(VARTYPE vt) {
    switch (vt) {
    case VT_UI1: return 1;
    case VT_I2: case VT_BOOL: return 2;
    case VT_I4: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: case VT_CY: case VT_DATE: return 8;
    default: return -1;
    }
}

bool WriteVariant(BinaryStream *stream, const VARIANT *v) {
    const VARIANT *f = FollowReferences(v);
    VARTYPE vt = static_cast<VARTYPE>(f->vt & ~VT_BYREF);
    if ((vt & VT_ARRAY) || vt == VT_DISPATCH || vt == VT_UNKNOWN) return TypeMismatch();
    VARIANT value;
    InitVariant(&value);
    if (FAILED(CopyIndirect(&value, f))) return FileError();
    SHORT type = static_cast<SHORT>(vt);
    bool ok = stream->Write(&type, sizeof type);
    if (ok && vt == VT_BSTR) ok = StringFileIO(stream, false, &value.bstrVal, true);
    else if (ok && DataSize(vt) > 0) ok = stream->Write(&value.bVal, DataSize(vt));
    else if (ok && vt != VT_EMPTY && vt != VT_NULL) ok = TypeMismatch();
    ClearOut(&value);
    return ok;
}

bool ReadVariantValue(BinaryStream *stream, VARIANT *value) {
    SHORT type = 0;
    if (!stream->Read(&type, sizeof type)) return false;
    VARTYPE vt = static_cast<VARTYPE>(type);
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return TypeMismatch();
    value->vt = vt;
    if (vt == VT_EMPTY || vt == VT_NULL) return true;
    if (vt == VT_BSTR) {
        // Must be null first: StringFileIO measures and frees the old text, and the caller clears
        // value even when the read fails.
        value->bstrVal = nullptr;
        return StringFileIO(stream, true, &value->bstrVal, true);
    }
    if (DataSize(vt) < 0) {
        // A type not supported here must not stay in vt, because the caller's VariantClear acts on
        // it.
        value->vt = VT_EMPTY;
        return FileError();
    }
    return stream->Read(&value->bVal, DataSize(vt));
}

}  // namespace

bool WriteAnsiText(BinaryStream *stream, const OLECHAR *text, UINT count) {
    char bytes[kChunk];
    // A text of 300 characters goes out as 256 and then 44 bytes; an empty one writes nothing and
    // succeeds.
    for (UINT done = 0; done < count;) {
        UINT n = count - done < kChunk ? count - done : kChunk;
        int made = WideCharToMultiByte(CP_ACP, 0, text + done, static_cast<int>(n), bytes,
                                       static_cast<int>(n), nullptr, nullptr);
        // Keeps one byte per character: a short result is filled up with question marks, and a
        // failed conversion returns 0, so its whole chunk becomes question marks.
        if (made != static_cast<int>(n)) memset(bytes + (made > 0 ? made : 0), '?', n - (made > 0 ? made : 0));
        if (!stream->Write(bytes, n)) return false;
        done += n;
    }
    return true;
}

bool ReadAnsiText(BinaryStream *stream, OLECHAR *text, UINT count) {
    char bytes[kChunk];
    for (UINT done = 0; done < count;) {
        UINT n = count - done < kChunk ? count - done : kChunk;
        if (!stream->Read(bytes, n)) return false;
        int made = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(n), text + done, static_cast<int>(n));
        // Characters the conversion did not produce take the byte's own value. The unsigned cast
        // prevents sign extension: byte 0xE9 gives 0x00E9, not 0xFFE9.
        for (UINT i = made > 0 ? made : 0; i < n; ++i) text[done + i] = static_cast<unsigned char>(bytes[i]);
        done += n;
    }
    return true;
}

bool StringFileIO(BinaryStream *stream, bool read, BSTR *text, bool prefixed) {
    if (!read) {
        UINT length = SysStringLen(*text);
        // Applies to unprefixed texts too, and keeps the cast to SHORT from turning negative,
        // which reading rejects.
        if (length > kMaxFileStringLength) return FileError();
        SHORT count = static_cast<SHORT>(length);
        if (prefixed && !stream->Write(&count, sizeof count)) return false;
        return WriteAnsiText(stream, *text, length);
    }
    // Without a prefix the present text decides how many bytes are read, so a null String reads
    // none.
    UINT length = SysStringLen(*text);
    if (prefixed) {
        SHORT count = 0;
        if (!stream->Read(&count, sizeof count)) return false;
        if (count < 0) return FileError();
        length = static_cast<UINT>(count);
    }
    BSTR result = length ? SysAllocStringLen(nullptr, length) : nullptr;
    if (length && !result) return RaiseError(ErrorCode::OutOfMemory), false;
    if (!ReadAnsiText(stream, result, length)) {
        SysFreeString(result);
        return false;
    }
    // The old text is released only once the new one is complete; a failed read leaves *text as it
    // was.
    SysFreeString(*text);
    *text = result;
    return true;
}

bool VariantFileIO(BinaryStream *stream, bool read, VARIANT *v) {
    if (!read) return WriteVariant(stream, v);
    VARIANT value;
    InitVariant(&value);
    if (!ReadVariantValue(stream, &value)) {
        ClearOut(&value);
        return false;
    }
    StoreIntoVariantTaking(v, &value);
    ClearOut(&value);
    return !ErrorPending();
}

void ElementFileIO(BinaryStream *stream, bool read, Value *element) {
    VARIANT v;
    InitVariant(&v);
    if (read) {
        if (VariantFileIO(stream, true, &v)) element->StoreVariant(&v);
    } else {
        element->GetVariant(&v);
        if (!ErrorPending()) VariantFileIO(stream, false, &v);
    }
    ClearOut(&v);
}

}  // namespace qv
