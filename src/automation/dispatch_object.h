// Dispatch objects: an implementation object (a structure whose first member points at
// a table of standard-call functions taking the object first) made an IDispatch by a
// type. Every Invoke runs inside an error-capture scope, so an implementation fails a
// call by raising an error (OA_RaiseError) and returning.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "quorvel.h"

namespace qv {

class DispatchObject final : public IDispatch {
public:
    // Reference count 1; null for a null type.
    static DispatchObject *Create(ITypeInfo *type, OA_DESTROYPROC destroy, void *object,
                                  void *user);

    // The implementation object of a dispatch object of this library, else null.
    static void *DataOf(IDispatch *object);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo **type) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID lcid,
                                            DISPID *ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                                     DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                                     UINT *argError) override;

private:
    DispatchObject() = default;
    ~DispatchObject();

    LONG references = 1;
    ITypeInfo *type = nullptr;
    ITypeInfo *dispatchInfo = nullptr;
    IID iid = IID_IDispatch;
    OA_DESTROYPROC destroy = nullptr;
    void *object = nullptr;
    void *user = nullptr;
};

}  // namespace qv
