// The CU_Handler functions: each invokes a handler object's member by its fixed
// identifier through the OA_Invoke family, which reports a failure (unless silenced) and
// answers the empty result.
#include <windows.h>
#include <oleauto.h>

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

}  // extern "C"
