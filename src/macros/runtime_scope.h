// The scope of a run-time evaluation (Evaluate, EvaluateObject, Evaluate put): the
// frame at a call depth (0: the innermost running frame, counting outwards).
//
// A name is looked up in the frame's procedure (parameters, locals and statics in the
// activation of that depth, so each level of a recursion shows its own values, and
// constants), then in the procedure's module (variables and constants), then as a
// procedure the module sees (its own, then the public ones of the modules it uses),
// which is called with arguments the evaluator evaluates and run to its end, then as
// a builtin, then as an extension the host added. Variables are pushed as their
// storage, so an assignment reaches them. `.` at the start reads the frame's
// innermost With object.
//
// Without a frame at that depth (nothing runs, or the depth is beyond the outermost
// frame) only literals, builtins and extensions are seen.
#pragma once

#include "language/evaluator.h"

namespace qv {

class CallFrame;
class ProcedureBody;
struct ModuleCode;
struct Procedure;
struct ProcedureSymbol;
struct VariableSymbol;
struct ConstantSymbol;

class FrameScope final : public EvaluationScope {
public:
    explicit FrameScope(int depth);

    bool AtCompileTime() const override { return false; }
    Lookup PushVariable(DirectEvaluator &evaluator, const NameToken &name) override;
    Lookup CallProcedure(DirectEvaluator &evaluator, const NameToken &name) override;
    Lookup CallBuiltin(DirectEvaluator &evaluator, const NameToken &name) override {
        return evaluator.CallBuiltinFunction(name);
    }
    Lookup PushGlobalObject(DirectEvaluator &evaluator, const NameToken &name) override;
    Lookup PushWithObject(DirectEvaluator &evaluator) override;

private:
    Lookup PushSymbol(DirectEvaluator &evaluator, const NameToken &name, VariableSymbol *symbol);
    Lookup PushConstant(DirectEvaluator &evaluator, const NameToken &name,
                        ConstantSymbol *constant);
    ProcedureSymbol *FindProcedure(const wchar_t *name) const;

    int depth_;
    CallFrame *frame_;
    Procedure *procedure_ = nullptr;
    ProcedureBody *body_ = nullptr;
    ModuleCode *module_ = nullptr;
};

// Calls procedure with `(` arguments `)` (or none) at the evaluator's current token and
// runs it to its end (runtime_call.cpp); its result is pushed. False after an error
// (10525 when the call did not end normally, 10201 while a statement is in progress).
bool CallWithEvaluatedArguments(DirectEvaluator &evaluator, Procedure *procedure);

}  // namespace qv
