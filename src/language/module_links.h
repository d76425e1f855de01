// ModuleLinks: what the compile of a module asks of the macro manager, which knows the
// modules it uses and the handler prototypes of its context. The macro manager answers
// it through the engine's hooks; without them a module sees nothing beyond itself.
#pragma once

namespace qv {

class Compiler;
class EngineContext;
struct Procedure;
struct ProcedureSymbol;
struct UserTypeDefinition;

class ModuleLinks {
public:
    // A procedure beyond the module: the public ones of the modules it uses (and theirs),
    // then those of the modules the host loaded.
    virtual ProcedureSymbol *OutsideProcedure(EngineContext &context, const wchar_t *name) = 0;
    // A public user type of a module the compiling module uses, directly or not, while
    // the compile is one of that context's modules.
    virtual UserTypeDefinition *UsedType(const EngineContext *context, const wchar_t *name) = 0;
    // Whether a module the compiling module uses defines a public procedure of the name;
    // every module has its own Main.
    virtual bool DefinedByUsedModule(const wchar_t *name) = 0;
    // A procedure header with a handler prototype's name and signature becomes that
    // handler's procedure.
    virtual void BindHandler(Compiler &compiler, Procedure &procedure) = 0;

protected:
    ~ModuleLinks() = default;
};

// The installed links (null before the engine is attached).
ModuleLinks *Links();

}  // namespace qv
