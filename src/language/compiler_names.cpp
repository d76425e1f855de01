// The compiler's name lookups and declarations.
#include "engine/compiler_symbols.h"

#include <string.h>
#include <wchar.h>

#include <new>
#include <vector>

#include "core/call_out.h"
#include "engine/code_pool.h"
#include "language/compiler.h"
#include "language/module_links.h"

namespace qv {

VariableSymbol *Compiler::FindVariable(const wchar_t *name) const {
    if (procedure) {
        if (VariableSymbol *p = procedure->parameters.Find(name)) return p;
        if (body)
            if (VariableSymbol *local = body->locals.Find(name)) return local;
    }
    return module ? module->variables.Find(name) : nullptr;
}

Compiler::ValueName Compiler::FindValueName(const wchar_t *name) const {
    ValueName found;
    if (procedure) {
        found.variable = procedure->parameters.Find(name);
        if (!found.variable && body) found.variable = body->locals.Find(name);
        if (!found.variable && body) found.constant = body->constants.Find(name);
        if (found.variable || found.constant) return found;
    }
    if (!module) return found;
    found.constant = module->constants.Find(name);
    if (!found.constant) found.variable = module->variables.Find(name);
    return found;
}

ProcedureSymbol *Compiler::FindProcedure(const wchar_t *name) const {
    ProcedureSymbol *own = module ? module->procedures.Find(name) : nullptr;
    if (own || !context || !Links()) return own;
    return Links()->OutsideProcedure(*context, name);
}

UserTypeDefinition *Compiler::FindUserType(const wchar_t *name) const {
    return module ? module->types.Find(name) : nullptr;
}

UserTypeDefinition *Compiler::FindUsableType(const wchar_t *name) const {
    if (UserTypeDefinition *own = FindUserType(name)) return own;
    return context && Links() ? Links()->UsedType(context, name) : nullptr;
}

bool Compiler::NameTakenAtThisLevel(const wchar_t *name) const {
    if (procedure)
        return procedure->parameters.Find(name) || (body && body->locals.Find(name)) ||
               (body && body->constants.Find(name));
    return module && (module->variables.Find(name) || module->constants.Find(name));
}

VariableSymbol *Compiler::DeclareVariable(const wchar_t *name, TypeCode type,
                                          VariableKind kind, int scope,
                                          const ArrayBounds &bounds,
                                          const UserTypeLayout *layout) {
    PoolList<VariableSymbol> *list = procedure ? (body ? &body->locals : nullptr)
                                               : (module ? &module->variables : nullptr);
    if (!list) return nullptr;
    auto *symbol = static_cast<VariableSymbol *>(Allocate(sizeof(VariableSymbol)));
    if (!symbol) return nullptr;
    new (symbol) VariableSymbol();
    symbol->name = PoolText(name, static_cast<uint32_t>(wcslen(name)));
    symbol->type = type;
    symbol->kind = procedure ? kind : VariableKind::Module;
    symbol->scope = static_cast<int8_t>(scope);
    symbol->bounds = bounds;
    symbol->layout = layout;
    symbol->slot = static_cast<int>(list->Count());
    if (!symbol->name || !list->Append(symbol)) return nullptr;
    return symbol;
}

VariableSymbol *Compiler::DeclareImplicit(const wchar_t *name, VARTYPE typeCharacter) {
    if (!body) return nullptr;
    TypeCode type = typeCharacter != VT_EMPTY ? TypeOfTypeCharacter(typeCharacter)
                                              : DefaultTypeFor(name);
    VariableSymbol *symbol =
        DeclareVariable(name, type, VariableKind::Local, 0, ArrayBounds(), nullptr);
    if (symbol) symbol->implicit = true;
    return symbol;
}

VariableSymbol *Compiler::UndeclaredVariable(const wchar_t *name, VARTYPE typeCharacter,
                                             bool followedByParenthesis) {
    if (followedByParenthesis) {
        Error(ErrorCode::ExpectingAlreadyDimensionedArray);
        return nullptr;
    }
    if (OptionExplicit()) {
        Error(ErrorCode::ExpectingExistingScalarVar);
        return nullptr;
    }
    VariableSymbol *symbol = DeclareImplicit(name, typeCharacter);
    if (!symbol) Error(ErrorCode::OutOfMemory);
    return symbol;
}

ConstantSymbol *Compiler::DeclareConstant(const wchar_t *name, TypeCode type, int scope,
                                          const VARIANT &value) {
    PoolList<ConstantSymbol> *list = procedure ? (body ? &body->constants : nullptr)
                                               : (module ? &module->constants : nullptr);
    if (!list) return nullptr;
    auto *symbol = static_cast<ConstantSymbol *>(Allocate(sizeof(ConstantSymbol)));
    if (!symbol) return nullptr;
    symbol->name = PoolText(name, static_cast<uint32_t>(wcslen(name)));
    symbol->type = type;
    symbol->scope = static_cast<int8_t>(scope);
    InitVariant(&symbol->value);
    if (!symbol->name || FAILED(VariantCopy(&symbol->value, const_cast<VARIANT *>(&value))) || !list->Append(symbol))
        return nullptr;
    return symbol;
}

bool Compiler::AddUserType(UserTypeDefinition *type) {
    return module && module->types.Append(type);
}

bool Compiler::AddProcedure(ProcedureSymbol *symbol) {
    if (!module || !module->procedures.Append(symbol)) return false;
    PoolList<ProcedureSymbol> &byScope =
        symbol->scope < 0 ? module->privateProcedures : module->publicProcedures;
    return byScope.Append(symbol);
}

}  // namespace qv
