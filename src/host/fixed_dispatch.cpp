// FixedDispatch: reference counting, interfaces and names of handler and fire objects.
#include "host/fixed_dispatch.h"

#include <wchar.h>

#include "host/engine_state.h"

namespace qv {

FixedDispatch::FixedDispatch(const wchar_t *const *names, int nameCount, DISPID firstId, const IID *own)
    : names_(names), nameCount_(nameCount), firstId_(firstId), own_(own) {
    AddFireObject();
}

FixedDispatch::~FixedDispatch() { RemoveFireObject(); }

HRESULT FixedDispatch::QueryInterface(REFIID iid, void **object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || (own_ && IsEqualIID(iid, *own_))) {
        *object = static_cast<IDispatch *>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FixedDispatch::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG FixedDispatch::Release() {
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) Destroy();
    return static_cast<ULONG>(left);
}

// Only the member's own name is looked up; the names of arguments get -1.
HRESULT FixedDispatch::GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT n = 0; n < count; ++n) {
        ids[n] = DISPID_UNKNOWN;
        for (int i = 0; n == 0 && names[n] && i < nameCount_; ++i)
            if (_wcsicmp(names[n], names_[i]) == 0) ids[n] = firstId_ + i;
        if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

}  // namespace qv
