// Type objects made from type descriptions, and their binding objects.
#include "automation/type_object.h"

#include <new>

#include "automation/error_box.h"
#include "quorvel.h"

namespace qv {

namespace {

// Answered only by type objects of this library, so that dispatch objects and the
// introspection functions recognise them behind a plain ITypeInfo pointer.
const IID kTypeObjectIid = {0x5D3A91C9, 0x7E4B, 0x4F08,
                            {0x9A, 0x61, 0x2C, 0x7B, 0x0E, 0x4D, 0x8F, 0x13}};

void ShowDescriptionError(const DescriptionFailure &failure) {
    BSTR text = DescriptionFailureText(failure);
    ReportErrorBox(L"Method Definition Error", text ? text : L"");
    SysFreeString(text);
}

}  // namespace

// Builds in two stages: the text is compiled into method entries, then the platform turns those
// entries into type information. The entries stay in the object afterwards, because FindMethod and
// InvokeAnsi read them on each lookup and call.
TypeObject *TypeObject::Create(const wchar_t *text, bool ansi) {
    auto *type = new (std::nothrow) TypeObject();
    if (!type) return nullptr;
    type->ansi = ansi;
    DescriptionFailure failure;
    if (!CompileDescription(text, ansi, &type->description, &failure)) {
        // A failure without an error code has nothing to say about the text, so it ends in a null
        // answer without a box.
        if (failure.error != DescriptionError::None) ShowDescriptionError(failure);
        // The object is born with one reference, so this Release deletes it, and the destructor
        // copes with whatever was not yet built.
        type->Release();
        return nullptr;
    }
    INTERFACEDATA data = {type->description.methods, type->description.count};
    HREFTYPE ref = 0;
    // CreateDispTypeInfo answers the information of a coclass. The interface that coclass
    // implements is its implemented type 0, reached in two steps: first a reference handle, then
    // the ITypeInfo behind it. Both are kept, since Invoke and Bind work on the interface and most
    // forwarded calls on the coclass.
    if (FAILED(CreateDispTypeInfo(&data, LOCALE_USER_DEFAULT, &type->coclassInfo)) ||
        FAILED(type->coclassInfo->GetRefTypeOfImplType(0, &ref)) ||
        FAILED(type->coclassInfo->GetRefTypeInfo(ref, &type->interfaceInfo))) {
        type->Release();
        return nullptr;
    }
    return type;
}

TypeObject *TypeObject::From(IUnknown *object) {
    void *type = nullptr;
    if (!object || FAILED(object->QueryInterface(kTypeObjectIid, &type)) || !type) return nullptr;
    // QueryInterface stored an ITypeInfo pointer. Casting it straight back to TypeObject relies on
    // ITypeInfo being the only base class, so that both pointers are the same address; a second
    // base placed before it would break this.
    auto *typeObject = static_cast<TypeObject *>(type);
    typeObject->Release();  // the caller's reference keeps it alive
    return typeObject;
}

// Also runs for an object Create gave up on halfway, hence the null checks. The type information
// goes first and the block with the method entries and names last.
TypeObject::~TypeObject() {
    if (interfaceInfo) interfaceInfo->Release();
    if (coclassInfo) coclassInfo->Release();
    FreeDescription(&description);
}

// A linear search in definition order. Entries sharing an identifier are told apart by kinds; with
// DISPATCH_METHOD | DISPATCH_PROPERTYGET either kind fits and the earlier entry wins. The pointer
// leads into the description's block, so it is valid only while the type object lives.
METHODDATA *TypeObject::FindMethod(DISPID id, WORD kinds) const {
    for (UINT i = 0; i < description.count; ++i) {
        METHODDATA &m = description.methods[i];
        if (m.dispid == id && (m.wFlags & kinds)) return &m;
    }
    return nullptr;
}

METHODDATA *TypeObject::FindMethod(const wchar_t *name, WORD kinds) const {
    if (!name) return nullptr;
    for (UINT i = 0; i < description.count; ++i) {
        METHODDATA &m = description.methods[i];
        if ((m.wFlags & kinds) && _wcsicmp(m.szName, name) == 0) return &m;
    }
    return nullptr;
}

HRESULT TypeObject::QueryInterface(REFIID iid, void **object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!coclassInfo) return E_NOINTERFACE;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITypeInfo) ||
        IsEqualIID(iid, kTypeObjectIid)) {
        *object = static_cast<ITypeInfo *>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG TypeObject::AddRef() { return InterlockedIncrement(&references); }

ULONG TypeObject::Release() {
    // The count is kept in a local because the object, and its references field, may be gone after
    // the delete.
    LONG left = InterlockedDecrement(&references);
    if (left == 0) delete this;
    return left;
}

// Each call makes a new binding object that starts with the caller's reference. The type object
// keeps no pointer to it, so the reference the binding object holds on the type forms no cycle.
HRESULT TypeObject::GetTypeComp(ITypeComp **comp) {
    if (!comp) return E_POINTER;
    *comp = new (std::nothrow) TypeComp(this);
    return *comp ? S_OK : E_OUTOFMEMORY;
}

HRESULT TypeObject::GetDocumentation(MEMBERID id, BSTR *name, BSTR *doc, DWORD *helpContext,
                                     BSTR *helpFile) {
    if (id != MEMBERID_NIL || !name)
        return coclassInfo->GetDocumentation(id, name, doc, helpContext, helpFile);
    // The platform is asked for everything but the name, so it allocates no name that would have
    // to be freed before the description's own takes its place. Without a "=" line interfaceName
    // is null, SysAllocString answers null, and the caller gets S_OK with a null name.
    HRESULT hr = coclassInfo->GetDocumentation(id, nullptr, doc, helpContext, helpFile);
    if (FAILED(hr)) return hr;
    *name = SysAllocString(description.interfaceName);
    return S_OK;
}

// The method is found by identifier and kind; the arguments must match its parameter
// count exactly, and only the value of a property put may be passed by name.
HRESULT TypeObject::Invoke(PVOID instance, MEMBERID id, WORD flags, DISPPARAMS *params,
                           VARIANT *result, EXCEPINFO *exception, UINT *argError) {
    if (!instance) return E_INVALIDARG;
    METHODDATA *method = FindMethod(id, flags);
    if (!method) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // A call without a parameter record counts as one with no arguments, so it passes the count
    // check for an entry without parameters and fails it for others.
    if (!params) params = &none;
    if (params->cArgs != method->cArgs) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 0 &&
        !(params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
          params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT &&
          (method->wFlags & (kKindPut | kKindPutRef))))
        return DISP_E_NONAMEDARGS;
    if (result && method->vtReturn == VT_EMPTY) return DISP_E_TYPEMISMATCH;
    VARIANT local;
    VariantInit(&local);
    // InvokeAnsi reads the result after the call without a null check, so it must always get a
    // real VARIANT. A result nobody asked for lands in local and is cleared below.
    VARIANT *target = result ? result : &local;
    // The platform's invoke may write either record; callers may pass neither.
    EXCEPINFO noException = {};
    UINT noArgError = 0;
    if (!exception) exception = &noException;
    if (!argError) argError = &noArgError;
    HRESULT hr = ansi ? InvokeAnsi(instance, id, flags, *method, params, target, exception, argError)
                      : interfaceInfo->Invoke(instance, id, flags, params, target, exception,
                                              argError);
    VariantClear(&local);
    // The strings are freed only when the record is this function's own; in a record the caller
    // passed, they are the caller's to free.
    if (exception == &noException) {
        SysFreeString(noException.bstrSource);
        SysFreeString(noException.bstrDescription);
        SysFreeString(noException.bstrHelpFile);
    }
    return hr;
}

