// Handler objects and their calls into the bound procedure.
#include "host/handler_object.h"

#include <new>
#include <vector>

#include "engine/continuation_stack.h"
#include "engine/runtime_error.h"
#include "host/code_unit.h"
#include "host/engine_guard.h"
#include "host/fixed_dispatch.h"
#include "host/host_call.h"
#include "host/macro_context.h"
#include "host/memory_reserve.h"
#include "macros/handler_prototype.h"
#include "language/statements/procedures.h"
#include "macros/module_registry.h"

namespace qv {

namespace {

// The arguments of a method call in written order (DISPPARAMS holds them reversed).
std::vector<VARIANT> WrittenOrder(const DISPPARAMS *params) {
    std::vector<VARIANT> arguments;
    if (!params) return arguments;
    for (UINT i = params->cArgs; i-- > 0;) arguments.push_back(params->rgvarg[i]);
    return arguments;
}

// The names of the members, by identifier (0 to 4).
const wchar_t *const kMemberNames[] = {L"Exists", L"Call", L"Evaluate", L"Start", L"StepInto"};

class HandlerObject final : public FixedDispatch {
public:
    HandlerObject(CodeUnit &unit, HandlerPrototype *prototype)
        : FixedDispatch(kMemberNames, 5, kHandlerExists, nullptr), unit_(&unit), prototype_(prototype) {
        unit.AddRef();
        prototype->owner = this;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params,
                                     VARIANT *result, EXCEPINFO *exception, UINT *) override;

private:
    ~HandlerObject() override = default;

    void Destroy() override;
    HRESULT Property(DISPID id, WORD flags, DISPPARAMS *params, VARIANT *result);
    HRESULT CallBound(DISPID id, DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception);
    HRESULT Guarded(DISPID id, DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception);

    CodeUnit *unit_;
    HandlerPrototype *prototype_;
    bool stepInto_ = false;
};

void HandlerObject::Destroy() {
    if (unit_) {
        EngineGuard guard(*unit_);
        MacroContext *context = unit_->Context();
        if (context && context->modules) context->modules->handlers.Remove(prototype_);
        DestroyHandlerPrototype(prototype_);
    }
    CodeUnit *unit = unit_;
    unit_ = nullptr;
    delete this;
    if (unit) unit->Release();
}

HRESULT HandlerObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params,
                              VARIANT *result, EXCEPINFO *exception, UINT *) {
    try {
        if (id == kHandlerExists || id == kHandlerStepInto) return Property(id, flags, params, result);
        if (id < kHandlerCall || id > kHandlerStart) return DISP_E_MEMBERNOTFOUND;
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        if (params && params->cNamedArgs) return DISP_E_NONAMEDARGS;
        if (id == kHandlerCall && result) return E_INVALIDARG;
        if (id == kHandlerEvaluate && !result) return E_INVALIDARG;
        if (result) VariantInit(result);
        if (!unit_) return RefuseCall(exception, ErrorCode::BasicCallFailed);
        return Guarded(id, params, result, exception);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT HandlerObject::Property(DISPID id, WORD flags, DISPPARAMS *params, VARIANT *result) {
    UINT count = params ? params->cArgs : 0;
    if (id == kHandlerStepInto && (flags & DISPATCH_PROPERTYPUT)) {
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT flag;
        VariantInit(&flag);
        if (FAILED(VariantChangeType(&flag, &params->rgvarg[0], 0, VT_BOOL))) return DISP_E_TYPEMISMATCH;
        stepInto_ = V_BOOL(&flag) != VARIANT_FALSE;
        return S_OK;
    }
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_INVALIDARG;
    if (count != 0) return DISP_E_BADPARAMCOUNT;
    bool value = id == kHandlerStepInto ? stepInto_ : false;
    if (id == kHandlerExists && unit_) {
        EngineGuard guard(*unit_);
        value = prototype_->bound != nullptr;
    }
    VariantInit(result);
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT HandlerObject::Guarded(DISPID id, DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception) {
    CodeUnit &unit = *unit_;
    unit.AddRef();
    HRESULT hr;
    {
        EngineGuard guard(unit);
        hr = OutOfMemory() ? E_OUTOFMEMORY : CallBound(id, params, result, exception);
    }
    unit.Release();
    return hr;
}

// Call, Evaluate and Start. A call made while the unit runs (between two steps, or from
// inside a statement that called the host) runs to its end at once. Otherwise the call is
// added to the unit's run and the engine goes on by the unit's state, the host's DoEvents
// turning until the call has completed.
HRESULT HandlerObject::CallBound(DISPID id, DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception) {
    MacroContext &context = *unit_->Context();
    if (context.stoppedByError) return RefuseCall(exception, ErrorCode::BasicHaltedDueUnrecoverableError);
    bool waits = id != kHandlerStart;
    bool betweenSteps = context.running == RunLoop::BetweenSteps && waits;
    bool insideStep = context.InsideStep() && waits;
    bool nested = betweenSteps || insideStep;
    if (context.reporting || (!nested && (context.Evaluating() || context.InsideStep())) ||
        (insideStep && !CanCallInsideStep(context)))
        return RefuseCall(exception, ErrorCode::BasicBusyCannotProvideRequested);
    StartedFrom from = context.state == RunState::Idle      ? StartedFrom::Idle
                       : context.state == RunState::Stopped ? StartedFrom::Stopped
                                                             : StartedFrom::Active;
    if (stepInto_ && waits) from = StartedFrom::StepInto;
    std::vector<VARIANT> arguments = WrittenOrder(params);
    HostCall call(id == kHandlerEvaluate);
    unit_->BeginHandlerCall();
    // Inside a step the call is an evaluation: it must not stop the statement it is in.
    Evaluation evaluation;
    if (insideStep) context.PushEvaluation(evaluation);
    uint32_t base = context.continuation ? context.continuation->Depth() : 0;
    bool started = StartHostCall(context, call, waits, prototype_->bound, prototype_->boundModule,
                                 arguments.data(), static_cast<int>(arguments.size()));
    if (started && insideStep) RunInsideStep(context, call, base);
    else if (started && betweenSteps) RunNestedCall(context, call);
    else if (started) ContinueAfterStart(context, from);
    if (insideStep) context.PopEvaluation(evaluation);
    if (started && waits && !nested) WaitForCall(context, call);
    bool shutdown = unit_->EndHandlerCall();
    if (shutdown) return E_ABORT;
    if (!started || call.errorNumber) {
        if (!call.errorNumber) return RefuseCall(exception, ErrorCode::BasicCallFailed);
        return call.Exception(exception);
    }
    if (waits && !call.completed) return RefuseCall(exception, ErrorCode::BasicCallFailed);
    if (result && id == kHandlerEvaluate) VariantCopy(result, &call.result);
    return S_OK;
}

}  // namespace

IDispatch *CreateHandlerObject(CodeUnit &unit, HandlerPrototype *prototype) {
    MacroContext *context = unit.Context();
    auto *handler = context && context->modules ? new (std::nothrow) HandlerObject(unit, prototype) : nullptr;
    if (!handler) {
        DestroyHandlerPrototype(prototype);
        return nullptr;
    }
    context->modules->handlers.Add(prototype);
    return handler;
}

}  // namespace qv
