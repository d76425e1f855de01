// Binding handler prototypes to compiled procedures.
#include "macros/handler_binding.h"

#include <algorithm>

#include "core/current.h"
#include "core/engine_context.h"
#include "language/compiler.h"
#include "language/statements/procedures.h"
#include "core/tokens.h"
#include "macros/module_registry.h"

namespace qv {

namespace {

// The codes for the numbered parameters must follow one another: position 0 gives this code and
// position 8 gives this plus 8. From position 9 on, the general TypeMismatch is reported.
constexpr int kFirstNumberedMismatch = static_cast<int>(ErrorCode::TypeMismatchParam1);
constexpr int kNumberedMismatches = 9;

// The error of the first parameter that differs, or 0 when all agree.
int ParameterMismatch(const HandlerPrototype &prototype, const Procedure &procedure) {
    for (int i = 0; i < prototype.parameterCount; ++i) {
        bool last = i == prototype.parameterCount - 1;
        ParameterMarker marker = procedure.Marker(i);
        // Bit i of optionalMask belongs to parameter i, so a mask of 4 demands that the third
        // parameter, and no other, be Optional.
        bool agrees = procedure.ParameterType(i) == prototype.parameterTypes[i] &&
                      ((marker == ParameterMarker::Optional) == ((prototype.optionalMask >> i) & 1));
        // The last parameter compares its collecting flag instead of its passing mode.
        if (last && prototype.paramArray) agrees = agrees && marker == ParameterMarker::ParamArray;
        else agrees = agrees && marker != ParameterMarker::ParamArray &&
                      !procedure.ByValue(i) == ((prototype.byReferenceMask >> i) & 1);
        if (!agrees)
            return i < kNumberedMismatches ? kFirstNumberedMismatch + i
                                           : static_cast<int>(ErrorCode::TypeMismatch);
    }
    return 0;
}

int Mismatch(const HandlerPrototype &prototype, const Procedure &procedure) {
    bool function = procedure.keyword == static_cast<int>(Token::Function);
    // A prototype that already has a procedure refuses another one of the same name until Unbind
    // clears it.
    if (prototype.bound || procedure.propertyKind || function != prototype.function)
        return static_cast<int>(ErrorCode::TypeMismatch);
    // Must come before the parameter comparison, which indexes the procedure's parameters by the
    // prototype's count.
    if (procedure.ParameterCount() != prototype.parameterCount)
        return static_cast<int>(ErrorCode::WrongNumberParameters);
    if (int error = ParameterMismatch(prototype, procedure)) return error;
    // Checked last, so a differing parameter is reported in preference to a differing result.
    if (procedure.resultType != prototype.resultType) return static_cast<int>(ErrorCode::TypeMismatch);
    return 0;
}

}  // namespace

// Removes the pointer from the list without deleting the prototype.
void HandlerList::Remove(HandlerPrototype *prototype) {
    prototypes.erase(std::remove(prototypes.begin(), prototypes.end(), prototype), prototypes.end());
}

void HandlerList::Bind(Compiler &compiler, Module *module, Procedure &procedure) {
    for (HandlerPrototype *prototype : prototypes) {
        // The first prototype with the name decides: after a match or an error the search ends.
        if (!SameName(prototype->name, procedure.name)) continue;
        if (int error = Mismatch(*prototype, procedure)) {
            compiler.Error(error);
            return;
        }
        // Holds a pointer into the module's code, which is why DestroyModule calls Unbind before
        // deleting the module.
        prototype->bound = &procedure;
        prototype->boundModule = module;
        return;
    }
}

void HandlerList::Unbind(const Module *module) {
    for (HandlerPrototype *prototype : prototypes)
        if (prototype->boundModule == module) {
            prototype->bound = nullptr;
            prototype->boundModule = nullptr;
        }
}

void BindHandlerPrototypes(Compiler &compiler, Procedure &procedure) {
    EngineContext *context = current::context;
    Module *module = CompilingModule();
    if (!context || !context->modules || !module || procedure.scope < 0) return;
    context->modules->handlers.Bind(compiler, module, procedure);
}

}  // namespace qv
