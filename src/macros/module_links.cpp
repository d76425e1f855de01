// The module links a compile asks for, over the module list: the procedures and types
// of the modules a module uses, and the handler prototypes of its context.
#include "language/module_links.h"

#include <algorithm>
#include <vector>

#include "core/engine_context.h"
#include "engine/compiler_symbols.h"
#include "macros/handler_binding.h"
#include "macros/language_services.h"
#include "macros/module_registry.h"

namespace qv {

namespace {

// The modules the module uses, directly or through the modules they use, each once
// (uses may form cycles), without the module itself.
std::vector<Module *> UsedModules(Module *from) {
    std::vector<Module *> visit(from->uses.begin(), from->uses.end());
    for (size_t i = 0; i < visit.size(); ++i) {
        if (!visit[i]) continue;
        for (Module *used : visit[i]->uses)
            if (used != from && std::find(visit.begin(), visit.end(), used) == visit.end())
                visit.push_back(used);
    }
    return visit;
}

class MacroLinks final : public ModuleLinks {
public:
    ProcedureSymbol *OutsideProcedure(EngineContext &context, const wchar_t *name) override {
        return FindOutsideProcedure(context, name);
    }

    UserTypeDefinition *UsedType(const EngineContext *context, const wchar_t *name) override {
        Module *from = CompilingModule();
        if (!context || !from || &from->context != context) return nullptr;
        for (Module *module : UsedModules(from)) {
            UserTypeDefinition *type = module ? module->code.types.Find(name) : nullptr;
            if (type && type->scope >= 0) return type;
        }
        return nullptr;
    }

    bool DefinedByUsedModule(const wchar_t *name) override {
        Module *compiling = CompilingModule();
        if (!compiling || SameName(name, L"Main")) return false;
        for (Module *module : UsedModules(compiling))
            if (module && module != compiling && module->code.publicProcedures.Find(name))
                return true;
        return false;
    }

    void BindHandler(Compiler &compiler, Procedure &procedure) override {
        BindHandlerPrototypes(compiler, procedure);
    }
};

}  // namespace

ModuleLinks &MacroModuleLinks() {
    static MacroLinks links;
    return links;
}

}  // namespace qv
