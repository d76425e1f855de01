// CallOut: the one door out of the engine. Every call into code the engine does not own
// (an automation Invoke or GetIDsOfNames, a Release that may be an object's last, an
// enumerator's Next, a Declare call, a host callback) runs while a CallOut is open. The
// CallOut opens the host callback scope of its context for its lifetime: the engine lock
// is given up and the host's floating-point control word and error mode are in force, so
// the called code may call back into the engine, block on another thread that does, or
// compute with the host's rounding.
//
// The scope itself (the unit's guard chain) belongs to the host layer, which installs it
// with the engine's hooks at library load. Before that, and where no context is current,
// a CallOut calls straight through: there is no engine state to give up.
//
// Type information (ITypeInfo, ITypeLib, ITypeComp), which the compiler reads while it
// binds members, is read directly but released through the door; the engine's own
// CodeUnit objects are used directly.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

class EngineContext;

class CallOut {
public:
    // The scope of the current context (none outside every operation).
    CallOut();
    explicit CallOut(EngineContext *context);
    ~CallOut();
    CallOut(const CallOut &) = delete;
    CallOut &operator=(const CallOut &) = delete;

    HRESULT Invoke(IDispatch *object, DISPID member, LCID locale, WORD flags,
                   DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                   UINT *argumentError);
    HRESULT GetIDsOfNames(IDispatch *object, LPOLESTR *names, UINT count, LCID locale,
                          DISPID *ids);
    HRESULT Next(IEnumVARIANT *enumerator, ULONG count, VARIANT *elements, ULONG *fetched);
    HRESULT QueryInterface(IUnknown *object, REFIID iid, void **out);
    HRESULT TypeInfo(IDispatch *object, LCID locale, ITypeInfo **type);
    // Release and Clear may free the object, which runs its owner's code.
    void Release(IUnknown *object);
    void Clear(VARIANT *value);

private:
    EngineContext *context_;
    void *left_ = nullptr;
};

// An error for the code that opened the innermost CallOut of this thread (a library
// called through Declare calling back into the library's exports): it is raised when
// that CallOut ends, back inside the engine. The first such error wins.
void RaiseAfterCallOut(int number);

// A single release in a scope of its own, for the current context.
void ReleaseOut(IUnknown *object);

// Whether clearing the Variant may release an object, whose code runs outside the engine
// (an array may hold objects).
inline bool HoldsObject(const VARIANT *value) {
    VARTYPE type = V_VT(value);
    return type == VT_DISPATCH || type == VT_UNKNOWN || (type & VT_ARRAY) ||
           type == VT_RECORD;
}

void ClearObjectOut(VARIANT *value);

// Whether a Variant holds its whole value in itself: Empty, Null, numbers, Booleans,
// error codes. Such a Variant is made, copied and cleared without the platform.
inline bool HoldsPlainValue(const VARIANT *value) {
    VARTYPE type = V_VT(value);
    return type <= VT_DATE || type == VT_BOOL || type == VT_ERROR || type == VT_UI1;
}

// VariantInit for engine code.
inline void InitVariant(VARIANT *value) { V_VT(value) = VT_EMPTY; }

// VariantClear for engine code: a Variant that owns nothing is cleared inline, one
// without an object where it is, so the common cases cost a test or two.
inline void ClearOut(VARIANT *value) {
    VARTYPE type = V_VT(value);
    if (type <= VT_DATE || type == VT_BOOL || type == VT_ERROR || type == VT_UI1 || (type & VT_BYREF)) {
        // Empty, Null, numbers, Booleans, error codes and references own nothing.
        V_VT(value) = VT_EMPTY;
        return;
    }
    if (HoldsObject(value)) ClearObjectOut(value);
    else VariantClear(value);
}

// VariantCopy for engine code: a plain value or a reference (which owns nothing) is
// copied inline; to is cleared first, as the platform clears it.
inline HRESULT CopyOut(VARIANT *to, const VARIANT *from) {
    if (HoldsPlainValue(from) || (V_VT(from) & VT_BYREF)) {
        ClearOut(to);
        *to = *from;
        return S_OK;
    }
    return VariantCopy(to, const_cast<VARIANT *>(from));
}

}  // namespace qv
