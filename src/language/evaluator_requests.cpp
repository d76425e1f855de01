// Evaluate, EvaluateObject and EvaluatePut on the direct evaluator.
#include "language/evaluator_requests.h"

#include "core/call_out.h"
#include "core/current.h"
#include "values/value_stack.h"
#include "core/engine_context.h"
#include "values/value.h"
#include "values/value_streams.h"

namespace qv {

namespace {

// An expression is never evaluated in the middle of a compile: the lexer and the
// compiler's state belong to that compile.
bool CompileRunning(LexErrorSink &errors) {
    EngineContext *context = CurrentContext();
    if (!context || !context->compilePosition) return false;
    errors.LexError(static_cast<int>(ErrorCode::AlreadyEvaluatingExpression), nullptr, -1);
    return true;
}

// Evaluates a whole text and leaves its value on the ValueStack.
bool EvaluateWhole(Lexer &lexer, DirectEvaluator &evaluator, const wchar_t *text, EvaluationMode mode) {
    // Tested first because EvaluateText leaves its result on this stack and the callers read it
    // from there without checking again.
    if (!current::valueStack || !lexer.SetText(text)) {
        evaluator.Report(ErrorCode::OutOfMemory);
        return false;
    }
    return evaluator.EvaluateText(mode);
}

}  // namespace

BSTR EvaluateToText(const wchar_t *text, EvaluationScope &scope, LexErrorSink &errors) {
    if (CompileRunning(errors)) return nullptr;
    Lexer lexer(errors);
    DirectEvaluator evaluator(lexer, scope, errors);
    if (!EvaluateWhole(lexer, evaluator, text, EvaluationMode::Value)) return nullptr;
    // A call shows nothing, as a Call statement drops the value.
    StringSink sink;
    if (!evaluator.CallMode()) current::valueStack->Top(1)->Print(&sink);
    // Popped before the result is tested, so the stack is level on failure too; Failed is asked
    // last because Print itself can raise an error.
    current::valueStack->Pop();
    return evaluator.Failed() ? nullptr : sink.Detach();
}

IDispatch *EvaluateToObject(const wchar_t *text, EvaluationScope &scope, LexErrorSink &errors) {
    if (CompileRunning(errors)) return nullptr;
    Lexer lexer(errors);
    DirectEvaluator evaluator(lexer, scope, errors);
    if (!EvaluateWhole(lexer, evaluator, text, EvaluationMode::Value)) return nullptr;
    IDispatch *object = current::valueStack->Top(1)->GetObjectRef();
    if (object) object->AddRef();
    current::valueStack->Pop();
    if (!evaluator.Failed()) return object;
    ReleaseOut(object);
    return nullptr;
}

bool EvaluatePut(const wchar_t *target, const wchar_t *value, EvaluationScope &scope,
                 LexErrorSink &errors) {
    if (CompileRunning(errors)) return false;
    Lexer lexer(errors);
    DirectEvaluator evaluator(lexer, scope, errors);
    uint32_t depth = current::valueStack ? current::valueStack->Depth() : 0;
    // While this is set, a final member is left as a property reference instead of being read. It
    // is cleared before the value is evaluated: with target `a.b` and value `c.d`, `b` stays a
    // reference but `d` is read.
    evaluator.SetAssignTarget(true);
    bool evaluated = EvaluateWhole(lexer, evaluator, target, EvaluationMode::Value);
    evaluator.SetAssignTarget(false);
    if (!evaluated) return false;
    EvaluationMode mode = EvaluationMode::LetAssignment;
    bool ok = lexer.SetText(value);
    if (ok && lexer.Current() == Token::Let) lexer.Advance();
    if (ok && lexer.Current() == Token::Set) {
        lexer.Advance();
        mode = EvaluationMode::SetAssignment;
    }
    // AssignTop expects the target second from the top and the value above it, hence this order of
    // evaluation.
    ok = ok && evaluator.EvaluateText(EvaluationMode::Value) && evaluator.AssignTop(mode);
    // Drops the target when the value failed to evaluate and AssignTop never ran.
    current::valueStack->PopTo(depth);
    return ok;
}

}  // namespace qv
