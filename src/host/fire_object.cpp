// Fire objects: what the CodeUnit's Fire gives the host to call macro procedures by name,
// waiting for each call (mode 0) or queueing it on the unit's run (any other mode).
#include "host/fire_object.h"

#include <new>
#include <vector>

#include "engine/continuation_stack.h"
#include "engine/runtime_error.h"
#include "host/code_unit.h"
#include "host/engine_guard.h"
#include "host/fixed_dispatch.h"
#include "host/host_call.h"
#include "core/language_services.h"
#include "host/macro_context.h"
#include "host/memory_reserve.h"
#include "engine/compiler_symbols.h"

namespace qv {

namespace {

HRESULT GiveBool(VARIANT *result, bool value) {
    VariantInit(result);
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The names of the members, by identifier (1 to 5).
const wchar_t *const kMemberNames[] = {L"Busy", L"Call", L"Eval", L"Result", L"Succeeded"};

class FireObject final : public FixedDispatch {
public:
    FireObject(CodeUnit &unit, short mode)
        : FixedDispatch(kMemberNames, 5, kFireBusy, &IID_IQuorvelFire), unit_(unit),
          queued_(mode != 0), call_(true) {
        unit.AddRef();
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params,
                                     VARIANT *result, EXCEPINFO *exception, UINT *) override {
        try {
            if (id == kFireCall || id == kFireEval) return Method(id, flags, params, result, exception);
            if (id < kFireBusy || id > kFireSucceeded) return DISP_E_MEMBERNOTFOUND;
            if (!result || (params && params->cArgs)) return DISP_E_BADPARAMCOUNT;
            EngineGuard guard(unit_);
            if (id == kFireBusy) return GiveBool(result, call_.busy);
            if (call_.busy) return E_FAIL;
            if (id == kFireSucceeded) return GiveBool(result, call_.completed && !call_.errorNumber);
            VariantInit(result);
            return VariantCopy(result, &call_.result);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

private:
    ~FireObject() override = default;
    void Destroy() override {
        CodeUnit &unit = unit_;
        delete this;
        unit.Release();
    }

    HRESULT Method(DISPID id, WORD flags, DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception);
    HRESULT Fire(MacroContext &context, bool function, const std::vector<VARIANT> &arguments,
                 EXCEPINFO *exception);

    CodeUnit &unit_;
    bool queued_;
    HostCall call_;
};

HRESULT FireObject::Method(DISPID id, WORD flags, DISPPARAMS *params, VARIANT *result,
                           EXCEPINFO *exception) {
    if (!params || params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
    if (!(flags & DISPATCH_METHOD)) return DISP_E_TYPEMISMATCH;
    if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
    if (result) GiveBool(result, false);
    // The arguments in written order; the first is the procedure's name.
    std::vector<VARIANT> arguments;
    for (UINT i = params->cArgs; i-- > 0;) arguments.push_back(params->rgvarg[i]);
    unit_.AddRef();
    HRESULT hr;
    {
        EngineGuard guard(unit_);
        hr = OutOfMemory() ? E_OUTOFMEMORY : Fire(*unit_.Context(), id == kFireEval, arguments, exception);
    }
    unit_.Release();
    if (SUCCEEDED(hr) && result) GiveBool(result, true);
    return hr;
}

// Mode 0 runs the call to its end inside Invoke, as an evaluation (break points do not
// stop it), also from inside a statement that called the host. A queued call starts inside an evaluation too, and then belongs to the run:
// on an idle or stopped unit it takes one step and the unit stands stopped in it.
HRESULT FireObject::Fire(MacroContext &context, bool function, const std::vector<VARIANT> &arguments,
                         EXCEPINFO *exception) {
    if (call_.busy) return E_FAIL;
    if (context.stoppedByError) return RefuseCall(exception, ErrorCode::BasicHaltedDueUnrecoverableError);
    bool insideStep = context.InsideStep();
    if (context.reporting || (queued_ && (context.Evaluating() || insideStep)) ||
        (insideStep && !CanCallInsideStep(context)))
        return RefuseCall(exception, ErrorCode::BasicBusyCannotProvideRequested);
    VARIANT name;
    VariantInit(&name);
    if (FAILED(VariantChangeType(&name, const_cast<VARIANT *>(&arguments[0]), 0, VT_BSTR)))
        return DISP_E_TYPEMISMATCH;
    RunModule *module = nullptr;
    ProcedureSymbol *procedure =
        Language() ? Language()->FindHostProcedure(context, V_BSTR(&name), &module) : nullptr;
    VariantClear(&name);
    if (function && procedure && !procedure->resultType) procedure = nullptr;
    bool idleOrStopped = context.state != RunState::Active;
    call_.errorNumber = 0;
    SysFreeString(call_.errorText);
    call_.errorText = nullptr;
    call_.completed = false;
    VariantClear(&call_.result);
    Evaluation evaluation;
    if (!context.Evaluating()) context.errorRecord.Clear();
    context.PushEvaluation(evaluation);
    uint32_t base = context.continuation ? context.continuation->Depth() : 0;
    bool started = StartHostCall(context, call_, true, procedure, module, arguments.data() + 1,
                                 static_cast<int>(arguments.size()) - 1);
    if (started && insideStep) RunInsideStep(context, call_, base);
    else if (started && !queued_) RunCallNow(context, call_);
    context.PopEvaluation(evaluation);
    if (!started) return call_.Exception(exception);
    if (!queued_) return call_.errorNumber ? call_.Exception(exception) : S_OK;
    // The queued call keeps this object until it ends, whatever the host does with it.
    call_.keeper = this;
    AddRef();
    if (idleOrStopped) {
        context.Command(CommandCode::Continue);
        context.Command(CommandCode::StepLine);
        context.Command(CommandCode::Stop);
    }
    return S_OK;
}

}  // namespace

IDispatch *CreateFireObject(CodeUnit &unit, short mode) { return new (std::nothrow) FireObject(unit, mode); }

}  // namespace qv
