// The names a run-time evaluation sees in the frame at its call depth.
#include "macros/runtime_scope.h"

#include <wchar.h>

#include <string>
#include <vector>

#include "engine/frame.h"
#include "core/current.h"
#include "core/engine_context.h"
#include "engine/compiler_symbols.h"
#include "language/statements/jumps.h"
#include "language/statements/procedures.h"
#include "language/statements/procedures_scope.h"
#include "macros/module_registry.h"
#include "values/temporaries.h"
#include "values/value.h"

namespace qv {

namespace {

// The name as a zero-terminated text for the symbol lists.
std::wstring NameText(const NameToken &name) {
    return std::wstring(name.text, static_cast<size_t>(name.length));
}

bool TypeCharacterDiffers(const NameToken &name, TypeCode declared) {
    TypeCode typed = TypeOfTypeCharacter(name.typeCharacter);
    return typed && typed != declared;
}

Module *ModuleOfCode(const ModuleCode *code) {
    EngineContext *context = CurrentContext();
    for (Module *m = context && context->modules ? context->modules->first : nullptr; m;
         m = m->next)
        if (&m->code == code) return m;
    return nullptr;
}

}  // namespace

FrameScope::FrameScope(int depth)
    : depth_(depth), frame_(depth >= 0 ? CallFrame::AtDepth(depth) : nullptr) {
    ProcedureSymbol *symbol = frame_ ? frame_->Procedure() : nullptr;
    if (!symbol) return;
    procedure_ = AsProcedure(symbol);
    body_ = symbol->body;
    module_ = frame_->Module() ? frame_->Module() : procedure_->module;
}

// The frame's procedure (parameters, locals, statics, constants; its result variable
// unless `(` follows, which calls the Function), then its module.
Lookup FrameScope::PushVariable(DirectEvaluator &evaluator, const NameToken &name) {
    std::wstring text = NameText(name);
    const wchar_t *t = text.c_str();
    if (body_)
        if (ConstantSymbol *constant = body_->constants.Find(t))
            return PushConstant(evaluator, name, constant);
    if (procedure_)
        if (VariableSymbol *parameter = procedure_->parameters.Find(t))
            return PushSymbol(evaluator, name, parameter);
    VariableSymbol *local = body_ ? body_->locals.Find(t) : nullptr;
    if (!local && body_ && body_->result && SameName(body_->result->name, t)) local = body_->result;
    bool call = local && local->kind == VariableKind::Result &&
                evaluator.Tokens().Current() == Token::LeftParen;
    if (local && !call) return PushSymbol(evaluator, name, local);
    if (!module_) return Lookup::NotFound;
    if (ConstantSymbol *constant = module_->constants.Find(t))
        return PushConstant(evaluator, name, constant);
    if (VariableSymbol *variable = module_->variables.Find(t))
        return PushSymbol(evaluator, name, variable);
    return Lookup::NotFound;
}

Lookup FrameScope::PushConstant(DirectEvaluator &evaluator, const NameToken &name,
                                ConstantSymbol *constant) {
    if (TypeCharacterDiffers(name, constant->type)) {
        evaluator.ReportAt(ErrorCode::VarAlreadyDefinedAsDifferent, name.column);
        return Lookup::Failed;
    }
    if (PushVariant(&constant->value)) return Lookup::Found;
    evaluator.Report(ErrorCode::OutOfMemory);
    return Lookup::Failed;
}

// Locals and parameters read the activation of the scope's depth; module variables
// and statics have one storage.
Lookup FrameScope::PushSymbol(DirectEvaluator &evaluator, const NameToken &name,
                              VariableSymbol *symbol) {
    if (TypeCharacterDiffers(name, ElementType(symbol->type))) {
        evaluator.ReportAt(ErrorCode::VarAlreadyDefinedAsDifferent, name.column);
        return Lookup::Failed;
    }
    bool shared = symbol->kind == VariableKind::Module || symbol->kind == VariableKind::Static;
    Value *storage = shared ? VariableStorage(symbol) : LocalValue(symbol, depth_);
    if (!storage) {
        evaluator.ReportAt(ErrorCode::ExpectingConstantVarNameFunction, name.column);
        return Lookup::Failed;
    }
    if (PushStorage(storage)) return Lookup::Found;
    evaluator.Report(ErrorCode::OutOfMemory);
    return Lookup::Failed;
}

// The module's own procedures, then the public procedures of the modules it uses (in
// order, each with its own uses).
ProcedureSymbol *FrameScope::FindProcedure(const wchar_t *name) const {
    if (!module_) return nullptr;
    if (ProcedureSymbol *own = module_->FindProcedure(name)) return own;
    return FindUsedProcedure(ModuleOfCode(module_), name);
}

// Functions with a body and Property Get, and Subs in a text that starts with `Call`;
// the call runs to its end.
Lookup FrameScope::CallProcedure(DirectEvaluator &evaluator, const NameToken &name) {
    std::wstring text = NameText(name);
    ProcedureSymbol *symbol = FindProcedure(text.c_str());
    if (!symbol || !symbol->body) return Lookup::NotFound;
    if (symbol->keyword == static_cast<int>(Token::Property) &&
        symbol->propertyKind != static_cast<int>(Token::Get))
        return Lookup::NotFound;
    Procedure *procedure = AsProcedure(symbol);
    if (!procedure->ReturnsValue() && !evaluator.CallMode()) {
        evaluator.ReportAt(ErrorCode::SubsCannotUsedInExpressions, name.column);
        return Lookup::Failed;
    }
    if (TypeCharacterDiffers(name, procedure->resultType) ||
        (name.typeCharacter && !procedure->resultType)) {
        evaluator.ReportAt(ErrorCode::FunctionDefinedWithDifferentValue, name.column);
        return Lookup::Failed;
    }
    return CallWithEvaluatedArguments(evaluator, procedure) ? Lookup::Found : Lookup::Failed;
}

// A qualified extension's name is its object; an unqualified one answers for a name
// that begins with its name and continues with a member its object knows.
Lookup FrameScope::PushGlobalObject(DirectEvaluator &evaluator, const NameToken &name) {
    EngineContext *context = CurrentContext();
    if (!context || !context->modules) return Lookup::NotFound;
    std::wstring text = NameText(name);
    std::wstring member;
    const Extension *extension = context->modules->extensions.Answering(text, &member);
    if (!extension) return Lookup::NotFound;
    if (!PushObject(extension->object)) {
        evaluator.Report(ErrorCode::OutOfMemory);
        return Lookup::Failed;
    }
    if (extension->qualified) return Lookup::Found;
    return evaluator.CallMemberNamed(member.c_str(), static_cast<int>(member.size()))
               ? Lookup::Found
               : Lookup::Failed;
}

Lookup FrameScope::PushWithObject(DirectEvaluator &evaluator) {
    Value *object = FrameWithObject(frame_);
    if (!object) return Lookup::NotFound;
    if (object->Copy()) return Lookup::Found;
    evaluator.Report(ErrorCode::OutOfMemory);
    return Lookup::Failed;
}

}  // namespace qv
