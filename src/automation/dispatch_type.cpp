// Finding the type information of automation objects: OA_GetDispatchType, OA_GetType
// and OA_GetComp.
#include "automation/introspection.h"

#include "quorvel.h"

namespace qv {

namespace {

// A coclass's implemented type that can be its dispatch interface: neither source nor
// restricted, and an interface, or a dispatch interface flagged default.
ITypeInfo *ImplementedInterface(ITypeInfo *coclass, UINT count) {
    // The first fitting entry wins. With a default source interface at index 0 and a default
    // dispatch interface at index 1, index 0 is passed over by its flags and index 1 is returned.
    for (UINT i = 0; i < count; ++i) {
        INT flags = 0;
        HREFTYPE ref = 0;
        ITypeInfo *implemented = nullptr;
        if (FAILED(coclass->GetImplTypeFlags(i, &flags)) ||
            (flags & (IMPLTYPEFLAG_FSOURCE | IMPLTYPEFLAG_FRESTRICTED)) ||
            FAILED(coclass->GetRefTypeOfImplType(i, &ref)) ||
            FAILED(coclass->GetRefTypeInfo(ref, &implemented)))
            continue;
        TYPEATTR *attr = nullptr;
        bool fits = false;
        if (SUCCEEDED(implemented->GetTypeAttr(&attr)) && attr) {
            fits = attr->typekind == TKIND_INTERFACE ||
                   (attr->typekind == TKIND_DISPATCH && (flags & IMPLTYPEFLAG_FDEFAULT));
            implemented->ReleaseTypeAttr(attr);
        }
        // The reference from GetRefTypeInfo passes to the caller; a type that does not fit is
        // released before the next turn.
        if (fits) return implemented;
        implemented->Release();
    }
    return nullptr;
}

}  // namespace

ITypeInfo *DispatchInterfaceOf(ITypeInfo *type) {
    if (!type) return nullptr;
    TYPEATTR *attr = nullptr;
    if (FAILED(type->GetTypeAttr(&attr)) || !attr) return nullptr;
    // The two values are copied because attr is no longer valid after ReleaseTypeAttr.
    TYPEKIND kind = attr->typekind;
    UINT implemented = attr->cImplTypes;
    type->ReleaseTypeAttr(attr);
    if (kind == TKIND_INTERFACE || kind == TKIND_DISPATCH) {
        // The type is its own answer here, but it gets a reference so that callers can release the
        // result in either case.
        type->AddRef();
        return type;
    }
    return kind == TKIND_COCLASS ? ImplementedInterface(type, implemented) : nullptr;
}

ITypeInfo *DispatchTypeOf(IUnknown *objectOrType) {
    if (!objectOrType) return nullptr;
    ITypeInfo *type = nullptr;
    if (SUCCEEDED(objectOrType->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&type))) &&
        type) {
        // An object that is itself type information is settled here. If it has no dispatch
        // interface the answer is null, and OA_GetType is not tried.
        ITypeInfo *result = DispatchInterfaceOf(type);
        type->Release();
        return result;
    }
    type = OA_GetType(objectOrType);
    ITypeInfo *result = DispatchInterfaceOf(type);
    if (type) type->Release();
    return result;
}

}  // namespace qv

extern "C" {

ITypeInfo *WINAPI OA_GetDispatchType(IUnknown *objectOrType) {
    return qv::DispatchTypeOf(objectOrType);
}

// The reverse order of DispatchTypeOf: what IDispatch reports about the object comes first, and
// the object as type information is only the fallback. The result is referenced and may be a
// coclass, which is not resolved here.
ITypeInfo *WINAPI OA_GetType(IUnknown *object) {
    if (!object) return nullptr;
    ITypeInfo *type = nullptr;
    IDispatch *dispatch = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))) &&
        dispatch) {
        HRESULT hr = dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &type);
        dispatch->Release();
        if (SUCCEEDED(hr) && type) return type;
        // Clears whatever a failed GetTypeInfo may have left before the pointer is used again.
        type = nullptr;
    }
    if (FAILED(object->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&type))))
        return nullptr;
    return type;
}

ITypeComp *WINAPI OA_GetComp(ITypeInfo *type) {
    ITypeComp *comp = nullptr;
    if (!type || FAILED(type->GetTypeComp(&comp))) return nullptr;
    return comp;
}

}  // extern "C"
