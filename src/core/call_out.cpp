// The door out of the engine: each call runs in the installed host callback scope.
#include "core/call_out.h"

#include "core/allocation_failure.h"
#include "core/current.h"
#include "core/engine_hooks.h"
#include "core/raise.h"

namespace qv {

CallOut::CallOut() : CallOut(current::context) {}

// A null context_ means no scope was opened, either because no context was given or because the
// leave hook is not installed. The destructor tests the same member, so leaving and reentering
// stay paired.
CallOut::CallOut(EngineContext *context)
    : context_(Hooks().leaveForCallOut ? context : nullptr) {
    // Counting stops before the leave hook and resumes after the reenter hook, so while injection
    // is armed, allocations made by either hook are not counted.
    allocation_failure::LeaveEngine();
    if (context_) left_ = Hooks().leaveForCallOut(*context_);
}

namespace {
// Zero means that no error waits.
thread_local int raiseAfterCallOut = 0;
}  // namespace

void RaiseAfterCallOut(int number) {
    // If 13 and then 11 are passed before the scope ends, 13 stays.
    if (!raiseAfterCallOut) raiseAfterCallOut = number;
}

CallOut::~CallOut() {
    if (context_) Hooks().reenterAfterCallOut(*context_, left_);
    allocation_failure::EnterEngine();
    if (context_ && raiseAfterCallOut) {
        int number = raiseAfterCallOut;
        // Reset before raising, so a CallOut that ends while the error is being raised does not
        // raise it again.
        raiseAfterCallOut = 0;
        RaiseError(number);
    }
}

HRESULT CallOut::Invoke(IDispatch *object, DISPID member, LCID locale, WORD flags,
                        DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                        UINT *argumentError) {
    return object->Invoke(member, IID_NULL, locale, flags, params, result, exception,
                          argumentError);
}

HRESULT CallOut::GetIDsOfNames(IDispatch *object, LPOLESTR *names, UINT count, LCID locale,
                               DISPID *ids) {
    return object->GetIDsOfNames(IID_NULL, names, count, locale, ids);
}

HRESULT CallOut::Next(IEnumVARIANT *enumerator, ULONG count, VARIANT *elements,
                      ULONG *fetched) {
    return enumerator->Next(count, elements, fetched);
}

HRESULT CallOut::QueryInterface(IUnknown *object, REFIID iid, void **out) {
    return object->QueryInterface(iid, out);
}

HRESULT CallOut::TypeInfo(IDispatch *object, LCID locale, ITypeInfo **type) {
    return object->GetTypeInfo(0, locale, type);
}

void CallOut::Release(IUnknown *object) {
    if (object) object->Release();
}

void CallOut::Clear(VARIANT *value) { VariantClear(value); }

void ReleaseOut(IUnknown *object) {
    // Tested before the CallOut is built, so a null pointer does not give up the engine lock.
    if (!object) return;
    CallOut out;
    out.Release(object);
}

void ClearObjectOut(VARIANT *value) {
    CallOut out;
    out.Clear(value);
}

}  // namespace qv
