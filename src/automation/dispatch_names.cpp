// Dispatch identifiers and member names by lookup: OA_GetDispatchID..., OA_GetDispatchName...
#include "automation/introspection.h"

#include "quorvel.h"

namespace {

DISPID LookUp(IDispatch *object, const OLECHAR *name) {
    if (!object || !name) return DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
        return DISPID_UNKNOWN;
    return id;
}

// The member and one of its parameter names in one lookup: the parameter's identifier.
DISPID LookUpParam(IDispatch *object, const OLECHAR *name, const OLECHAR *param) {
    if (!object || !name || !param) return DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name), const_cast<LPOLESTR>(param)};
    DISPID ids[2] = {DISPID_UNKNOWN, DISPID_UNKNOWN};
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 2, LOCALE_USER_DEFAULT, ids)))
        return DISPID_UNKNOWN;
    return ids[1];
}

// The member's name; id -1 names the type itself, which only the object's own type
// information knows (a coclass does not list its interface's members).
BSTR NameOf(IUnknown *object, DISPID id) {
    ITypeInfo *type = id == MEMBERID_NIL ? OA_GetType(object) : qv::DispatchTypeOf(object);
    if (!type) return nullptr;
    BSTR name = nullptr;
    if (FAILED(type->GetDocumentation(id, &name, nullptr, nullptr, nullptr))) name = nullptr;
    type->Release();
    return name;
}

struct Wide {
    BSTR text;
    explicit Wide(const char *ansi) : text(OA_OLESTRFromStringA(ansi)) {}
    ~Wide() { SysFreeString(text); }
    // A null or empty ANSI text is the empty name, not a missing one.
    const OLECHAR *Get(const char *ansi) const { return text ? text : ansi ? L"" : nullptr; }
};

BSTRA Narrowed(BSTR text) {
    BSTRA result = OA_AsciiFromBSTRW(text);
    SysFreeString(text);
    return result;
}

}  // namespace

extern "C" {

DISPID WINAPI OA_GetDispatchIDW(IDispatch *object, const OLECHAR *name) {
    return LookUp(object, name);
}

DISPID WINAPI OA_GetDispatchIDA(IDispatch *object, const char *name) {
    Wide wide(name);
    return LookUp(object, wide.Get(name));
}

DISPID WINAPI OA_GetDispatchID2W(IDispatch *object, const OLECHAR *name, const OLECHAR *param) {
    return LookUpParam(object, name, param);
}

DISPID WINAPI OA_GetDispatchID2A(IDispatch *object, const char *name, const char *param) {
    Wide wideName(name), wideParam(param);
    return LookUpParam(object, wideName.Get(name), wideParam.Get(param));
}

BSTR WINAPI OA_GetDispatchNameW(IUnknown *object, DISPID id) { return NameOf(object, id); }

BSTRA WINAPI OA_GetDispatchNameA(IUnknown *object, DISPID id) {
    return Narrowed(NameOf(object, id));
}

}  // extern "C"
