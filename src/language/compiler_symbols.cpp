// Pool lists, the compiler's name lookup and declarations, and releasing a module's code
// and the storage of its module variables and static locals.
#include "language/compiler_symbols.h"

#include "core/call_out.h"
#include "macros/module_registry.h"

#include <string.h>
#include <wchar.h>

#include <new>
#include <vector>

#include "engine/code_pool.h"
#include "engine/frame.h"
#include "language/compiler.h"
#include "language/statements/declarations.h"

namespace qv {

// Keeps a compile's symbol tables: it declares variables, constants, types and procedures into
// pool lists and resolves names against them. Lookups go from the procedure being compiled outward
// to the module, and for procedures and types on to other modules. Declarations allocate from the
// active code pool, so a failed one needs no freeing of the symbol's memory. What the pool can't
// reclaim by itself is given back by ModuleCode::Release, which must run while the pool still
// exists. Type numbers come from one process-wide bitmap.
bool SameName(const wchar_t *a, const wchar_t *b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b) {
        wchar_t x = *a >= L'a' && *a <= L'z' ? static_cast<wchar_t>(*a - 32) : *a;
        wchar_t y = *b >= L'a' && *b <= L'z' ? static_cast<wchar_t>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// The type number pool: 1024 numbers shared by every module of the process.

namespace {
constexpr int kTypeNumbers = 1024;
// One bit per number, set while taken: number 37 is bit 5 of word 1.
uint32_t typeNumbersInUse[kTypeNumbers / 32] = {};
}  // namespace

int TakeTypeNumber() {
    for (int n = 0; n < kTypeNumbers; ++n) {
        uint32_t bit = 1u << (n % 32);
        if (!(typeNumbersInUse[n / 32] & bit)) {
            typeNumbersInUse[n / 32] |= bit;
            return n;
        }
    }
    // The same value marks a UserTypeDefinition without a number, so callers must test for it
    // before using the result.
    return -1;
}

void ReturnTypeNumber(int number) {
    // The range check makes returning -1 harmless; without it the shift count would be negative.
    if (number >= 0 && number < kTypeNumbers)
        typeNumbersInUse[number / 32] &= ~(1u << (number % 32));
}

void UnregisterTypeLayout(int number);

namespace {
void ReleaseConstants(const PoolList<ConstantSymbol> &constants) {
    for (uint32_t i = 0; i < constants.Count(); ++i) ClearOut(&constants.At(i)->value);
}

// Module variables and static locals get heap storage on first use and keep it for the
// life of the module; the other kinds only borrow storage while a frame runs.
void ReleaseHeapStorage(const PoolList<VariableSymbol> &variables) {
    for (uint32_t i = 0; i < variables.Count(); ++i) {
        VariableSymbol *symbol = variables.At(i);
        // Null means the variable was never used, or its storage was already released.
        if (!symbol->storage) continue;
        if (symbol->kind != VariableKind::Module && symbol->kind != VariableKind::Static) continue;
        Value *storage = static_cast<Value *>(symbol->storage);
        symbol->storage = nullptr;   // an object released below may look at the module
        DestroyVariableStorage(symbol, storage, true);
    }
}
}  // namespace

void ModuleCode::Release() {
    // Before the type layouts go: clearing a user-defined value reads its layout.
    ReleaseHeapStorage(variables);
    for (uint32_t i = 0; i < procedures.Count(); ++i)
        if (ProcedureBody *body = procedures.At(i)->body) ReleaseHeapStorage(body->locals);
    ReleaseConstants(constants);
    for (uint32_t i = 0; i < procedures.Count(); ++i)
        if (ProcedureBody *body = procedures.At(i)->body) ReleaseConstants(body->constants);
    for (uint32_t i = 0; i < types.Count(); ++i) {
        UserTypeDefinition *type = types.At(i);
        if (type->number < 0) continue;
        UnregisterTypeLayout(type->number);
        ReturnTypeNumber(type->number);
        type->number = -1;
    }
    // Code objects live in the pool, but their destructors give back what they hold.
    for (uint32_t i = 0; i < procedures.Count(); ++i)
        if (ProcedureBody *body = procedures.At(i)->body) {
            body->lines.Clear();
            DestroyCode(body->runner);
            body->runner = nullptr;
        }
    for (uint32_t i = items.Count(); i > 0; --i) DestroyCode(items.At(i - 1));
    items.Reset();
    declared.Reset();
}

// The compiler's lookups and declarations.

VariableSymbol *Compiler::FindVariable(const wchar_t *name) const {
    // Parameters hide locals, and both hide module variables.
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
    // The module's own procedure wins; others are searched only when there is a context to search
    // in.
    if (own || !context) return own;
    return FindOutsideProcedure(*context, name);
}

UserTypeDefinition *Compiler::FindUserType(const wchar_t *name) const {
    return module ? module->types.Find(name) : nullptr;
}

UserTypeDefinition *Compiler::FindUsableType(const wchar_t *name) const {
    if (UserTypeDefinition *own = FindUserType(name)) return own;
    qv::Module *from = qv::CompilingModule();
    // The uses list belongs to the module being compiled, so it applies only if this compiler
    // works in that module's context.
    if (!context || !from || &from->context != context) return nullptr;
    // Uses may form cycles, so each module is visited once.
    std::vector<qv::Module *> visit(from->uses.begin(), from->uses.end());
    // Goes by index because push_back may move the vector's elements. The order is breadth first:
    // if this module uses B and C, and B uses D, the search runs B, C, D.
    for (size_t i = 0; i < visit.size(); ++i) {
        UserTypeDefinition *type = visit[i]->code.types.Find(name);
        // A Private type (scope -1) doesn't end the search; a later module may still offer a
        // visible type of that name.
        if (type && type->scope >= 0) return type;
        for (qv::Module *used : visit[i]->uses) {
            // The compiling module counts as seen, since its types were searched first.
            bool seen = used == from;
            for (qv::Module *v : visit) seen = seen || v == used;
            if (!seen) visit.push_back(used);
        }
    }
    return nullptr;
}

bool Compiler::NameTakenAtThisLevel(const wchar_t *name) const {
    // Module names aren't checked here, so a local may hide a module variable or constant.
    if (procedure)
        return procedure->parameters.Find(name) || (body && body->locals.Find(name)) ||
               (body && body->constants.Find(name));
    return module && (module->variables.Find(name) || module->constants.Find(name));
}

VariableSymbol *Compiler::DeclareVariable(const wchar_t *name, TypeCode type,
                                          VariableKind kind, int scope,
                                          const ArrayBounds &bounds,
                                          const UserTypeLayout *layout) {
    // Inside a procedure that has no body yet there is no list to declare into, and the call fails
    // rather than falling back to the module.
    PoolList<VariableSymbol> *list = procedure ? (body ? &body->locals : nullptr)
                                               : (module ? &module->variables : nullptr);
    if (!list) return nullptr;
    auto *symbol = static_cast<VariableSymbol *>(Allocate(sizeof(VariableSymbol)));
    if (!symbol) return nullptr;
    // Allocate returns raw memory; the empty parentheses zero the fields, so storage starts null,
    // which ReleaseHeapStorage relies on.
    new (symbol) VariableSymbol();
    symbol->name = PoolText(name, static_cast<uint32_t>(wcslen(name)));
    symbol->type = type;
    // At module level the caller's kind is ignored, because Release frees storage by kind.
    symbol->kind = procedure ? kind : VariableKind::Module;
    symbol->scope = static_cast<int8_t>(scope);
    symbol->bounds = bounds;
    symbol->layout = layout;
    // Taken before Append, so it equals the symbol's index in the list: the third variable gets
    // slot 2.
    symbol->slot = static_cast<int>(list->Count());
    if (!symbol->name || !list->Append(symbol)) return nullptr;
    return symbol;
}

VariableSymbol *Compiler::DeclareImplicit(const wchar_t *name, VARTYPE typeCharacter) {
    if (!body) return nullptr;
    // VT_EMPTY stands for no type character; then the name decides the type.
    TypeCode type = typeCharacter != VT_EMPTY ? TypeOfTypeCharacter(typeCharacter)
                                              : DefaultTypeFor(name);
    VariableSymbol *symbol =
        DeclareVariable(name, type, VariableKind::Local, 0, ArrayBounds(), nullptr);
    if (symbol) symbol->implicit = true;
    return symbol;
}

VariableSymbol *Compiler::UndeclaredVariable(const wchar_t *name, VARTYPE typeCharacter,
                                             bool followedByParenthesis) {
    // Checked before Option Explicit, so an unknown name with a parenthesis gets the array error
    // in either mode; arrays are never declared implicitly.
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

// The procedure joins two lists: the full one in source order, which FindProcedure searches, and
// one by scope. Scope 0, no keyword, counts as public.
bool Compiler::AddProcedure(ProcedureSymbol *symbol) {
    if (!module || !module->procedures.Append(symbol)) return false;
    PoolList<ProcedureSymbol> &byScope =
        symbol->scope < 0 ? module->privateProcedures : module->publicProcedures;
    return byScope.Append(symbol);
}

}  // namespace qv