// String parameters reach an ANSI implementation as byte-length ANSI strings, and its
// String result comes back as one. The caller's array is never changed: the call runs
// on a copy whose converted strings are freed afterwards.
HRESULT TypeObject::InvokeAnsi(PVOID instance, MEMBERID id, WORD flags, const METHODDATA &method,
                               DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                               UINT *argError) {
    UINT n = params->cArgs;
    VARIANT stackArgs[8];
    // Up to 8 arguments use the stack array; from 9 on the array comes from the heap and is
    // deleted at the end.
    VARIANT *args = n <= 8 ? stackArgs : new (std::nothrow) VARIANT[n];
    if (!args) return E_OUTOFMEMORY;
    bool *converted = static_cast<bool *>(_alloca(n ? n : 1));
    HRESULT hr = S_OK;
    for (UINT i = 0; i < n; ++i) {
        // A plain bitwise copy: the entries still share strings and objects with the caller's
        // array, so they must not be cleared here. The converted flags mark the only entries this
        // function owns, and all are set to false before the first conversion so that the cleanup
        // is right after an early failure too.
        args[i] = params->rgvarg[i];
        converted[i] = false;
    }
    for (UINT p = 0; p < n && SUCCEEDED(hr); ++p) {
        if (method.ppdata[p].vt != VT_BSTR) continue;
        // With 3 arguments, parameter 0 is at index 2 and parameter 2 at index 0. An argument
        // error is reported as this array index, not as the parameter number.
        UINT i = n - 1 - p;  // arguments arrive last parameter first
        VARIANT wide;
        VariantInit(&wide);
        // The argument need not be a string: a Long 42 becomes the text "42" first and is then
        // narrowed. The conversion goes to a separate VARIANT, which leaves the caller's value
        // untouched.
        hr = VariantChangeType(&wide, &params->rgvarg[i], 0, VT_BSTR);
        if (FAILED(hr)) {
            if (argError) *argError = i;
            break;
        }
        V_VT(&args[i]) = VT_BSTR;
        V_BSTR(&args[i]) = reinterpret_cast<BSTR>(OA_AsciiFromBSTRW(V_BSTR(&wide)));
        converted[i] = true;
        VariantClear(&wide);
    }
    if (SUCCEEDED(hr)) {
        DISPPARAMS copy = {args, params->rgdispidNamedArgs, n, params->cNamedArgs};
        hr = interfaceInfo->Invoke(instance, id, flags, &copy, result, exception, argError);
    }
    if (SUCCEEDED(hr) && method.vtReturn == VT_BSTR && V_VT(result) == VT_BSTR) {
        BSTRA narrow = reinterpret_cast<BSTRA>(V_BSTR(result));
        // The wide string replaces the narrow one before the narrow one is freed, so the result
        // holds an ordinary BSTR that the caller, or Invoke for its local, can clear as usual.
        V_BSTR(result) = OA_OLESTRFromBSTRA(narrow);
        OA_SysFreeStringA(narrow);
    }
    for (UINT i = 0; i < n; ++i)
        if (converted[i]) SysFreeString(V_BSTR(&args[i]));
    if (args != stackArgs) delete[] args;
    return hr;
}

