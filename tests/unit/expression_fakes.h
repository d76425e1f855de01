// Fakes for expression and evaluator tests: an error sink that records what it is told,
// storage for test variables and constants, and an automation object with a few members.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "language/lexer.h"
#include "values/temporaries.h"
#include "values/user_type.h"
#include "values/value.h"

namespace qv::testing {

// Records compile errors: number, column and the extra text, in order.
class RecordingSink : public LexErrorSink {
public:
    struct Entry {
        int number;
        int column;
        std::wstring extra;
    };
    void LexError(int number, const wchar_t *extra, int column) override {
        entries.push_back({number, column, extra ? extra : L""});
    }
    int FirstNumber() const { return entries.empty() ? 0 : entries[0].number; }
    int FirstColumn() const { return entries.empty() ? -1 : entries[0].column; }
    std::vector<Entry> entries;
};

// A variable's (or named constant's) storage object in memory of its own.
class TestStorage {
public:
    TestStorage(TypeCode type, StorageKind kind, const VARIANT &initial,
                const UserTypeLayout *layout = nullptr) {
        value_ = ConstructStorage(memory_, type, kind, layout);
        if (!value_ || layout) return;
        // Storing a Variant into an object variable is a Let of its default property.
        if (V_VT(&initial) == VT_DISPATCH) value_->StoreObject(V_DISPATCH(&initial));
        else value_->StoreVariant(&initial);
    }
    ~TestStorage() {
        if (!value_) return;
        value_->Clear();
        value_->~Value();
    }
    TestStorage(const TestStorage &) = delete;
    TestStorage &operator=(const TestStorage &) = delete;
    Value *value() const { return value_; }

private:
    alignas(8) unsigned char memory_[96] = {};
    Value *value_ = nullptr;
};

// An object with a String property Name (DISPID 1), a method Add(a, b) (DISPID 2,
// parameters a = 10 and b = 11) answering a + 10 * b, so that the order of the
// arguments shows, and a default member answering Integer 41 (with one String
// argument: its length).
class MemberObject : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID,
                                            DISPID *ids) override {
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            std::wstring name = names[i];
            ids[i] = DISPID_UNKNOWN;
            if (i == 0 && _wcsicmp(name.c_str(), L"Name") == 0) ids[i] = 1;
            if (i == 0 && _wcsicmp(name.c_str(), L"Add") == 0) ids[i] = 2;
            if (i > 0 && _wcsicmp(name.c_str(), L"a") == 0) ids[i] = 10;
            if (i > 0 && _wcsicmp(name.c_str(), L"b") == 0) ids[i] = 11;
            if (ids[i] == DISPID_UNKNOWN && !(i == 0 && name.empty())) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                                     UINT *argError) override {
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return Put(id, flags, params);
        // A call statement asks for no result, as automation lets a caller.
        if (!result) {
            VARIANT dropped;
            VariantInit(&dropped);
            HRESULT hr = Invoke(id, iid, locale, flags, params, &dropped, exception, argError);
            VariantClear(&dropped);
            return hr;
        }
        if (id == 1) {
            if (!name.empty()) {
                V_VT(result) = VT_BSTR;
                V_BSTR(result) = SysAllocString(name.c_str());
                return S_OK;
            }
            V_VT(result) = VT_BSTR;
            V_BSTR(result) = SysAllocString(L"app");
            return S_OK;
        }
        if (id == 2) return Add(params, result);
        if (id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
        V_VT(result) = VT_I2;
        V_I2(result) = 41;
        if (params->cArgs == 1 && V_VT(&params->rgvarg[0]) == VT_BSTR)
            V_I2(result) = static_cast<SHORT>(SysStringLen(V_BSTR(&params->rgvarg[0])));
        return S_OK;
    }
    ULONG refs = 1;
    std::wstring name;       // Name once put
    WORD lastPutFlags = 0;

private:
    // Name = text: the value comes first, named DISPID_PROPERTYPUT.
    HRESULT Put(DISPID id, WORD flags, DISPPARAMS *params) {
        if (id != 1 || params->cArgs != 1 || params->cNamedArgs != 1 ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_MEMBERNOTFOUND;
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeType(&text, &params->rgvarg[0], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
        name = V_BSTR(&text);
        VariantClear(&text);
        lastPutFlags = flags;
        return S_OK;
    }

    // Positional arguments come last first; named ones say their parameter.
    HRESULT Add(DISPPARAMS *params, VARIANT *result) {
        if (params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        long a = 0, b = 0;
        for (UINT i = 0; i < 2; ++i) {
            VARIANT number;
            VariantInit(&number);
            if (FAILED(VariantChangeType(&number, &params->rgvarg[i], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
            bool isA = i < params->cNamedArgs ? params->rgdispidNamedArgs[i] == 10 : i == 1;
            (isA ? a : b) = V_I4(&number);
        }
        V_VT(result) = VT_I4;
        V_I4(result) = a + 10 * b;
        return S_OK;
    }
};

}  // namespace qv::testing
