// The binary file forms of Get and Put that several value classes (and array elements)
// share: ANSI text, prefixed and plain Strings, and the Variant form. Multi-byte numbers
// are little-endian, as the machine stores them. Each function stops at the first error,
// which is then pending.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

class BinaryStream;

// Texts longer than this cannot be written with their 16-bit length prefix.
constexpr UINT kMaxFileStringLength = 32767;

// count characters as ANSI bytes, one byte per character.
bool WriteAnsiText(BinaryStream *stream, const OLECHAR *text, UINT count);
bool ReadAnsiText(BinaryStream *stream, OLECHAR *text, UINT count);

// A String: with its 16-bit byte count first when prefixed, else (reading) as many bytes
// as *text has characters now. Reading replaces *text.
bool StringFileIO(BinaryStream *stream, bool read, BSTR *text, bool prefixed);

// The Variant form: the Variant type as a 16-bit integer, then the data. Reading into a
// by-reference Variant stores into the referenced storage with conversion.
bool VariantFileIO(BinaryStream *stream, bool read, VARIANT *v);

// One element of an array in its Variant form, whatever the element type (Get and Put
// of a single element).
class Value;
void ElementFileIO(BinaryStream *stream, bool read, Value *element);

}  // namespace qv
