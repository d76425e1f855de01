// The Variant reads the operator rules need: resolving, the numeric value, text for
// concatenation and comparison, object references for `Is`. Each raises its error and
// answers false, leaving its output Empty (or the zero value for NumericValue).
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

// A copy of in with by-reference chains followed and an object replaced by its default
// property. out must be initialised; the caller clears it.
bool ResolveVariant(const VARIANT &in, VARIANT *out);
// NumericValue of a resolved Variant, held by value: Empty is Integer 0, numbers stay,
// a numeric String is converted, Null raises 10075 and anything else 10080.
bool NumericValue(const VARIANT &in, VARIANT *out);
// The text of a resolved Variant for &: Null and Empty are no text, a String is copied,
// other values are converted. out must be initialised; the caller clears it.
bool TextForConcatenation(const VARIANT &in, VARIANT *out);
// A resolved Variant converted to String by the change-type rule (Null raises 10075).
bool ChangeToString(const VARIANT &in, VARIANT *out);
// The object reference a Variant holds, directly or by reference; null for an empty
// reference. Anything else raises 10510 "Not an object reference.".
bool ObjectOf(const VARIANT &in, IDispatch **object);

}  // namespace qv