// Everything else is the platform's coclass information.
HRESULT TypeObject::GetTypeAttr(TYPEATTR **attr) { return coclassInfo->GetTypeAttr(attr); }
HRESULT TypeObject::GetFuncDesc(UINT index, FUNCDESC **desc) {
    return coclassInfo->GetFuncDesc(index, desc);
}
HRESULT TypeObject::GetVarDesc(UINT index, VARDESC **desc) {
    return coclassInfo->GetVarDesc(index, desc);
}
HRESULT TypeObject::GetNames(MEMBERID id, BSTR *names, UINT max, UINT *count) {
    return coclassInfo->GetNames(id, names, max, count);
}
HRESULT TypeObject::GetRefTypeOfImplType(UINT index, HREFTYPE *ref) {
    return coclassInfo->GetRefTypeOfImplType(index, ref);
}
HRESULT TypeObject::GetImplTypeFlags(UINT index, INT *flags) {
    return coclassInfo->GetImplTypeFlags(index, flags);
}
HRESULT TypeObject::GetIDsOfNames(LPOLESTR *names, UINT count, MEMBERID *ids) {
    return coclassInfo->GetIDsOfNames(names, count, ids);
}
HRESULT TypeObject::GetDllEntry(MEMBERID id, INVOKEKIND kind, BSTR *dll, BSTR *name,
                                WORD *ordinal) {
    return coclassInfo->GetDllEntry(id, kind, dll, name, ordinal);
}
// The type information answered here is the platform's own object, so calls made through it do not
// pass through this class's Invoke and its String conversion.
HRESULT TypeObject::GetRefTypeInfo(HREFTYPE ref, ITypeInfo **type) {
    return coclassInfo->GetRefTypeInfo(ref, type);
}
HRESULT TypeObject::AddressOfMember(MEMBERID id, INVOKEKIND kind, PVOID *address) {
    return coclassInfo->AddressOfMember(id, kind, address);
}
HRESULT TypeObject::CreateInstance(IUnknown *outer, REFIID iid, PVOID *object) {
    return coclassInfo->CreateInstance(outer, iid, object);
}
HRESULT TypeObject::GetMops(MEMBERID id, BSTR *mops) { return coclassInfo->GetMops(id, mops); }
HRESULT TypeObject::GetContainingTypeLib(ITypeLib **lib, UINT *index) {
    return coclassInfo->GetContainingTypeLib(lib, index);
}
void TypeObject::ReleaseTypeAttr(TYPEATTR *attr) { coclassInfo->ReleaseTypeAttr(attr); }
// Descriptions handed out by the binding object come from the interface information.
void TypeObject::ReleaseFuncDesc(FUNCDESC *desc) { interfaceInfo->ReleaseFuncDesc(desc); }
void TypeObject::ReleaseVarDesc(VARDESC *desc) { coclassInfo->ReleaseVarDesc(desc); }

