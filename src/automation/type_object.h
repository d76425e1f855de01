// Type objects: a compiled type description together with the type information the
// platform built from it. A type object is itself an ITypeInfo: it answers its own name
// and binding object, specialises Invoke (converting String arguments and results of
// ANSI types), and forwards everything else to the platform's coclass information.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "automation/type_description.h"

namespace qv {

class TypeObject final : public ITypeInfo {
public:
    // Compiles the description; on an error shows the "Method Definition Error" box and
    // answers null. Reference count 1.
    static TypeObject *Create(const wchar_t *text, bool ansi);

    // The type object behind an ITypeInfo of this library (not referenced), or null.
    static TypeObject *From(IUnknown *object);

    // The entry with that identifier whose kind shares a bit with kinds, or null.
    METHODDATA *FindMethod(DISPID id, WORD kinds) const;
    // The first entry of that name (without regard to case) sharing a bit with kinds.
    METHODDATA *FindMethod(const wchar_t *name, WORD kinds) const;

    ITypeInfo *InterfaceInfo() const { return interfaceInfo; }
    bool Ansi() const { return ansi; }
    const CompiledDescription &Description() const { return description; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ITypeInfo
    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR **attr) override;
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp **comp) override;
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC **desc) override;
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC **desc) override;
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID id, BSTR *names, UINT max, UINT *count) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE *ref) override;
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT *flags) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR *names, UINT count, MEMBERID *ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(PVOID instance, MEMBERID id, WORD flags, DISPPARAMS *params,
                                     VARIANT *result, EXCEPINFO *exception,
                                     UINT *argError) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID id, BSTR *name, BSTR *doc,
                                               DWORD *helpContext, BSTR *helpFile) override;
    HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID id, INVOKEKIND kind, BSTR *dll, BSTR *name,
                                          WORD *ordinal) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE ref, ITypeInfo **type) override;
    HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID id, INVOKEKIND kind, PVOID *address) override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, PVOID *object) override;
    HRESULT STDMETHODCALLTYPE GetMops(MEMBERID id, BSTR *mops) override;
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib **lib, UINT *index) override;
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR *attr) override;
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC *desc) override;
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC *desc) override;

private:
    TypeObject() = default;
    ~TypeObject();
    HRESULT InvokeAnsi(PVOID instance, MEMBERID id, WORD flags, const METHODDATA &method,
                       DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                       UINT *argError);

    LONG references = 1;
    CompiledDescription description;
    ITypeInfo *coclassInfo = nullptr;
    ITypeInfo *interfaceInfo = nullptr;
    bool ansi = false;
};

// The binding object of a type object (its ITypeComp).
class TypeComp final : public ITypeComp {
public:
    explicit TypeComp(TypeObject *type);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Bind(LPOLESTR name, ULONG hash, WORD flags, ITypeInfo **type,
                                   DESCKIND *kind, BINDPTR *bound) override;
    HRESULT STDMETHODCALLTYPE BindType(LPOLESTR name, ULONG hash, ITypeInfo **type,
                                       ITypeComp **comp) override;

private:
    ~TypeComp();
    LONG references = 1;
    TypeObject *type;
};

}  // namespace qv
