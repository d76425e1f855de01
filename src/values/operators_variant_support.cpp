// Variant reads for the operator rules, on the conversions of variant_conversion.h.
#include "values/operators_variant_support.h"

#include "core/call_out.h"
#include "core/raise.h"
#include "values/variant_conversion.h"

namespace qv {

bool ResolveVariant(const VARIANT &in, VARIANT *out) {
    ClearOut(out);
    // A by-reference copy owns nothing; Resolve replaces it by a copy of its target.
    if (HRESULT hr = CopyOut(out, &in); FAILED(hr)) {
        RaiseStatus(hr);
        return false;
    }
    return Resolve(out);
}

bool NumericValue(const VARIANT &in, VARIANT *out) { return NumericValue(&in, out); }

// A copy that could not be made (a long text with the memory gone) is an error of its own,
// never an empty text.
bool CopiedText(const VARIANT &in, VARIANT *out) {
    HRESULT hr = CopyOut(out, &in);
    if (FAILED(hr)) RaiseStatus(hr);
    return SUCCEEDED(hr);
}

bool TextForConcatenation(const VARIANT &in, VARIANT *out) {
    ClearOut(out);
    if (V_VT(&in) == VT_NULL || V_VT(&in) == VT_EMPTY) return true;
    if (V_VT(&in) == VT_BSTR) return CopiedText(in, out);
    return ChangeToString(in, out);
}

bool ChangeToString(const VARIANT &in, VARIANT *out) {
    if (V_VT(&in) == VT_BSTR) {
        ClearOut(out);
        return CopiedText(in, out);
    }
    return ChangeType(&in, VT_BSTR, out);
}

bool ObjectOf(const VARIANT &in, IDispatch **object) {
    const VARIANT *v = FollowReferences(&in);
    // The pointer is handed out without AddRef: the caller must not release it, and it stays valid
    // only while in keeps its reference.
    if (V_VT(v) == VT_DISPATCH) {
        *object = V_DISPATCH(v);
        return true;
    }
    if (V_VT(v) == (VT_DISPATCH | VT_BYREF) && V_DISPATCHREF(v)) {
        *object = *V_DISPATCHREF(v);
        return true;
    }
    *object = nullptr;
    RaiseError(ErrorCode::NotObjectReference);
    return false;
}

}  // namespace qv
