// The OA_Invoke family: one invoke through IDispatch with the argument list, the
// result converted to the wanted type, and failures reported through the shared error
// flags of the exported functions ("OA_Invoke Error").
#include <stdio.h>

#include "automation/error_box.h"
#include "quorvel.h"

namespace {

// Selects the invoke flags and whether a result is asked for: Nothing calls a method and drops its
// result, Put sets a property, and Value accepts a method or a property read.
enum class Want { Nothing, Put, Value };

void Report(const wchar_t *text) { qv::ReportExportError(L"OA_Invoke", text); }

// A server's exception goes to the caller's record when there is one; otherwise its
// description is reported and the record's strings are freed.
void DeliverException(EXCEPINFO &record, EXCEPINFO *exception) {
    // A server may postpone filling the record, so this must run before the description is read or
    // the record is handed on.
    if (record.pfnDeferredFillIn) record.pfnDeferredFillIn(&record);
    // The copy is shallow: the three strings now belong to the caller, which is why this branch
    // returns before they are freed.
    if (exception) {
        // Not shown, but still a failure: it ends a silencing request like any other.
        *exception = record;
        qv::SetLastCallFailed(true);
        qv::EnableMessages();
        return;
    }
    Report(SysStringLen(record.bstrDescription) ? record.bstrDescription : L"Invoke failed.");
    SysFreeString(record.bstrSource);
    SysFreeString(record.bstrDescription);
    SysFreeString(record.bstrHelpFile);
}

// VT_VARIANT means that any type will do. Otherwise the value is converted in place, so a VT_I4 of
// 5 wanted as VT_BSTR becomes the text "5". On failure the Variant is cleared, leaving nothing for
// the caller to free.
bool Converted(VARIANT *result, VARTYPE type) {
    if (type == VT_VARIANT || V_VT(result) == type) return true;
    if (SUCCEEDED(VariantChangeType(result, result, 0, type))) return true;
    VariantClear(result);
    Report(L"Result type conversion failed.");
    return false;
}

// The value of a put is the last argument added, the first entry of the list: an object
// is stored by reference, anything else by value.
WORD PutFlags(const OA_ARG *list) {
    VARTYPE vt = list && list->args && list->free < list->count ? V_VT(&list->args[list->free])
                                                                : static_cast<VARTYPE>(VT_EMPTY);
    bool object = vt == VT_DISPATCH || vt == VT_UNKNOWN;
    return object ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
}

// Every invoke consumes the list, also when it fails before calling anything.
bool InvokeCommon(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception, Want want,
                  VARTYPE type, VARIANT *result) {
    qv::SetLastCallFailed(false);
    if (result) VariantInit(result);
    if (!object) {
        OA_ArgRelease(list);
        Report(L"Dispatch pointer is nothing.");
        return false;
    }
    if (list && list->overflow) {
        OA_ArgRelease(list);
        Report(L"OA_ARG too small.");
        return false;
    }
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {list ? list->args : nullptr, nullptr,
                         list ? static_cast<UINT>(list->count) : 0u, 0};
    if (want == Want::Put && list) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    WORD flags = want == Want::Nothing ? DISPATCH_METHOD
                 : want == Want::Put   ? PutFlags(list)
                                       : DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    EXCEPINFO record = {};
    if (exception) ZeroMemory(exception, sizeof *exception);
    UINT argError = 0;
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                want == Want::Value ? result : nullptr, &record, &argError);
    // A property that takes objects by value only (a Variant put without a put by
    // reference) is given the object with a plain put.
    if (flags == DISPATCH_PROPERTYPUTREF && (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_TYPEMISMATCH))
        hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                            &record, &argError);
    OA_ArgRelease(list);
    if (hr == DISP_E_EXCEPTION) {
        DeliverException(record, exception);
        return false;
    }
    if (FAILED(hr)) {
        wchar_t text[60];
        swprintf(text, 60, L"Invoke failed.\nError=0x%lx", static_cast<unsigned long>(hr));
        Report(text);
        return false;
    }
    if (want == Want::Value && !Converted(result, type)) return false;
    qv::SetLastCallFailed(false);
    qv::EnableMessages();
    return true;
}

