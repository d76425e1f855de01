// Macro name requests and host calls of procedures.
#include "host/macro_requests.h"

#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "engine/runtime_error.h"
#include "host/macro_context.h"
#include "language/statements/stream_table.h"

namespace qv {

namespace {

// Without a compiler a macro that exists cannot be compiled: it is reported as a
// compile failure (notification 5 with "Macro has syntax errors.", then the context
// is stopped and notification 0 follows), as a macro with syntax errors would be.
ResolveResult ReportUncompiled(MacroContext &context, BSTR name) {
    context.errorRecord.Clear();
    context.reporting = true;
    SetErrorRecord(static_cast<int>(ErrorCode::MacroHasSyntaxErrors), nullptr, nullptr, name,
                   nullptr, 0, -1);
    context.reporting = false;
    ClearCondition(kRunTimeErrorPending);
    context.Command(CommandCode::Stop);
    context.Notify(Notification::ErrorStopped);
    return ResolveResult::SyntaxErrors;
}

ResolveResult ResolveWithoutCompiler(MacroContext &context, ResolveType type, BSTR text) {
    if (type == ResolveType::Unload || type == ResolveType::IsMacro)
        return ResolveResult::DoesNotExist;
    if (context.reporting || context.Evaluating()) return ResolveResult::Busy;
    if (type == ResolveType::Start && context.IsRunning() && context.pendingStart)
        return ResolveResult::Busy;
    MacroText parts = SplitMacroText(text, SysStringLen(text), type == ResolveType::Start);
    if (parts.nameLength == 0) return ResolveResult::DoesNotExist;
    BSTR name = SysAllocStringLen(parts.name, parts.nameLength);
    if (!name) return ResolveResult::CannotInitialise;
    BSTR source = context.ReadMacro(name);
    ResolveResult result = ResolveResult::DoesNotExist;
    // A name starting with "*" is the editor's own text: missing, it is an empty module.
    if (source || parts.name[0] == L'*') result = ReportUncompiled(context, name);
    SysFreeString(source);
    SysFreeString(name);
    return result;
}

}  // namespace

ResolveResult ResolveMacro(MacroContext &context, ResolveType type, BSTR text) {
    if (LanguageServices *language = Language()) return language->Resolve(context, type, text);
    return ResolveWithoutCompiler(context, type, text);
}

namespace {

// The call suspended: run it with the loop's own settings saved, to the depth at which
// it was pushed. It completed when the stack fell below that depth.
void RunSuspendedCall(MacroContext &context) {
    context.continuation->MovePending();
    if (ErrorPending()) return;
    bool wasStopped = context.state == RunState::Stopped;
    Pacing pacing = context.pacing;
    int targetDepth = context.targetDepth;
    StepMode stepMode = context.stepMode;
    context.Command(CommandCode::Continue);
    context.pacing = context.doEvents ? Pacing::On : Pacing::Off;
    context.targetDepth = context.stackDepth;
    context.stepMode = StepMode::Run;
    context.running = RunLoop::BetweenSteps;
    while (context.Turn(TurnMode::Normal)) {}
    context.running = RunLoop::Outside;
    if (context.stackDepth < context.targetDepth) context.errorRecord.Clear();
    else if (!ErrorPending())
        RaiseError(ErrorCode::FunctionTerminatedDuringEvaluation);
    if (wasStopped) {
        context.Command(CommandCode::Stop);
        return;
    }
    context.pacing = pacing;
    context.targetDepth = targetDepth;
    context.stepMode = stepMode;
}

}  // namespace

bool RunHostCall(MacroContext &context, BSTR name, const VARIANT *arguments, int count) {
    Evaluation evaluation;
    if (!context.Evaluating()) context.errorRecord.Clear();
    context.PushEvaluation(evaluation);
    ContinuationStack *stack = context.continuation;
    uint32_t top = stack ? stack->Depth() : 0;
    RunLoop running = context.running;
    context.running = RunLoop::Outside;
    LanguageServices *language = Language();
    CallStart start = CallStart::Failed;
    if (processConditions & ~(kYieldRequested | kOutOfMemory))
        RaiseError(ErrorCode::NoMacroCurrentlyActive);
    else if (language && stack) start = language->BeginCall(context, name, arguments, count);
    else RaiseError(ErrorCode::SubFunctionDoesNotExist);
    if (start == CallStart::Suspended) RunSuspendedCall(context);
    if (stack) {
        stack->ClearPending();
        if (stack->Depth() > top) stack->PopTo(top);
        if (stack->Depth() == 0) stack->ReleaseStorage();
    }
    context.running = running;
    // A call is no run: its module's streams stay open, but what they buffer is on
    // disk when the host has the answer.
    FlushContextStreams(&context);
    bool ok = !ErrorPending();
    context.PopEvaluation(evaluation);
    return ok;
}

}  // namespace qv
