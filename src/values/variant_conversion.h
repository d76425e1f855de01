// Variant values: typed reads of a Variant, ChangeType, resolving through references and
// default properties, stores into Variants, and the number conversions every value class
// shares. All conversions use locale 1033 with user overrides ignored (or none at all),
// never the machine's locale. Every function that fails raises its run-time error and
// returns the zero value of its type.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "values/array_store.h"

namespace qv {

// The locale every conversion of the language uses.
constexpr LCID kLanguageLocale = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
constexpr ULONG kLanguageLocaleFlags = LOCALE_NOUSEROVERRIDE;

// Arrays of Variants may hold arrays in turn. The platform copies and clears such a nest
// recursively on the machine stack, so nests deeper than this are never made: copying one
// fails as memory that ran out does (10001).
constexpr int kMaxArrayNesting = 1000;
bool NestsTooDeep(const VARIANT *array);

// VariantCopyInd for a source the caller does not change (the platform's declaration
// lacks the const). A reference without storage is refused here: the platform would
// follow the null pointer. A copied array is the copy's own (OwnArrayCopy): never fixed,
// never referring to a ParamArray's variables.
inline HRESULT CopyIndirect(VARIANT *to, const VARIANT *from) {
    if ((from->vt & VT_BYREF) && !from->byref) return E_INVALIDARG;
    // A plain value, also one a by-reference Variant points at, is copied inline.
    const VARIANT *target = from->vt == (VT_BYREF | VT_VARIANT) ? from->pvarVal : from;
    if (HoldsPlainValue(target)) {
        ClearOut(to);
        *to = *target;
        return S_OK;
    }
    if ((from->vt & VT_ARRAY) && (from->vt & VT_TYPEMASK) == VT_VARIANT && NestsTooDeep(from))
        return E_OUTOFMEMORY;
    HRESULT hr = VariantCopyInd(to, const_cast<VARIANT *>(from));
    if (SUCCEEDED(hr) && (to->vt & VT_ARRAY) && OwnArrayCopy(to->parray) != ErrorCode::None) {
        ClearOut(to);
        hr = E_OUTOFMEMORY;
    }
    return hr;
}

// The end of a chain of by-reference Variants (the Variant itself when it is none).
const VARIANT *FollowReferences(const VARIANT *v);
VARIANT *FollowReferences(VARIANT *v);
// The Variant type a reader sees: that of the end of the chain, references of other
// types reduced to their base type.
VARTYPE EffectiveVarType(const VARIANT *v);

// Reads v as type into *out (cleared first): the direct cases of the read table, else
// ChangeType. False after an error, *out then holding the zero value of type.
bool VariantRead(const VARIANT *v, VARTYPE type, VARIANT *out);

// Reading a Variant as each type: the direct cases need no conversion call, the others
// go through ChangeType. VariantToString with allowNull answers null for Null.
VARIANT_BOOL VariantToBoolean(const VARIANT *v);
BYTE VariantToByte(const VARIANT *v);
short VariantToInteger(const VARIANT *v);
long VariantToLong(const VARIANT *v);
float VariantToSingle(const VARIANT *v);
double VariantToDouble(const VARIANT *v);
CY VariantToCurrency(const VARIANT *v);
DATE VariantToDate(const VARIANT *v);
BSTR VariantToString(const VARIANT *v, bool allowNull = false);
SCODE VariantToError(const VARIANT *v);
IDispatch *VariantToObject(const VARIANT *v);    // lent, not added to
IUnknown *VariantToUnknown(const VARIANT *v);    // lent, not added to

// ChangeType: converts a private copy of source into *out (initialised by the caller,
// cleared first). False after an error; *out then holds the zero value of type.
bool ChangeType(const VARIANT *source, VARTYPE type, VARIANT *out);

// In place: a by-reference Variant becomes a copy of what it points at (10090 on
// failure), and, for Resolve, an object becomes its default property's value (10080 if
// that is an object again; the Variant is then cleared). False after an error.
bool Dereference(VARIANT *v);
bool Resolve(VARIANT *v);

// -657434 <= d < 2958466 (1 January 100 to 31 December 9999); else 10062 is raised.
bool CheckDateRange(double d);

// Releases one reference with the engine's lock given up, since the object's cleanup may
// run host code that uses the engine.
void ReleaseReference(IUnknown *object);

// The default property (DISPID_VALUE) of an object: get into *out, put from *value.
bool GetDefaultProperty(IDispatch *object, VARIANT *out);
bool PutDefaultProperty(IDispatch *object, const VARIANT *value);

// Storing into a Variant: a plain Variant takes the value (copied); a by-reference
// Variant has its referenced storage overwritten in place when the types agree, else the
// value is converted into the referenced type by the read rules; a reference to an
// object slot holding an object stores into that object's default property.
void StoreIntoVariant(VARIANT *target, const VARIANT *value);
// The same, taking over the contents of *value (left Empty).
void StoreIntoVariantTaking(VARIANT *target, VARIANT *value);

// Number conversions shared by all value classes; the bool forms leave *out unchanged
// after an error.
bool IntegerFromDouble(double d, short *out);
bool LongFromDouble(double d, long *out);
bool ByteFromDouble(double d, BYTE *out);
bool IntegerFromLong(long x, short *out);
bool ByteFromLong(long x, BYTE *out);
bool SingleFromDouble(double d, float *out);
short IntegerFromDouble(double d);   // add 0.5, floor, range check (10060, 10062)
long LongFromDouble(double d);
BYTE ByteFromDouble(double d);
short IntegerFromLong(long x);       // range check (10062)
BYTE ByteFromLong(long x);
float SingleFromDouble(double d);    // floating point status: 10062, 10063, 10060
inline VARIANT_BOOL BooleanFromDouble(double d) { return d != 0.0 ? VARIANT_TRUE : VARIANT_FALSE; }
inline VARIANT_BOOL BooleanFromLong(long x) { return x != 0 ? VARIANT_TRUE : VARIANT_FALSE; }

// NumberFromString: digits only give a Long (an Integer when it fits), anything else a
// Double, by the platform conversion; false (and no error) when the text is no number.
bool NumberFromString(const OLECHAR *text, UINT length, VARIANT *out);
inline bool NumberFromString(BSTR text, VARIANT *out) {
    return NumberFromString(text, SysStringLen(text), out);
}

// NumberFromLiteral: literal text under locale 1033; type VT_EMPTY picks Integer, Long or
// Double by the text, else VT_I2, VT_I4, VT_R4, VT_R8, VT_CY or VT_DATE. Overflow raises
// 10062, any other failure 10080.
bool NumberFromLiteral(const OLECHAR *text, UINT length, VARTYPE type, VARIANT *out);

// NumericValue: the value a Variant has in arithmetic (Empty is Integer 0, Null raises
// 10075, numeric Strings are converted, other Strings and other types raise 10080).
bool NumericValue(const VARIANT *v, VARIANT *out);

}  // namespace qv
