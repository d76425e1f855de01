// FixedDispatch: the automation plumbing that handler and fire objects share. They have
// no type information; their members are found by fixed identifiers, or by name in a
// table whose row i is identifier firstId + i, compared without regard to case. A fixed
// object also counts as a live fire object for QV_CodeClassLock while it exists.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

class FixedDispatch : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID,
                                            DISPID *ids) override;

protected:
    // names: the member names in identifier order; own: an interface identifier the
    // object answers besides IUnknown and IDispatch (null for none).
    FixedDispatch(const wchar_t *const *names, int nameCount, DISPID firstId, const IID *own);
    virtual ~FixedDispatch();
    // The last Release: the derived object ends itself (it may need the engine first).
    virtual void Destroy() = 0;

private:
    LONG references_ = 1;
    const wchar_t *const *names_;
    int nameCount_;
    DISPID firstId_;
    const IID *own_;
};

}  // namespace qv
