// The CU_Handler and CU_Fire functions: each invokes a handler or fire object's member by
// its fixed identifier through the OA_Invoke family, which reports a failure (unless
// silenced) and answers the empty result.
#include <windows.h>
#include <oleauto.h>

#include "host/fire_object.h"
#include "host/handler_object.h"
#include "quorvel.h"

namespace {

long Boolean(BOOL ok) { return ok ? -1 : 0; }

}  // namespace

extern "C" {

long WINAPI CU_HandlerCall(IDispatch *handler, OA_ARG *list, EXCEPINFO *exception) {
    return Boolean(OA_Invoke(handler, qv::kHandlerCall, list, exception));
}

long WINAPI CU_HandlerEvaluate(IDispatch *handler, OA_ARG *list, EXCEPINFO *exception,
                               VARIANT *result) {
    return Boolean(OA_InvokeVariant(handler, qv::kHandlerEvaluate, list, exception, result));
}

long WINAPI CU_HandlerExists(IDispatch *handler) {
    return OA_InvokeBOOL(handler, qv::kHandlerExists, nullptr, nullptr);
}

long WINAPI CU_HandlerStart(IDispatch *handler, OA_ARG *list, EXCEPINFO *exception) {
    return Boolean(OA_Invoke(handler, qv::kHandlerStart, list, exception));
}

long WINAPI CU_HandlerStepInto(IDispatch *handler) {
    return OA_InvokeBOOL(handler, qv::kHandlerStepInto, nullptr, nullptr);
}

void WINAPI CU_HandlerStepIntoPut(IDispatch *handler, long flag) {
    OA_ARG list;
    OA_ArgStart(1, &list);
    OA_ArgAddBOOL(&list, flag);
    OA_InvokePut(handler, qv::kHandlerStepInto, &list, nullptr);
}

long WINAPI CU_FireBusy(IDispatch *fire) { return OA_InvokeBOOL(fire, qv::kFireBusy, nullptr, nullptr); }

long WINAPI CU_FireCall(IDispatch *fire, OA_ARG *list) {
    return OA_InvokeBOOL(fire, qv::kFireCall, list, nullptr);
}

long WINAPI CU_FireEval(IDispatch *fire, OA_ARG *list) {
    return OA_InvokeBOOL(fire, qv::kFireEval, list, nullptr);
}

long WINAPI CU_FireResult(IDispatch *fire, VARIANT *result) {
    return Boolean(OA_InvokeVariant(fire, qv::kFireResult, nullptr, nullptr, result));
}

long WINAPI CU_FireSucceeded(IDispatch *fire) {
    return OA_InvokeBOOL(fire, qv::kFireSucceeded, nullptr, nullptr);
}

}  // extern "C"
