// Variant reads for the operator rules, on the platform's Variant functions.
#include "values/operators_variant_support.h"

#include "engine/runtime_error.h"
#include "values/operators_numbers.h"

namespace qv {

namespace {

bool Fail(ErrorCode code, VARIANT *out) {
    VariantClear(out);
    RaiseError(code);
    return false;
}

// The value of an object's default member, read as a property.
bool DefaultProperty(IDispatch *object, VARIANT *out) {
    if (!object) return Fail(ErrorCode::OLEAutomationObjectVarNothing, out);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                &none, &value, nullptr, nullptr);
    if (FAILED(hr)) return Fail(ErrorCode::OLEAutomationError, out);
    VariantClear(out);
    *out = value;
    if (V_VT(out) == VT_DISPATCH || V_VT(out) == VT_UNKNOWN) return Fail(ErrorCode::TypeMismatch, out);
    return true;
}

bool AllDigits(const wchar_t *text, UINT length) {
    for (UINT i = 0; i < length; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
    }
    return length > 0;
}

// NumberFromString: digits only as Long (Integer when it fits), anything else as Double.
// A digit string too long for a Long is still a number, read as Double.
bool NumberFromString(BSTR text, VARIANT *out) {
    UINT length = SysStringLen(text);
    if (length == 0) return false;
    LONG whole;
    if (AllDigits(text, length) && SUCCEEDED(VarI4FromStr(text, LOCALE_USER_DEFAULT, 0, &whole))) {
        if (IntegerResult(VT_I2, whole, out) != OperatorStatus::Ok) IntegerResult(VT_I4, whole, out);
        return true;
    }
    double value;
    if (FAILED(VarR8FromStr(text, LOCALE_USER_DEFAULT, 0, &value))) return false;
    V_VT(out) = VT_R8;
    V_R8(out) = value;
    return true;
}

}  // namespace

bool ResolveVariant(const VARIANT &in, VARIANT *out) {
    VariantClear(out);
    if (FAILED(VariantCopyInd(out, const_cast<VARIANT *>(&in))))
        return Fail(ErrorCode::OLEAutomationError, out);
    if (V_VT(out) != VT_DISPATCH) return true;
    IDispatch *object = V_DISPATCH(out);
    if (object) object->AddRef();
    bool ok = DefaultProperty(object, out);
    if (object) object->Release();
    return ok;
}

bool NumericValue(const VARIANT &in, VARIANT *out) {
    VARTYPE type = V_VT(&in);
    if (IsNumericType(type)) {
        *out = in;
        return true;
    }
    ZeroResult(VT_I2, out, OperatorStatus::Ok);
    if (type == VT_EMPTY) return true;
    if (type == VT_NULL) {
        RaiseError(ErrorCode::NullValueCannotUsedHere);
        return false;
    }
    if (type == VT_BSTR && NumberFromString(V_BSTR(&in), out)) return true;
    ZeroResult(VT_I2, out, OperatorStatus::Ok);
    RaiseError(ErrorCode::TypeMismatch);
    return false;
}

bool TextForConcatenation(const VARIANT &in, VARIANT *out) {
    VariantClear(out);
    if (V_VT(&in) == VT_NULL || V_VT(&in) == VT_EMPTY) return true;
    return ChangeToString(in, out);
}

bool ChangeToString(const VARIANT &in, VARIANT *out) {
    VariantClear(out);
    if (V_VT(&in) == VT_NULL) return Fail(ErrorCode::NullValueCannotUsedHere, out);
    HRESULT hr = VariantChangeType(out, const_cast<VARIANT *>(&in), 0, VT_BSTR);
    if (SUCCEEDED(hr)) return true;
    return Fail(hr == DISP_E_OVERFLOW ? ErrorCode::Overflow : ErrorCode::TypeMismatch, out);
}

bool ObjectOf(const VARIANT &in, IDispatch **object) {
    const VARIANT *v = &in;
    while (V_VT(v) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(v)) v = V_VARIANTREF(v);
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
