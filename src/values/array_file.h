// The binary file form of arrays and of Variants (Get and Put): an optional shape
// descriptor, then the elements in storage order, the first index varying fastest.
//
// Transfers go through ArrayStream, the one operation a file stream offers the values:
// move count pieces of size bytes to or from the current position of the stream and
// its current record. It answers the error of a failed transfer (10050, 10053, 10055,
// 10059 ...) instead of raising it, like everything in array_store.h. ArrayValue adapts
// the file statements' BinaryStream to it.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "core/error_codes_enum.h"
#include "values/array_store.h"

namespace qv {

class ArrayStream {
public:
    virtual ~ArrayStream() = default;
    // Random mode: a dynamic array carries its shape and Strings carry a length prefix.
    virtual bool IsRandom() const = 0;
    virtual ErrorCode Transfer(bool read, void *buffer, ULONG size, ULONG count) = 0;
};

// Largest piece of raw element data moved in one transfer.
constexpr ULONG kFileChunkBytes = 16384;

// How a raw array's elements are written: fixed-length strings as one ANSI byte per
// character, other raw elements (user-defined types without owned contents) as bytes.
enum class RawElements { Bytes, FixedStrings };

// The whole array in slot, with elements of layout. A dynamic
// array in Random mode is preceded by its descriptor; reading a descriptor replaces the
// array by one of that shape. Arrays of objects are a type mismatch (10080).
ErrorCode ArrayFileIO(ArrayStream &stream, bool read, SAFEARRAY **slot, ElementLayout layout, bool fixed,
                      RawElements raw = RawElements::Bytes);

// The two halves of ArrayFileIO, for callers that move the elements themselves (arrays
// of user-defined types): the descriptor of a dynamic array in Random mode, then the
// elements of an array.
ErrorCode ArrayDescriptorFileIO(ArrayStream &stream, bool read, SAFEARRAY **slot, ElementLayout layout,
                                bool fixed);
ErrorCode ArrayElementsFileIO(ArrayStream &stream, bool read, SAFEARRAY *array, ElementLayout layout,
                              RawElements raw = RawElements::Bytes);

// One Variant: its type as 16 bits, then its data (a String with its length prefix).
// Reading into a by-reference Variant stores with conversion into the referenced type.
ErrorCode VariantFileIO(ArrayStream &stream, bool read, VARIANT *value);

// A String with its 16-bit length prefix; a read replaces *text.
ErrorCode PrefixedStringFileIO(ArrayStream &stream, bool read, BSTR *text);

}  // namespace qv
