// The binary file form of arrays and Variants for Get and Put.
#include "values/array_file.h"

#include <string.h>

#include <vector>

#include "core/call_out.h"
#include "quorvel.h"

namespace qv {

namespace {

// Bytes of the Variant types that are stored as their raw value; 0 for the types that
// carry nothing (Empty, Null). The order is that of the Variant type numbers.
struct VariantDataRow {
    // The Variant type number, without VT_BYREF or VT_ARRAY.
    VARTYPE varType;
    // Bytes copied between the file and the Variant's data union.
    ULONG size;
};

// VT_BSTR has no row, as its length varies; ReadVariant and WriteVariant test for it separately.
// Object types and arrays have none either, and so are refused.
constexpr VariantDataRow kVariantData[] = {
    {VT_EMPTY, 0}, {VT_NULL, 0}, {VT_I2, 2},    {VT_I4, 4},    {VT_R4, 4},   {VT_R8, 8},
    {VT_CY, 8},    {VT_DATE, 8}, {VT_ERROR, 4}, {VT_BOOL, 2},  {VT_UI1, 1},
};

// Null means that the type has no raw form, which differs from a row of size 0: Empty and Null are
// valid and store just their type number.
const VariantDataRow *VariantData(VARTYPE varType) {
    for (const VariantDataRow &row : kVariantData) {
        if (row.varType == varType) return &row;
    }
    return nullptr;
}

// Moves two bytes in either direction; when writing, value is read and left as it is.
ErrorCode TransferShort(ArrayStream &stream, bool read, short *value) {
    return stream.Transfer(read, value, sizeof *value, 1);
}

// Moves four bytes, the size of long on Windows.
ErrorCode TransferLong(ArrayStream &stream, bool read, long *value) {
    return stream.Transfer(read, value, sizeof *value, 1);
}

// The shape of a dynamic array: dimension count, then count and lower bound of each
// dimension from the last to the first, which is the platform's own order.
ErrorCode WriteDescriptor(ArrayStream &stream, SAFEARRAY *array) {
    // The platform keeps rgsabound with the last dimension first, so walking it upwards gives the
    // file order. An array (1 To 3, 0 To 4) is written as 2, then 5 and 0, then 3 and 1: 18 bytes
    // in all.
    short count = static_cast<short>(DimensionCount(array));
    ErrorCode result = TransferShort(stream, false, &count);
    for (int i = 0; i < count && result == ErrorCode::None; ++i) {
        long cells = static_cast<long>(array->rgsabound[i].cElements);
        long lower = array->rgsabound[i].lLbound;
        result = TransferLong(stream, false, &cells);
        if (result == ErrorCode::None) result = TransferLong(stream, false, &lower);
    }
    return result;
}

// Reads the whole shape before it touches the slot, so a short or malformed descriptor leaves the
// old array in place. After that the old array is erased and a new one is created from the bounds
// read.
ErrorCode ReadDescriptor(ArrayStream &stream, SAFEARRAY **slot, ElementLayout layout) {
    short count = 0;
    ErrorCode result = TransferShort(stream, true, &count);
    if (result != ErrorCode::None) return result;
    // The count comes from the file and sizes the loop over a fixed array of bounds, so it must be
    // checked before the loop.
    if (count < 0 || count > kMaxArrayDimensions) return ErrorCode::ErrorOccurredDuringFileOperation;
    DimensionRange bounds[kMaxArrayDimensions];
    // Runs downwards because the file holds the last dimension first while bounds is in declared
    // order. From 2, 5, 0, 3, 1 it fills bounds[1] with 0 to 4 and then bounds[0] with 1 to 3.
    for (int i = count - 1; i >= 0; --i) {
        long cells = 0, lower = 0;
        result = TransferLong(stream, true, &cells);
        if (result == ErrorCode::None) result = TransferLong(stream, true, &lower);
        if (result != ErrorCode::None) return result;
        if (cells < 0) return ErrorCode::ErrorOccurredDuringFileOperation;
        // Turns a cell count into an upper bound. Zero cells give an upper bound one below the
        // lower, which is why CreateArray is called with EmptyAllowed. The sum is formed in 64
        // bits so that it cannot overflow on the way.
        bounds[i] = {lower, static_cast<long>(static_cast<long long>(lower) + cells - 1)};
    }
    // When the layout carries no element size, the old array is the source for it, so it must be
    // read before EraseArray.
    if (layout.size == 0 && *slot) layout.size = (*slot)->cbElements;
    result = EraseArray(slot, false);
    // A stored count of 0 describes an array without dimensions; the slot then stays as EraseArray
    // left it.
    if (result != ErrorCode::None || count == 0) return result;
    SAFEARRAY *array = nullptr;
    result = CreateArray(layout, count, bounds, BoundsRule::EmptyAllowed, &array);
    // This code reaches the caller unchanged, while other creation failures are reported as a file
    // error, since the bounds came from the file.
    if (result == ErrorCode::AllocateLargeArray) return result;
    if (result != ErrorCode::None) return ErrorCode::ErrorOccurredDuringFileOperation;
    *slot = array;
    return ErrorCode::None;
}

// Splits a large block into pieces of at most kFileChunkBytes, as Transfer takes a ULONG count and
// the total is 64 bits wide. The loop stops at the first failing piece, so a read can leave the
// earlier pieces already stored.
ErrorCode TransferRawChunks(ArrayStream &stream, bool read, char *data, unsigned long long bytes) {
    ErrorCode result = ErrorCode::None;
    while (bytes > 0 && result == ErrorCode::None) {
        ULONG piece = bytes > kFileChunkBytes ? kFileChunkBytes : static_cast<ULONG>(bytes);
        result = stream.Transfer(read, data, 1, piece);
        data += piece;
        bytes -= piece;
    }
    return result;
}

// A fixed-length string element: exactly its characters, one ANSI byte each.
ErrorCode TransferFixedString(ArrayStream &stream, bool read, OLECHAR *text, ULONG characters,
                              std::vector<char> &bytes) {
    int n = static_cast<int>(characters);
    if (!read) {
        int made = WideCharToMultiByte(CP_ACP, 0, text, n, bytes.data(), n, nullptr, nullptr);
        // Fills what the conversion did not produce with question marks, so exactly n bytes go out
        // and the elements after this one keep their place. If the conversion fails, made is 0 and
        // all n bytes are filled.
        if (made < n) memset(bytes.data() + (made > 0 ? made : 0), '?', n - (made > 0 ? made : 0));
    }
    ErrorCode result = stream.Transfer(read, bytes.data(), 1, characters);
    if (read && result == ErrorCode::None) {
        int made = MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, text, n);
        // Double-byte text can decode to fewer characters than bytes: 5 bytes with one double-byte
        // character give 4 characters, and the fifth becomes a question mark.
        for (int i = made > 0 ? made : 0; i < n; ++i) text[i] = L'?';
    }
    return result;
}

// Picks the element form from the layout's type: prefixed strings, Variants, fixed-length strings,
// or raw memory for the rest. Elements go in memory order, and the first failure ends the
// transfer.
ErrorCode TransferElements(ArrayStream &stream, bool read, SAFEARRAY *array, ElementLayout layout,
                           RawElements raw) {
    ULONG count = ElementCount(array);
    if (count == 0) return ErrorCode::None;
    char *data = nullptr;
    // This also locks the array. The loops below therefore stop through their conditions and not
    // by returning, so that SafeArrayUnaccessData is reached.
    if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void **>(&data))))
        return ErrorCode::ErrorOccurredDuringFileOperation;
    ULONG size = array->cbElements;
    ErrorCode result = ErrorCode::None;
    if (layout.varType == VT_BSTR) {
        BSTR *cells = reinterpret_cast<BSTR *>(data);
        for (ULONG i = 0; i < count && result == ErrorCode::None; ++i)
            result = PrefixedStringFileIO(stream, read, &cells[i]);
    } else if (layout.varType == VT_VARIANT) {
        VARIANT *cells = reinterpret_cast<VARIANT *>(data);
        for (ULONG i = 0; i < count && result == ErrorCode::None; ++i)
            result = VariantFileIO(stream, read, &cells[i]);
    } else if (layout.varType == VT_EMPTY && raw == RawElements::FixedStrings) {
        // One buffer serves all the elements. The element size is in bytes of wide characters, so
        // half of it is the character count; the extra byte keeps the buffer from being empty.
        std::vector<char> bytes(size / 2 + 1);
        for (ULONG i = 0; i < count && result == ErrorCode::None; ++i)
            result = TransferFixedString(stream, read, reinterpret_cast<OLECHAR *>(data + i * size),
                                         size / 2, bytes);
    } else {
        // Widened before multiplying, because count times size can exceed 32 bits.
        result = TransferRawChunks(stream, read, data, static_cast<unsigned long long>(count) * size);
    }
    SafeArrayUnaccessData(array);
    return result;
}

