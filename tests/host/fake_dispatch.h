// An automation object for host tests that does nothing but count its references and,
// when it has one, answer its type information (names are looked up there; nothing
// can be invoked).
#pragma once

#include <windows.h>
#include <oleauto.h>

// The IUnknown part of the tests' own automation objects: a count of references that
// never frees the object, which the test owns.
class CountedDispatch : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    ULONG references = 1;

protected:
    ~CountedDispatch() = default;
};

class FakeDispatch final : public CountedDispatch {
public:
    explicit FakeDispatch(ITypeInfo *type = nullptr) : type_(type) {}
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        *count = type_ ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **type) override {
        *type = type_;
        if (!type_) return E_NOTIMPL;
        type_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID,
                                            DISPID *ids) override {
        return type_ ? DispGetIDsOfNames(type_, names, count, ids) : DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *,
                                     EXCEPINFO *, UINT *) override {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    ITypeInfo *type_;
};
