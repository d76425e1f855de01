// Dispatch objects and the type-description exports (OA_CreateType..., OA_CreateDispatch,
// OA_AddRef, OA_Release, OA_GetDispatchData, OA_GetMethodData).
#include "automation/dispatch_object.h"

#include <new>

#include "automation/capture_scope.h"
#include "automation/introspection.h"
#include "automation/shielded.h"
#include "automation/type_object.h"

namespace qv {

namespace {

// Answered only by dispatch objects of this library (see DataOf).
const IID kDispatchObjectIid = {0x5D3A91CA, 0x7E4B, 0x4F08,
                                {0x9A, 0x61, 0x2C, 0x7B, 0x0E, 0x4D, 0x8F, 0x13}};

// Falls back to IID_IDispatch when info is null, its attributes cannot be read or its GUID is
// GUID_NULL. The answer becomes the extra interface identifier that QueryInterface accepts.
IID InterfaceIdOf(ITypeInfo *info) {
    IID iid = IID_IDispatch;
    TYPEATTR *attr = nullptr;
    if (info && SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
        if (!IsEqualGUID(attr->guid, GUID_NULL)) iid = attr->guid;
        info->ReleaseTypeAttr(attr);
    }
    return iid;
}

}  // namespace

// The caller gets the one reference. A null answer, for a null type or for lack of memory, leaves
// the implementation object with the caller: destroy has not been called and will not be.
DispatchObject *DispatchObject::Create(ITypeInfo *type, OA_DESTROYPROC destroy, void *object,
                                       void *user) {
    if (!type) return nullptr;
    auto *dispatch = new (std::nothrow) DispatchObject();
    if (!dispatch) return nullptr;
    type->AddRef();
    dispatch->type = type;
    // The library's own types invoke through themselves: that is where String
    // arguments of ANSI types are converted.
    if (TypeObject::From(type)) {
        type->AddRef();
        dispatch->dispatchInfo = type;
    } else {
        // This may be null, for instance for an enumeration type. The object is still created, its
        // iid stays IID_IDispatch, and Invoke then answers DISP_E_MEMBERNOTFOUND.
        dispatch->dispatchInfo = DispatchInterfaceOf(type);
    }
    dispatch->iid = InterfaceIdOf(dispatch->dispatchInfo);
    dispatch->destroy = destroy;
    dispatch->object = object;
    dispatch->user = user;
    return dispatch;
}

// Recognises the library's own objects by asking for the private identifier, because a foreign
// IDispatch cannot be cast to find out. The cast is valid only because QueryInterface answers that
// identifier with this same object.
void *DispatchObject::DataOf(IDispatch *object) {
    void *found = nullptr;
    if (!object || FAILED(object->QueryInterface(kDispatchObjectIid, &found)) || !found)
        return nullptr;
    auto *dispatch = static_cast<DispatchObject *>(found);
    void *data = dispatch->object;
    // Drops the reference QueryInterface added. The returned pointer carries no reference, so it
    // lasts only as long as the dispatch object does.
    dispatch->Release();
    return data;
}

DispatchObject::~DispatchObject() {
    // The destroy procedure runs first, while both type references are still held. Without one,
    // the implementation object is left alone.
    if (destroy) destroy(object, user);
    if (dispatchInfo) dispatchInfo->Release();
    if (type) type->Release();
}

HRESULT DispatchObject::QueryInterface(REFIID wanted, void **result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    if (IsEqualIID(wanted, IID_IUnknown) || IsEqualIID(wanted, IID_IDispatch) ||
        IsEqualIID(wanted, iid) || IsEqualIID(wanted, kDispatchObjectIid)) {
        *result = static_cast<IDispatch *>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG DispatchObject::AddRef() { return InterlockedIncrement(&references); }

ULONG DispatchObject::Release() {
    // The count is kept in a local because the object's own fields are gone after the delete.
    LONG left = InterlockedDecrement(&references);
    if (left == 0) delete this;
    return left;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT *count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT index, LCID, ITypeInfo **result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    type->AddRef();
    *result = type;
    return S_OK;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID wanted, LPOLESTR *names, UINT count, LCID,
                                      DISPID *ids) {
    if (!IsEqualIID(wanted, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    // Names are resolved by the type given to Create, while calls go through dispatchInfo, so both
    // must agree on the identifiers.
    return type->GetIDsOfNames(names, count, ids);
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID wanted, LCID, WORD flags, DISPPARAMS *params,
                               VARIANT *result, EXCEPINFO *exception, UINT *argError) {
    if (!IsEqualIID(wanted, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!dispatchInfo) return DISP_E_MEMBERNOTFOUND;
    CaptureScope scope;
    // Both early returns stand before this line. Once the scope is open, control must reach
    // CloseCaptureScope, since the thread's chain points into this stack frame.
    OpenCaptureScope(&scope, exception);
    // The platform's invoke gets a record of its own so that it cannot clear what the
    // implementation raised into the caller's.
    EXCEPINFO inner = {};
    HRESULT hr = dispatchInfo->Invoke(object, id, flags, params, result, &inner, argError);
    // The strings of inner get exactly one owner. They move to the caller when the platform's
    // invoke itself reported an exception, nothing was raised in the scope and a record was
    // passed; otherwise they are freed here.
    if (hr == DISP_E_EXCEPTION && !scope.raised && exception) {
        *exception = inner;
    } else {
        SysFreeString(inner.bstrSource);
        SysFreeString(inner.bstrDescription);
        SysFreeString(inner.bstrHelpFile);
    }
    return CloseCaptureScope(&scope, hr);
}

}  // namespace qv

extern "C" {

ITypeInfo *WINAPI OA_CreateTypeW(const OLECHAR *text) {
    return qv::Shielded<ITypeInfo *>(nullptr, [&] { return qv::TypeObject::Create(text, false); });
}

ITypeInfo *WINAPI OA_CreateTypeA(const char *text) {
    BSTR wide = OA_OLESTRFromStringA(text);
    ITypeInfo *type = qv::Shielded<ITypeInfo *>(
        nullptr, [&] { return qv::TypeObject::Create(wide ? wide : L"", true); });
    SysFreeString(wide);
    return type;
}

IDispatch *WINAPI OA_CreateDispatch(ITypeInfo *type, OA_DESTROYPROC destroy, void *object,
                                    void *user) {
    return qv::DispatchObject::Create(type, destroy, object, user);
}

IUnknown *WINAPI OA_AddRef(IUnknown *object) {
    if (object) object->AddRef();
    return object;
}

ULONG WINAPI OA_Release(IUnknown *object) { return object ? object->Release() : 0; }

void *WINAPI OA_GetDispatchData(IDispatch *object) { return qv::DispatchObject::DataOf(object); }

METHODDATA *WINAPI OA_GetMethodData(ITypeInfo *type, DISPID id, long kinds) {
    qv::TypeObject *typeObject = qv::TypeObject::From(type);
    // Types that are not the library's own give null, as they have no method data to look up.
    return typeObject ? typeObject->FindMethod(id, static_cast<WORD>(kinds)) : nullptr;
}

}  // extern "C"
