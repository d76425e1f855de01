// Loading, starting and unloading macro modules.
#include "macros/module_registry.h"

#include <new>

#include "engine/call.h"
#include "engine/code_pool.h"
#include "engine/condition_flags.h"
#include "engine/continuation_stack.h"
#include "engine/current.h"
#include "engine/runtime_error.h"
#include "host/macro_context.h"
#include "host/macro_requests.h"
#include "language/compiler.h"

namespace qv {

// Modules.

Module::Module(MacroContext &context, LoadMode mode) : context(context), mode(mode) {}

Module::~Module() {
    code.Release();
    delete pool;
    SysFreeString(name);
}

void Module::EndRun() {
    if (--loadCount > 0 && mode != LoadMode::Run) return;
    DestroyModule(this);
}

bool Module::ExecuteMain() {
    if (!code.main || !code.main->body) return true;
    // Main runs in a call frame like any procedure.
    return StartOuterCall(code.main, nullptr, 0);
}

CodeObject *BodyRunner::Of(ProcedureBody *body, CodePool *pool) {
    if (!body->runner) {
        ActivePool active(pool);
        body->runner = new BodyRunner(body);
    }
    return body->runner;
}

bool BodyRunner::Step(Progress &progress) {
    while (static_cast<uint32_t>(progress.state) < body->lines.Count()) {
        Statement *line = body->lines.At(static_cast<uint32_t>(progress.state++));
        if (line->IsInert()) continue;
        if (!line->Execute()) return false;
    }
    return !ConditionPending();
}

// The module list.

Module *ModuleSet::Find(const wchar_t *name, UINT length) const {
    for (Module *m = first; m; m = m->next)
        if (SysStringLen(m->name) == length &&
            CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, m->name, length, name, length) ==
                CSTR_EQUAL)
            return m;
    return nullptr;
}

Module *ModuleSet::At(int index) const {
    Module *m = first;
    for (; m && index > 0; --index) m = m->next;
    return index == 0 ? m : nullptr;
}

void ModuleSet::Insert(Module *module) {
    module->next = first;
    first = module;
}

void ModuleSet::Remove(Module *module) {
    for (Module **at = &first; *at; at = &(*at)->next)
        if (*at == module) {
            *at = module->next;
            return;
        }
}

void DestroyModule(Module *module) {
    MacroContext &context = module->context;
    if (context.modules) context.modules->Remove(module);
    delete module;
    context.Notify(Notification::ModuleUnloaded);
}

void DestroyAllModules(MacroContext &context) {
    if (!context.modules) return;
    while (Module *m = context.modules->first) {
        context.modules->Remove(m);
        delete m;
    }
}

// Compiling a module.