// The reference taken here keeps the type object, its entries and its interface information alive
// for as long as the binding object exists, even if the caller has released the type.
TypeComp::TypeComp(TypeObject *type) : type(type) { type->AddRef(); }

TypeComp::~TypeComp() { type->Release(); }

HRESULT TypeComp::QueryInterface(REFIID iid, void **object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!type->InterfaceInfo()) return E_NOINTERFACE;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITypeComp)) {
        *object = static_cast<ITypeComp *>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG TypeComp::AddRef() { return InterlockedIncrement(&references); }

ULONG TypeComp::Release() {
    LONG left = InterlockedDecrement(&references);
    if (left == 0) delete this;
    return left;
}

// A name binds to the first entry of that name whose kind the flags allow; the answer
// is the interface's function description with the type object as its type.
HRESULT TypeComp::Bind(LPOLESTR name, ULONG, WORD flags, ITypeInfo **boundType, DESCKIND *kind,
                       BINDPTR *bound) {
    if (!boundType || !kind || !bound) return E_POINTER;
    *boundType = nullptr;
    *kind = DESCKIND_NONE;
    bound->lpfuncdesc = nullptr;
    METHODDATA *method = type->FindMethod(name, flags);
    // An unknown name is not an error in the ITypeComp protocol: the call succeeds and
    // DESCKIND_NONE tells the caller that nothing was bound.
    if (!method) return S_OK;
    FUNCDESC *desc = nullptr;
    HRESULT hr = type->InterfaceInfo()->GetFuncDesc(method->iMeth, &desc);
    if (FAILED(hr)) return hr;
    // The caller receives a reference of its own on the type object and must give the description
    // back through that object's ReleaseFuncDesc, which passes it to the interface information it
    // came from. The reference is taken only after GetFuncDesc succeeded, so the failure path has
    // nothing to undo.
    type->AddRef();
    *boundType = type;
    *kind = DESCKIND_FUNCDESC;
    bound->lpfuncdesc = desc;
    return S_OK;
}

// Binding to type names is not offered; the outputs are still set to null, where given, so a
// caller that ignores the result finds no stale pointers.
HRESULT TypeComp::BindType(LPOLESTR, ULONG, ITypeInfo **boundType, ITypeComp **comp) {
    if (boundType) *boundType = nullptr;
    if (comp) *comp = nullptr;
    return E_NOTIMPL;
}

}  // namespace qv
