// The macro modules of a context: one per loaded macro, with its code pool, compiled
// code, load mode and load count. This is the part of the macro manager that Load,
// Start, Unload and IsMacro need; '#Uses dependencies and extensions come with the
// macro manager proper.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "engine/name_index.h"
#include "core/language_services.h"
#include "engine/run_record.h"
#include "language/break_point.h"
#include "engine/compiler_symbols.h"
#include "language/extensions.h"
#include "macros/handler_binding.h"

namespace qv {

class CodePool;
class EngineContext;

// How a module was loaded.
enum class LoadMode : int { Dependency = -1, Host = 0, Run = 1 };

class Module final : public RunModule {
public:
    Module(EngineContext &context, LoadMode mode);
    ~Module();
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    // RunModule.
    void AddLoad() override { ++loadCount; }
    void EndRun() override;
    bool LoadedForRun() override { return mode == LoadMode::Run; }
    void PrepareRun() override { prepared = true; }
    bool ExecuteMain() override;

    EngineContext &context;
    LoadMode mode;
    BSTR name = nullptr;
    CodePool *pool = nullptr;
    ModuleCode code;
    long loadCount = 1;
    long hostLoads = 0;         // of the load count: those Load took (Unload gives back)
    bool prepared = false;
    bool initialised = false;
    bool placeholder = true;    // until the compile succeeded: a '#Uses of it is a cycle
    // While the engine tells the host about the module (notification 9) or otherwise
    // still works on it, Unload and a reload are refused: it is in use.
    int busy = 0;
    std::vector<Module *> uses; // each holds one load count of its module
    BreakPointList breakPoints; // removed before the code goes
    Module *next = nullptr;     // the context's list, most recently loaded first
};

// Runs a procedure body's lines in order from a progress record whose state is the
// next line index (entries the run loop skips are passed over). Jumps between lines
// come with the call frames.
class BodyRunner final : public CodeObject {
public:
    // The body's runner, made once in the module's pool; null when out of memory.
    static CodeObject *Of(ProcedureBody *body, CodePool *pool);
    bool Step(Progress &progress) override;

private:
    explicit BodyRunner(ProcedureBody *body) : body(body) {}
    ProcedureBody *body;
};

// The context's module list (EngineContext::modules).
struct ModuleSet {
    ModuleSet() = default;
    ~ModuleSet() { index.Release(); }
    ModuleSet(const ModuleSet &) = delete;
    ModuleSet &operator=(const ModuleSet &) = delete;

    Module *first = nullptr;
    ExtensionSet extensions;   // and the context's type list
    HandlerList handlers;

    Module *Find(const wchar_t *name, UINT length) const;
    Module *At(int index) const;
    void Insert(Module *module);
    void Remove(Module *module);

private:
    uint32_t count = 0;
    mutable NameIndex index;   // new modules go in front: the unindexed ones come first
};

// Resolve: the macro manager's single entry for Load, Start, Unload and IsMacro.
ResolveResult ResolveModule(EngineContext &context, ResolveType type, BSTR text);
// The pending start of a running context: a RunRecord for the named module.
void StartPendingModule(EngineContext &context, BSTR macroAndCommand);
// Destroys a module: its code, its pool, its place in the list (notification 10).
void DestroyModule(Module *module);
void DestroyAllModules(EngineContext &context);
// Releases one load count, destroying the module when it was the last.
void ReleaseModule(Module *module);

// ToggleBreak: sets or removes a break point on the source line of a loaded module.
// False when the macro is not loaded, no procedure's lines hold the line, or its entry
// is inert.
bool ToggleModuleBreakPoint(EngineContext &context, BSTR macroName, int line);

// The module whose text the compiler is compiling, or null.
Module *CompilingModule();

// A public procedure visible from the module being compiled: of its uses (in order,
// each with its own uses), then of the modules the host loaded. Null when none.
ProcedureSymbol *FindOutsideProcedure(EngineContext &context, const wchar_t *name);
// A public procedure of the modules from uses (in order, each with its own uses, each
// module once), or null.
ProcedureSymbol *FindUsedProcedure(Module *from, const wchar_t *name);

}  // namespace qv
