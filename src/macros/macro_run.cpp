// MacroRun "name [command text]": a Start from inside a macro. From a running macro the
// start is pending until the next condition check; a refusal becomes a run-time error.
#include "macros/macro_run.h"

#include "builtins/builtin_support.h"
#include "core/raise.h"
#include "core/engine_context.h"
#include "macros/module_registry.h"

namespace qv {

namespace {

// Start's refusals and the errors a macro sees for them.
#define QV_MACRO_RUN_ERRORS(X) \
    X(Running, MacroAlreadyRunning) \
    X(CurrentRun, MacroAlreadyRunning) \
    X(Busy, AlreadyEvaluatingExpression) \
    X(CannotInitialise, AllocateMemoryMacro) \
    X(SyntaxErrors, MacroHasSyntaxErrors) \
    X(DoesNotExist, MacroDoesNotExist)

struct RunRefusal {
    ResolveResult result;
    ErrorCode error;
};

constexpr RunRefusal kRunRefusals[] = {
#define X(result, error) {ResolveResult::result, ErrorCode::error},
    QV_MACRO_RUN_ERRORS(X)
#undef X
};

void MacroRun(Token, Value *const *arguments, Value *) {
    EngineContext *context = CurrentContext();
    BSTR text = builtins::ArgumentText(arguments[0]);
    if (!text) return;
    builtins::TextHolder holder(text);
    if (!context) return RaiseError(ErrorCode::MacroDoesNotExist);
    ResolveResult result = ResolveModule(*context, ResolveType::Start, text);
    for (const RunRefusal &refusal : kRunRefusals)
        if (refusal.result == result) return RaiseError(refusal.error);
    // Started (5), or the start raised its own error.
}

constexpr BuiltinDescriptor kMacroInstructionRows[] = {
    {Token::MacroRun, 0, "S", 0, MacroRun,
     "Runs another macro, named with an optional command text."},
    {},
};
static_assert(BuiltinListValid(kMacroInstructionRows, true), "MacroRun row is valid");

}  // namespace

const BuiltinDescriptor *const kMacroInstructions = kMacroInstructionRows;

}  // namespace qv
