// The names a constant expression can see while a module compiles: the constants of
// the procedure and the module, and the builtin functions. Variables are refused
// (10614).
#include <wchar.h>

#include "core/current.h"
#include "core/engine_context.h"
#include "language/compiler.h"
#include "language/evaluator.h"
#include "values/temporaries.h"

namespace qv {

namespace {

class ConstantScope final : public EvaluationScope {
public:
    bool AtCompileTime() const override { return true; }

    Lookup PushVariable(DirectEvaluator &evaluator, const NameToken &name) override {
        wchar_t text[Lexer::kTokenCapacity];
        int length = name.length < Lexer::kTokenCapacity ? name.length : Lexer::kTokenCapacity - 1;
        wmemcpy(text, name.text, static_cast<size_t>(length));
        text[length] = 0;
        Compiler &compiler = CurrentCompiler();
        Compiler::ValueName found = compiler.FindValueName(text);
        if (ConstantSymbol *constant = found.constant) {
            TypeCode typed = TypeOfTypeCharacter(name.typeCharacter);
            if (typed && typed != constant->type) {
                evaluator.Report(ErrorCode::VarAlreadyDefinedAsDifferent);
                return Lookup::Failed;
            }
            return PushVariant(&constant->value) ? Lookup::Found : Lookup::Failed;
        }
        if (found.variable) {
            evaluator.Report(ErrorCode::ExpectingConstantFunctionName);
            return Lookup::Failed;
        }
        return Lookup::NotFound;
    }

    Lookup CallProcedure(DirectEvaluator &, const NameToken &) override { return Lookup::NotFound; }
    // Builtins are evaluated at compile time whether pure or not: a Const takes the
    // value the call gives while the module compiles.
    Lookup CallBuiltin(DirectEvaluator &evaluator, const NameToken &name) override {
        return evaluator.CallBuiltinFunction(name);
    }
    Lookup PushGlobalObject(DirectEvaluator &, const NameToken &) override { return Lookup::NotFound; }
    Lookup PushWithObject(DirectEvaluator &) override { return Lookup::NotFound; }
};

}  // namespace

// While the value is computed the context is not reporting, so that an operator's
// run-time error (10061 for 1 \ 0) is captured by the evaluation instead of being
// reported without a position; the evaluator then reports it as the line's error.
bool EvaluateWithDirectEvaluator(VARIANT *value) {
    if (!current::valueStack) return false;
    Compiler &compiler = CurrentCompiler();
    EngineContext *context = CurrentContext();
    bool reporting = context && context->reporting;
    if (context) context->reporting = false;
    ConstantScope scope;
    bool ok = false;
    {
        DirectEvaluator evaluator(compiler.Lex(), scope, compiler);
        ok = evaluator.EvaluateConstant(value);
    }
    if (context) context->reporting = reporting;
    return ok;
}

}  // namespace qv
