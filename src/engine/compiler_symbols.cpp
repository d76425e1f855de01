// Names compared without case, and releasing a module's code and the storage of its
// module variables and static locals.
#include "engine/compiler_symbols.h"

#include "core/call_out.h"
#include "engine/code_pool.h"
#include "engine/frame.h"
#include "values/user_type.h"

namespace qv {

bool SameName(const wchar_t *a, const wchar_t *b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b) {
        wchar_t x = *a >= L'a' && *a <= L'z' ? static_cast<wchar_t>(*a - 32) : *a;
        wchar_t y = *b >= L'a' && *b <= L'z' ? static_cast<wchar_t>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

namespace {
void ReleaseConstants(const PoolList<ConstantSymbol> &constants) {
    for (uint32_t i = 0; i < constants.Count(); ++i) ClearOut(&constants.At(i)->value);
}

// Module variables and static locals get heap storage on first use and keep it for the
// life of the module; the other kinds only borrow storage while a frame runs.
void ReleaseHeapStorage(const PoolList<VariableSymbol> &variables) {
    for (uint32_t i = 0; i < variables.Count(); ++i) {
        VariableSymbol *symbol = variables.At(i);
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

}  // namespace qv