namespace {

enum class CompileResult : int { OutOfMemory = -2, Missing = -1, SyntaxErrors = 0, Success = 1 };

CompileResult CompileNewModule(MacroContext &context, const wchar_t *name, UINT length,
                               LoadMode mode, Module **made) {
    *made = nullptr;
    auto *module = new (std::nothrow) Module(context, mode);
    BSTR moduleName = SysAllocStringLen(name, length);
    if (!module || !moduleName) {
        delete module;
        SysFreeString(moduleName);
        RaiseError(ErrorCode::OutOfMemory);
        return CompileResult::OutOfMemory;
    }
    module->name = moduleName;
    module->pool = new (std::nothrow) CodePool(moduleName);
    if (!module->pool) {
        delete module;
        RaiseError(ErrorCode::OutOfMemory);
        return CompileResult::OutOfMemory;
    }
    if (mode != LoadMode::Dependency) context.reporting = true;
    BSTR text = context.ReadMacro(moduleName);
    CompileResult result = CompileResult::Success;
    if (!text && name[0] != L'*') {
        result = CompileResult::Missing;
    } else if (context.compiler) {
        ActivePool active(module->pool);
        int errors = context.compiler->CompileModule(moduleName, text, SysStringLen(text),
                                                     mode == LoadMode::Run, module->code);
        if (errors) result = CompileResult::SyntaxErrors;
    }
    SysFreeString(text);
    if (mode != LoadMode::Dependency) {
        context.reporting = false;
        context.compileErrorCount = 0;
    }
    // Reported compile errors leave bit 1 set for the report; the load answers for them.
    ClearCondition(kRunTimeErrorPending);
    if (result != CompileResult::Success) {
        delete module;
        return result;
    }
    context.modules->Insert(module);
    context.Notify(Notification::ModuleLoaded);
    *made = module;
    return result;
}

ResolveResult LoadMacro(MacroContext &context, const MacroText &parts, LoadMode mode,
                        Module **made) {
    *made = nullptr;
    if (context.reporting || context.stoppedByError) return ResolveResult::Busy;
    if (Module *old = context.modules->Find(parts.name, parts.nameLength)) {
        if (old->loadCount > 1 || old->mode == LoadMode::Run) return ResolveResult::Running;
        DestroyModule(old);
    }
    context.errorRecord.Clear();
    switch (CompileNewModule(context, parts.name, parts.nameLength, mode, made)) {
    case CompileResult::Success: return ResolveResult::Ready;
    case CompileResult::SyntaxErrors:
        context.Command(CommandCode::Stop);
        context.Notify(Notification::ErrorStopped);
        return ResolveResult::SyntaxErrors;
    case CompileResult::Missing: return ResolveResult::DoesNotExist;
    case CompileResult::OutOfMemory: break;
    }
    return ResolveResult::CannotInitialise;
}

// A module loaded by the host runs its Main once as its initialiser.
bool InitialiseModule(Module &module) {
    if (module.initialised) return true;
    module.prepared = true;
    module.initialised = true;
    if (module.mode == LoadMode::Run || !module.code.main) return true;
    // Main runs in a call frame, so it suspends at once; it is run to its end here.
    uint32_t depth = current::continuations ? current::continuations->Depth() : 0;
    if (module.ExecuteMain()) return !ConditionPending();
    return !ConditionPending() && RunSuspendedTo(depth);
}

bool IsModuleOfRun(const RunRecord *run, const Module *module) {
    return run && run->module == static_cast<const RunModule *>(module);
}

ResolveResult StateOf(MacroContext &context, Module *module) {
    if (!module) return ResolveResult::DoesNotExist;
    if (IsModuleOfRun(context.currentRun, module)) return ResolveResult::CurrentRun;
    for (RunRecord *run = context.currentRun ? context.currentRun->previous : nullptr; run;
         run = run->previous)
        if (IsModuleOfRun(run, module)) return ResolveResult::Running;
    return context.IsRunning() ? ResolveResult::Running : ResolveResult::Ready;
}

ResolveResult StartRun(MacroContext &context, Module *module, const MacroText &parts,
                       BSTR text) {
    if (context.IsRunning()) {
        SysFreeString(context.pendingStart);
        context.pendingStart = SysAllocStringLen(text, SysStringLen(text));
        context.SetConditions(kDeferredCommand);
        return ResolveResult::Started;
    }
    BSTR command = SysAllocStringLen(parts.command, parts.commandLength);
    context.Command(CommandCode::Continue);
    RunRecord *record = RunRecord::Start(context, module, command);
    SysFreeString(command);
    if (!record) {
        DestroyModule(module);
        RaiseError(ErrorCode::OutOfMemory);
        return ResolveResult::CannotInitialise;
    }
    return ResolveResult::Started;
}

}  // namespace

ResolveResult ResolveModule(MacroContext &context, ResolveType type, BSTR text) {
    if (!context.modules) return ResolveResult::DoesNotExist;
    MacroText parts = SplitMacroText(text, SysStringLen(text), type == ResolveType::Start);
    Module *module = context.modules->Find(parts.name, parts.nameLength);
    if (module && module->mode != LoadMode::Run) {
        if (type == ResolveType::Load) {
            ++module->loadCount;
            return ResolveResult::Started;
        }
        if (type == ResolveType::Unload && module->loadCount > 1) {
            --module->loadCount;
            return ResolveResult::Running;
        }
    }
    ResolveResult state = StateOf(context, module);
    if (type != ResolveType::IsMacro && (context.reporting || context.Evaluating()))
        return ResolveResult::Busy;
    if (type == ResolveType::Unload) {
        if (state != ResolveResult::Ready) return state;
        DestroyModule(module);
        return ResolveResult::Unloaded;
    }
    if (type == ResolveType::IsMacro) return state;
    if (type == ResolveType::Start && context.IsRunning() && context.pendingStart)
        return ResolveResult::Busy;
    if (state == ResolveResult::Running || state == ResolveResult::CurrentRun) return state;
    if (parts.nameLength == 0) return ResolveResult::DoesNotExist;
    ResolveResult loaded = LoadMacro(
        context, parts, type == ResolveType::Start ? LoadMode::Run : LoadMode::Host, &module);
    if (loaded != ResolveResult::Ready) return loaded;
    if (type == ResolveType::Start) return StartRun(context, module, parts, text);
    if (!InitialiseModule(*module)) {
        DestroyModule(module);
        return ResolveResult::CannotInitialise;
    }
    return ResolveResult::Ready;
}

void StartPendingModule(MacroContext &context, BSTR macroAndCommand) {
    MacroText parts = SplitMacroText(macroAndCommand, SysStringLen(macroAndCommand), true);
    Module *module = context.modules ? context.modules->Find(parts.name, parts.nameLength)
                                     : nullptr;
    if (module) {
        BSTR command = SysAllocStringLen(parts.command, parts.commandLength);
        RunRecord::Start(context, module, command);
        SysFreeString(command);
    }
}

}  // namespace qv
