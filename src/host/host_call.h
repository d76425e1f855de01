// Calls the host makes through handler and fire objects: a host-call record on the
// caller's machine stack, and on the ContinuationStack a completion record below the
// called procedure that marks the call completed and takes its result when the
// procedure returns.
//
// Unlike the CodeUnit's Call, such a call is not an evaluation: it runs as part of the
// unit's run, so its break points stop and the host may step through it. The call's
// frame carries the record as its host call, so an unhandled error in it ends the call
// with that error instead of stopping the macro.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <stdint.h>

#include "core/error_codes_enum.h"
#include "engine/runtime_error_frame.h"

namespace qv {

class MacroContext;
class RunModule;
struct ProcedureSymbol;

class HostCall final : public HostCallRecord {
public:
    explicit HostCall(bool wantResult);
    ~HostCall();
    HostCall(const HostCall &) = delete;
    HostCall &operator=(const HostCall &) = delete;

    void ReceiveError(long number, BSTR description) override;

    // Fills the exception record (when given) with the error that ended the call, or
    // with the context's raised error when the call did not start; answers
    // DISP_E_EXCEPTION.
    HRESULT Exception(EXCEPINFO *exception) const;

    bool wantResult;
    IUnknown *keeper = nullptr; // released when the completion record goes (a fire object
                                // whose queued call outlives the host's reference)
    bool busy = false;         // from the start until the completion record goes
    bool completed = false;    // the procedure returned normally
    long errorNumber = 0;      // the error that ended it (0: none)
    BSTR errorText = nullptr;
    VARIANT result;
};

// The exception of a call refused or failed with the error, with its message; answers
// DISP_E_EXCEPTION.
HRESULT RefuseCall(EXCEPINFO *exception, ErrorCode code);

// Pushes the completion record and the call of the procedure with the host's arguments
// (a RunRecord for its module first when no run is current) and runs the call's first
// step, which binds the arguments (they are copied by then). A call that is waited for
// reports to call until it completes; one that is not (a started run) only reports why it
// could not start. False when it did not start: the reason is in call.errorNumber and
// errorText, and nothing of the call is left in the context.
bool StartHostCall(MacroContext &context, HostCall &call, bool waited, ProcedureSymbol *procedure,
                   RunModule *module, const VARIANT *arguments, int count);

// Runs a started call to its end now (a call made between two steps of a running unit):
// turns until its completion record has gone, and a run made for it with it.
void RunNestedCall(MacroContext &context, const HostCall &call);

// Whether a call can be added from inside the step in progress: the step has registered
// nothing yet, so the call's records may lie on top of the one it holds.
bool CanCallInsideStep(MacroContext &context);
// Runs a call started from inside a step (the host reacting to a callback of a statement)
// to its end, step by step, as an evaluation; the statement in progress then goes on.
void RunInsideStep(MacroContext &context, const HostCall &call, uint32_t base);

// Runs a started call to its end before answering, on a unit that is not running: a
// stopped unit is continued for it and stopped again.
void RunCallNow(MacroContext &context, const HostCall &call);

// The host's DoEvents while the call is busy, until it completes or a halt-all or
// shut-down is deferred on the unit.
void WaitForCall(MacroContext &context, const HostCall &call);

// The engine goes on after a call started: how depends on the state the unit was in.
enum class StartedFrom { Idle, Stopped, Active, StepInto };
void ContinueAfterStart(MacroContext &context, StartedFrom from);

}  // namespace qv
