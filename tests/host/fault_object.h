// An automation object written by hand for the failures a described type cannot
// produce: exception records with a status code of the interface facility, with a
// deferred fill-in or with nothing but a status; bad index, overflow and plain failure
// codes; an array-valued property and a collection-valued one; a method that writes its
// by-reference argument and one that refuses String arguments, telling which.
// It counts its references, so a test sees that every call gives back what it took.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "fake_dispatch.h"

class FaultObject final : public CountedDispatch {
public:
    enum Member : DISPID { Facility = 1, Deferred, BadIndex, Overflow, Plain, Values, Bump, Bare, Refuse, Table };

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **type) override {
        *type = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override {
        static const wchar_t *const kNames[] = {L"Facility", L"Deferred", L"BadIndex", L"Overflow",
                                                L"Plain",    L"Values",   L"Bump",     L"Bare",
                                                L"Refuse",   L"Table"};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (int n = 0; n < 10; ++n)
                if (i == 0 && _wcsicmp(names[i], kNames[n]) == 0) ids[i] = n + 1;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *params, VARIANT *result,
                                     EXCEPINFO *exception, UINT *argumentError) override {
        switch (id) {
        case Facility: return Raise(exception, 0, MAKE_HRESULT(1, FACILITY_ITF, 0x0201), L"The shelf is locked.");
        case Deferred:
            Raise(exception, 0, E_FAIL, nullptr);
            exception->pfnDeferredFillIn = FillLater;
            return DISP_E_EXCEPTION;
        case Bare: return Raise(exception, 0, E_FAIL, nullptr);
        case BadIndex: return DISP_E_BADINDEX;
        case Overflow: return DISP_E_OVERFLOW;
        case Plain: return E_FAIL;
        case Values: return params->cArgs ? DISP_E_BADPARAMCOUNT : MakeValues(result);
        case Bump: return params->cArgs == 1 ? Write(&params->rgvarg[0]) : DISP_E_BADPARAMCOUNT;
        case Refuse: return RefuseText(params, argumentError);
        case Table:
            // A property without parameters that yields a collection.
            if (params->cArgs || !table) return DISP_E_BADPARAMCOUNT;
            V_VT(result) = VT_DISPATCH;
            V_DISPATCH(result) = table;
            table->AddRef();
            return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

    IDispatch *table = nullptr;   // what Table yields, the test's

private:
    static HRESULT Raise(EXCEPINFO *exception, WORD code, SCODE status, const wchar_t *description) {
        *exception = EXCEPINFO{};
        exception->wCode = code;
        exception->scode = status;
        exception->bstrDescription = description ? SysAllocString(description) : nullptr;
        return DISP_E_EXCEPTION;
    }
    static HRESULT STDAPICALLTYPE FillLater(EXCEPINFO *exception) {
        exception->wCode = 1234;
        exception->bstrDescription = SysAllocString(L"Filled in later.");
        return S_OK;
    }
    // 10, 20, 30 with lower bound 0.
    static HRESULT MakeValues(VARIANT *result) {
        SAFEARRAY *array = SafeArrayCreateVector(VT_I4, 0, 3);
        if (!array) return E_OUTOFMEMORY;
        for (LONG i = 0; i < 3; ++i) {
            LONG value = 10 * (i + 1);
            SafeArrayPutElement(array, &i, &value);
        }
        V_VT(result) = VT_ARRAY | VT_I4;
        V_ARRAY(result) = array;
        return S_OK;
    }
    // Refuses the first String argument, telling its index in the (reversed) array.
    static HRESULT RefuseText(DISPPARAMS *params, UINT *argumentError) {
        for (UINT i = params->cArgs; i-- > 0;) {
            if (V_VT(&params->rgvarg[i]) != VT_BSTR) continue;
            *argumentError = i;
            return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    }
    // The server stores an Integer 42 into the caller's variable; a value is left as is.
    static HRESULT Write(VARIANT *argument) {
        if (V_VT(argument) == (VT_BYREF | VT_VARIANT)) {
            VariantClear(V_VARIANTREF(argument));
            V_VT(V_VARIANTREF(argument)) = VT_I2;
            V_I2(V_VARIANTREF(argument)) = 42;
            return S_OK;
        }
        if (V_VT(argument) == (VT_BYREF | VT_I2)) {
            *V_I2REF(argument) = 42;
            return S_OK;
        }
        return S_OK;
    }
};