// The value just read goes into the referenced storage, converted to its type.
ErrorCode StoreThroughReference(VARIANT *reference, VARIANT *value) {
    VARTYPE target = static_cast<VARTYPE>(V_VT(reference) & ~VT_BYREF);
    if (target == VT_VARIANT) {
        // VariantCopy releases what the referenced Variant held and makes its own copy, so the
        // caller still clears value.
        return FAILED(VariantCopy(V_VARIANTREF(reference), value)) ? ErrorCode::OLEAutomationError
                                                                    : ErrorCode::None;
    }
    // Converts in place, so value then owns the converted result and the caller's clearing
    // releases it if a later step fails.
    HRESULT hr = VariantChangeType(value, value, 0, target);
    if (hr == DISP_E_OVERFLOW) return ErrorCode::Overflow;
    if (FAILED(hr)) return ErrorCode::TypeMismatch;
    if (target == VT_BSTR) {
        // The old string is freed only once the conversion has succeeded; a failed one leaves the
        // target untouched.
        SysFreeString(*V_BSTRREF(reference));
        *V_BSTRREF(reference) = V_BSTR(value);
        V_VT(value) = VT_EMPTY;  // ownership moved into the referenced storage
        return ErrorCode::None;
    }
    const VariantDataRow *row = VariantData(target);
    if (!row || row->size == 0) return ErrorCode::TypeMismatch;
    // The members of the data union share one address, so V_UI1 serves as the start of the data
    // for each type. A Long target, for example, receives 4 bytes.
    memcpy(V_BYREF(reference), &V_UI1(value), row->size);
    return ErrorCode::None;
}

