// The text forms of values: the display form (debugger, listings of constants), the
// forms the file statements Print # and Write # produce, reading a field back for
// Input # and Line Input #, LSet and RSet on texts, and the Variant predicates.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

class TextSink;
class CharSource;

// Display form: type characters after numbers, dates in "#", strings quoted, "Nothing",
// "[Type@address]", "[Unknown@address]". Arrays are written by the array layer's hook.
void AppendDisplayForm(const VARIANT *v, TextSink *sink);
BSTR DisplayForm(const VARIANT *v);

// The Print # form (quoted false) or Write # form (quoted true).
void AppendWriteForm(const VARIANT *v, TextSink *sink, bool quoted);

// The display form of an object reference: "Nothing" or "[", its type name, "@", its
// address in hexadecimal, "]".
void AppendObjectDisplayForm(IDispatch *object, TextSink *sink);
// The name of the object's type without a leading underscore: "Object" when it has none,
// "Nothing" for no object; null only when memory ran out.
BSTR ObjectTypeName(IDispatch *object);
void AppendAddress(const void *address, TextSink *sink);

// An array Variant's display form (its bounds and element type), which the array code
// writes (array_value.cpp).
void WriteVariantArrayDisplay(const VARIANT *array, TextSink *sink);

// Reading fields for Input # and Line Input #. A field holds at most 255 characters.
enum class FieldEnclosure { None, Quotes, Hashes };
constexpr UINT kMaxFieldLength = 255;
// One field of Input #; allowHash when the target is a Variant. False after an error
// (10053 at the end of the data, 10055 for a malformed field).
bool ReadField(CharSource *source, bool allowHash, BSTR *text, FieldEnclosure *enclosure);
// One line of Line Input #.
bool ReadLine(CharSource *source, BSTR *text);
// The Variant a field read into a Variant target gives (*out cleared first).
void VariantFromField(BSTR text, FieldEnclosure enclosure, bool lineInput, VARIANT *out);

// LSet and RSet: the source aligned in a text of the target's current length.
BSTR AlignText(const OLECHAR *target, UINT targetLength, const OLECHAR *source,
               UINT sourceLength, bool right);

// The Variant predicates, by-reference chains followed; Null, Error, Date and Numeric
// look at the resolved value (an object's default property).
bool VariantIsEmpty(const VARIANT *v);
bool VariantIsNull(const VARIANT *v);
bool VariantIsMissing(const VARIANT *v);
bool VariantIsError(const VARIANT *v);
bool VariantIsObject(const VARIANT *v);
bool VariantIsDate(const VARIANT *v);
bool VariantIsNumeric(const VARIANT *v);
bool VariantIsArray(const VARIANT *v);

}  // namespace qv