// The value of a typed invoke; the Variant is empty after a failure.
struct Result {
    VARIANT value;
    bool ok;
    Result(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception, VARTYPE type) {
        ok = InvokeCommon(object, id, list, exception, Want::Value, type, &value);
    }
    // Frees whatever the Variant still owns. A function that hands its string or interface pointer
    // to the caller must first set the type to VT_EMPTY, or the caller gets a pointer already
    // released.
    ~Result() { VariantClear(&value); }
};

}  // namespace

extern "C" {

BOOL WINAPI OA_Invoke(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception) {
    return InvokeCommon(object, id, list, exception, Want::Nothing, VT_EMPTY, nullptr) ? 1 : 0;
}

BOOL WINAPI OA_InvokePut(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception) {
    return InvokeCommon(object, id, list, exception, Want::Put, VT_EMPTY, nullptr) ? 1 : 0;
}

long WINAPI OA_InvokeBOOL(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception) {
    Result r(object, id, list, exception, VT_BOOL);
    // True is VARIANT_TRUE, so the answer is -1 and not 1. A 0 stands for both false and a failed
    // invoke, as it does in the numeric variants below.
    return r.ok ? V_BOOL(&r.value) : 0;
}

short WINAPI OA_InvokeI2(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception) {
    Result r(object, id, list, exception, VT_I2);
    return r.ok ? V_I2(&r.value) : 0;
}

long WINAPI OA_InvokeI4(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception) {
    Result r(object, id, list, exception, VT_I4);
    return r.ok ? V_I4(&r.value) : 0;
}

float WINAPI OA_InvokeR4(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception) {
    Result r(object, id, list, exception, VT_R4);
    return r.ok ? V_R4(&r.value) : 0.0f;
}

double WINAPI OA_InvokeR8(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception) {
    Result r(object, id, list, exception, VT_R8);
    return r.ok ? V_R8(&r.value) : 0.0;
}

BSTR WINAPI OA_InvokeBSTRW(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception) {
    Result r(object, id, list, exception, VT_BSTR);
    if (!r.ok) return nullptr;
    BSTR text = V_BSTR(&r.value);
    V_VT(&r.value) = VT_EMPTY;  // ownership goes to the caller
    return text;
}

BSTRA WINAPI OA_InvokeBSTRA(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception) {
    Result r(object, id, list, exception, VT_BSTR);
    // The narrow text is a separate string made before r is destroyed, so the wide one stays in
    // the Variant and is freed with it.
    return r.ok ? OA_AsciiFromBSTRW(V_BSTR(&r.value)) : nullptr;
}

IDispatch *WINAPI OA_InvokeDisp(IDispatch *object, DISPID id, OA_ARG *list,
                                EXCEPINFO *exception) {
    Result r(object, id, list, exception, VT_DISPATCH);
    if (!r.ok) return nullptr;
    IDispatch *result = V_DISPATCH(&r.value);
    // The reference held by the Variant goes to the caller, who must release it. The pointer may
    // be null even after success.
    V_VT(&r.value) = VT_EMPTY;
    return result;
}

IUnknown *WINAPI OA_InvokeUnk(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception) {
    Result r(object, id, list, exception, VT_UNKNOWN);
    if (!r.ok) return nullptr;
    IUnknown *result = V_UNKNOWN(&r.value);
    V_VT(&r.value) = VT_EMPTY;
    return result;
}

BOOL WINAPI OA_InvokeVariant(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception,
                             VARIANT *result) {
    VARIANT local;
    // An invoke for a value needs somewhere to put it, so a local Variant stands in when the
    // caller passes none, and it is cleared afterwards. VT_VARIANT leaves the result in the type
    // the server chose.
    VARIANT *target = result ? result : &local;
    bool ok = InvokeCommon(object, id, list, exception, Want::Value, VT_VARIANT, target);
    if (!result) VariantClear(&local);
    return ok ? 1 : 0;
}

}  // extern "C"