// Reads a two-byte type number and then the data that belongs to it. The type is checked before
// value is cleared, so a refused type leaves the old content alone.
ErrorCode ReadVariant(ArrayStream &stream, VARIANT *value) {
    short type = 0;
    ErrorCode result = TransferShort(stream, true, &type);
    if (result != ErrorCode::None) return result;
    VARTYPE varType = static_cast<VARTYPE>(type);
    if (varType == VT_DISPATCH || varType == VT_UNKNOWN) return ErrorCode::TypeMismatch;
    const VariantDataRow *row = VariantData(varType);
    if (!row && varType != VT_BSTR) return ErrorCode::ErrorOccurredDuringFileOperation;
    ClearOut(value);
    if (varType == VT_BSTR) {
        // The string reader frees what the pointer held before, so it must start as null and not
        // as leftover union bytes.
        V_BSTR(value) = nullptr;
        result = PrefixedStringFileIO(stream, true, &V_BSTR(value));
    } else if (row->size > 0) {
        result = stream.Transfer(true, &V_UI1(value), row->size, 1);
    }
    // The type is set last, so a failed read never labels incomplete data as a value of that type.
    if (result == ErrorCode::None) V_VT(value) = varType;
    else if (varType == VT_BSTR) SysFreeString(V_BSTR(value));
    return result;
}

// The type is checked before anything is written, so a refused Variant leaves no stray type number
// in the file. A Long goes out as 6 bytes: 2 for the type and 4 for the value.
ErrorCode WriteVariant(ArrayStream &stream, const VARIANT *value) {
    VARTYPE varType = V_VT(value);
    const VariantDataRow *row = VariantData(varType);
    if (!row && varType != VT_BSTR) return ErrorCode::TypeMismatch;
    short type = static_cast<short>(varType);
    ErrorCode result = TransferShort(stream, false, &type);
    if (result != ErrorCode::None) return result;
    if (varType == VT_BSTR) {
        // The string routine takes a pointer to a BSTR for both directions; on a write it does not
        // change it, so a local copy of the pointer is enough.
        BSTR text = V_BSTR(value);
        return PrefixedStringFileIO(stream, false, &text);
    }
    if (row->size == 0) return ErrorCode::None;
    return stream.Transfer(false, const_cast<BYTE *>(&V_UI1(value)), row->size, 1);
}

}  // namespace

// The form is a two-byte length followed by that many ANSI bytes, with no terminator: "abc" takes
// 5 bytes. On a read, the new string replaces the one in text, which is freed; on failure text
// keeps its old string.
ErrorCode PrefixedStringFileIO(ArrayStream &stream, bool read, BSTR *text) {
    if (!read) {
        UINT length = SysStringLen(*text);
        // The prefix is a signed short, so a longer string cannot be described; it is refused
        // before anything is written.
        if (length > 32767) return ErrorCode::ErrorOccurredDuringFileOperation;
        short count = static_cast<short>(length);
        ErrorCode result = TransferShort(stream, false, &count);
        // An empty or null string is just its zero length.
        if (result != ErrorCode::None || length == 0) return result;
        BSTRA bytes = OA_AsciiFromStringLenW(*text, length);
        if (!bytes) return ErrorCode::OutOfMemory;
        result = stream.Transfer(false, bytes, 1, length);
        OA_SysFreeStringA(bytes);
        return result;
    }
    short count = 0;
    ErrorCode result = TransferShort(stream, true, &count);
    if (result != ErrorCode::None) return result;
    if (count < 0) return ErrorCode::ErrorOccurredDuringFileOperation;
    // A stored length of 0 leaves this null, the platform's other form of an empty string.
    BSTR made = nullptr;
    if (count > 0) {
        std::vector<char> bytes(static_cast<size_t>(count));
        result = stream.Transfer(true, bytes.data(), 1, static_cast<ULONG>(count));
        if (result != ErrorCode::None) return result;
        made = OA_OLESTRFromStringLenA(bytes.data(), static_cast<UINT>(count));
        if (!made) return ErrorCode::OutOfMemory;
    }
    // Reached only after the bytes have been read and converted, so no failure above costs the
    // caller the old string.
    SysFreeString(*text);
    *text = made;
    return ErrorCode::None;
}

// A by-reference Variant goes through a local copy: a read fills the copy and then converts it
// into the referenced storage, and a write first fetches the referenced value. The reference
// itself is thus kept, and the file holds plain values.
ErrorCode VariantFileIO(ArrayStream &stream, bool read, VARIANT *value) {
    bool reference = (V_VT(value) & VT_BYREF) != 0;
    if (!reference) return read ? ReadVariant(stream, value) : WriteVariant(stream, value);
    VARIANT copy;
    InitVariant(&copy);
    ErrorCode result = ErrorCode::None;
    if (read) {
        result = ReadVariant(stream, &copy);
        if (result == ErrorCode::None) result = StoreThroughReference(value, &copy);
    } else if (FAILED(VariantCopyInd(&copy, value))) {
        result = ErrorCode::OLEAutomationError;
    } else {
        result = WriteVariant(stream, &copy);
    }
    // Runs on success and failure alike. A string handed over by StoreThroughReference is not
    // freed here, because that function set the copy to VT_EMPTY.
    ClearOut(&copy);
    return result;
}

ErrorCode ArrayDescriptorFileIO(ArrayStream &stream, bool read, SAFEARRAY **slot, ElementLayout layout,
                                bool fixed) {
    if (layout.varType == VT_DISPATCH || layout.varType == VT_UNKNOWN) return ErrorCode::TypeMismatch;
    // The shape is stored only for dynamic arrays in random streams. In the other cases nothing is
    // transferred, and a read fills the array with the bounds it already has.
    if (fixed || !stream.IsRandom()) return ErrorCode::None;
    return read ? ReadDescriptor(stream, slot, layout) : WriteDescriptor(stream, *slot);
}

ErrorCode ArrayElementsFileIO(ArrayStream &stream, bool read, SAFEARRAY *array, ElementLayout layout,
                              RawElements raw) {
    // Repeated here because this function can be called without the descriptor step.
    if (layout.varType == VT_DISPATCH || layout.varType == VT_UNKNOWN) return ErrorCode::TypeMismatch;
    // An array without storage has no elements, which counts as success.
    if (!array) return ErrorCode::None;
    return TransferElements(stream, read, array, layout, raw);
}

// The descriptor must come first: on a read it can replace the array, so *slot is fetched again
// for the elements after it. If it fails, no elements are transferred.
ErrorCode ArrayFileIO(ArrayStream &stream, bool read, SAFEARRAY **slot, ElementLayout layout, bool fixed,
                      RawElements raw) {
    ErrorCode result = ArrayDescriptorFileIO(stream, read, slot, layout, fixed);
    if (result != ErrorCode::None) return result;
    return ArrayElementsFileIO(stream, read, *slot, layout, raw);
}

}  // namespace qv
