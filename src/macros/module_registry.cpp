// Loading, starting and unloading macro modules.
#include "macros/module_registry.h"

#include <new>
#include <string>

#include "engine/call.h"
#include "engine/code_pool.h"
#include "core/characters.h"
#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "core/current.h"
#include "engine/runtime_error.h"
#include "core/engine_context.h"
#include "core/language_services.h"
#include "language/compiler.h"
#include "language/statements/stream_table.h"

namespace qv {

// Modules.

Module::Module(EngineContext &context, LoadMode mode) : context(context), mode(mode) {}

Module::~Module() {
    CloseModuleStreams(&code);
    breakPoints.Clear();
    code.Release();
    delete pool;
    SysFreeString(name);
}

// A run's own streams close with it; what other streams buffer goes to disk, so a
// run that ends by End, an unhandled error or a halt loses nothing written.
void Module::EndRun() {
    CloseModuleStreams(&code);
    FlushContextStreams(&context);
    if (--loadCount > 0 && mode != LoadMode::Run) return;
    DestroyModule(this);
}

// A module without a Main, or with one that has no body, counts as done. Otherwise false may
// simply mean that the call is suspended, which InitialiseModule tells apart by looking for a
// pending condition.
bool Module::ExecuteMain() {
    if (!code.main || !code.main->body) return true;
    // Main runs in a call frame like any procedure.
    return StartOuterCall(code.main, nullptr, 0);
}

// The runner is made on first use and kept in the body. The module's pool is active while it is
// created.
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
    // Reaching the end is not success while a condition waits to be handled.
    return !ConditionPending();
}

// The module list.

namespace {

bool SameModuleName(const Module *m, const wchar_t *name, UINT length) {
    return SysStringLen(m->name) == length &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, m->name, length, name, length) ==
               CSTR_EQUAL;
}

// CharUpperW treats a pointer whose high part is zero as a single character and returns the
// converted character in the same form, so no buffer is needed.
wchar_t FoldPathCharacter(wchar_t c) {
    return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(CharUpperW(
        reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c)))));
}

}  // namespace

// A short list is walked directly, as is a list for which no index can be prepared.
Module *ModuleSet::Find(const wchar_t *name, UINT length) const {
    if (count < NameIndex::kIndexFrom || !index.Prepare(count, nullptr)) {
        for (Module *m = first; m; m = m->next)
            if (SameModuleName(m, name, length)) return m;
        return nullptr;
    }
    // Insert puts modules at the front, so those not yet indexed are the first ones. With 40
    // modules and 38 indexed, the first two are added.
    Module *m = first;
    for (uint32_t fresh = count - index.Indexed(); fresh > 0 && m; --fresh, m = m->next)
        index.Add(m, m->name, SysStringLen(m->name), FoldPathCharacter);
    return static_cast<Module *>(index.Lookup(name, length, FoldPathCharacter, [&](void *entry) {
        return SameModuleName(static_cast<Module *>(entry), name, length);
    }));
}

// Position 0 is the module inserted last. A negative index skips the loop and fails the final
// test, so it gives null like one past the end.
Module *ModuleSet::At(int index) const {
    Module *m = first;
    for (; m && index > 0; --index) m = m->next;
    return index == 0 ? m : nullptr;
}

void ModuleSet::Insert(Module *module) {
    module->next = first;
    first = module;
    ++count;
}

// Walks the links rather than the modules, so the first module needs no special case. A module
// that is not in the list changes nothing.
void ModuleSet::Remove(Module *module) {
    for (Module **at = &first; *at; at = &(*at)->next)
        if (*at == module) {
            *at = module->next;
            --count;
            // The index would keep a pointer to the removed module, and the count of modules still
            // to be indexed from the front would no longer be right.
            index.Invalidate();
            return;
        }
}

void DestroyModule(Module *module) {
    EngineContext &context = module->context;
    if (context.modules) {
        context.modules->handlers.Unbind(module);
        context.modules->Remove(module);
    }
    bool compiled = !module->placeholder;
    std::vector<Module *> uses;
    uses.swap(module->uses);
    delete module;
    if (compiled) context.Notify(Notification::ModuleUnloaded);
    // Dependencies go after their user, so a user never outlives what it calls.
    for (Module *used : uses) ReleaseModule(used);
}

// Gives back one count. A dependency shared by two users drops from 2 to 1 when the first goes and
// is destroyed with the second, which in turn releases its own dependencies.
void ReleaseModule(Module *module) {
    if (--module->loadCount <= 0) DestroyModule(module);
}

void DestroyAllModules(EngineContext &context) {
    if (!context.modules) return;
    while (Module *m = context.modules->first) {
        context.modules->Remove(m);
        delete m;
    }
}

// Compiling a module.

namespace {

enum class CompileResult : int { OutOfMemory = -2, Missing = -1, SyntaxErrors = 0, Success = 1 };

// The module whose text the compiler is compiling (its outside procedure lookups).
Module *compilingModule = nullptr;

CompileResult CompileNewModule(EngineContext &context, const wchar_t *name, UINT length,
                               LoadMode mode, Module **made);

// The length is tested first, so a text shorter than the expected start is never read past its
// end.
bool SameStart(const wchar_t *text, UINT length, const wchar_t *start) {
    UINT n = static_cast<UINT>(wcslen(start));
    return length >= n && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text, n, start,
                                         n) == CSTR_EQUAL;
}

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A '#Uses directive being processed: where it stands, for its error reports.
struct UsesLine {
    // The module that contains the directive. It receives the used module in its list, and its
    // name goes into error reports.
    Module &user;
    const wchar_t *text;
    UINT length;
    UINT lineStart;
    int lineNumber;
};

// Records the whole source line, from lineStart up to the line break or the end of the text, and
// returns SyntaxErrors so that a caller can report and leave in one statement.
CompileResult UsesError(const UsesLine &at, ErrorCode code) {
    UINT end = at.lineStart;
    while (end < at.length && at.text[end] != L'\r' && at.text[end] != L'\n') ++end;
    BSTR lineText = SysAllocStringLen(at.text + at.lineStart, end - at.lineStart);
    SetErrorRecord(static_cast<int>(code), nullptr, nullptr, at.user.name, lineText,
                   at.lineNumber, 0);
    SysFreeString(lineText);
    return CompileResult::SyntaxErrors;
}

// The full name of a used macro: relative names are taken beside the using macro.
bool UsedMacroPath(const Module &user, const wchar_t *name, UINT length, wchar_t *full,
                   DWORD capacity, DWORD *fullLength) {
    std::wstring path(name, length);
    // A name beginning with an asterisk is no file name and is copied unchanged. The length must
    // stay below the capacity to leave room for the terminating zero.
    if (name[0] == L'*') {
        if (length >= capacity) return false;
        wcscpy(full, path.c_str());
        *fullLength = length;
        return true;
    }
    UINT userLength = SysStringLen(user.name);
    // A using macro without a file of its own has no folder to start from; a relative name is then
    // left to the process's current directory.
    bool userIsFile = userLength && user.name[0] != L'*' &&
                      !SameStart(user.name, userLength, L"(untitled");
    bool relative = !IsPathSeparator(name[0]) && path.find(L':') == std::wstring::npos;
    if (userIsFile && relative) {
        // Keeps the folder with its separator. For a user C:\Macros\Main.bas and the name Util.bas
        // the cut is 10, which gives C:\Macros\Util.bas.
        UINT cut = userLength;
        while (cut > 0 && !IsPathSeparator(user.name[cut - 1])) --cut;
        path.insert(0, user.name, cut);
    }
    DWORD n = GetFullPathNameW(path.c_str(), capacity, full, nullptr);
    // GetFullPathNameW returns 0 on failure and the size it needs when the buffer is too small, so
    // both cases are refused.
    if (n == 0 || n >= capacity) return false;
    *fullLength = n;
    return true;
}

constexpr int kMaxUsesDepth = 256;

// One '#Uses directive; the text after "'#" starts at `at`. Ignored (Success with
// nothing used) when it is another kind of "'#" comment.
CompileResult UsesDirective(EngineContext &context, const UsesLine &line, UINT at) {
    const wchar_t *text = line.text;
    while (at < line.length && IsBlank(text[at])) ++at;
    if (!SameStart(text + at, line.length - at, L"USES")) return CompileResult::Success;
    at += 4;
    while (at < line.length && IsBlank(text[at])) ++at;
    if (at >= line.length || text[at] != L'"') return UsesError(line, ErrorCode::InvalidUsesMacroComment);
    ++at;
    while (at < line.length && IsBlank(text[at])) ++at;
    UINT begin = at;
    while (at < line.length && text[at] != L'\r' && text[at] != L'\n' && text[at] != L'"' &&
           text[at] != 26)
        ++at;
    while (at > begin && IsBlank(text[at - 1])) --at;
    if (at == begin) return UsesError(line, ErrorCode::InvalidUsesMacroComment);
    wchar_t full[MAX_PATH];
    DWORD fullLength = 0;
    if (!UsedMacroPath(line.user, text + begin, at - begin, full, MAX_PATH, &fullLength))
        return UsesError(line, ErrorCode::InvalidUsesMacroComment);
    Module *used = context.modules->Find(full, fullLength);
    if (used) {
        if (used->placeholder || used->mode == LoadMode::Run)
            return UsesError(line, ErrorCode::InvalidUsesMacroDependency);
        ++used->loadCount;
    } else {
        // Each level of a chain of dependencies loads, initialises and releases the next
        // on the machine stack: past kMaxUsesDepth levels the directive is refused.
        static int usesDepth = 0;
        if (usesDepth >= kMaxUsesDepth) return UsesError(line, ErrorCode::InvalidUsesMacroDependency);
        ++usesDepth;
        CompileResult loaded = CompileNewModule(context, full, fullLength, LoadMode::Dependency, &used);
        --usesDepth;
        if (loaded == CompileResult::Missing) return UsesError(line, ErrorCode::MacroDoesNotExist);
        if (loaded != CompileResult::Success) return loaded;
    }
    line.user.uses.push_back(used);
    return CompileResult::Success;
}

// Every "'#" at the start of a line (after blanks only) may be a '#Uses directive.
CompileResult ProcessUses(EngineContext &context, Module &module, const wchar_t *text,
                          UINT length) {
    UsesLine line{module, text, length, 0, 1};
    bool atLineStart = true;
    for (UINT i = 0; i < length && text[i] != 26; ++i) {
        wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            if (c == L'\r') ++line.lineNumber;
            line.lineStart = i + 1;
            atLineStart = true;
            continue;
        }
        if (IsBlank(c)) continue;
        if (atLineStart && c == L'\'' && i + 1 < length && text[i + 1] == L'#') {
            CompileResult result = UsesDirective(context, line, i + 2);
            if (result != CompileResult::Success) return result;
        }
        atLineStart = false;
    }
    return CompileResult::Success;
}

// Every module sees the modules the host loaded, each such use holding a load count.
void UseHostModules(EngineContext &context, Module &module) {
    for (Module *m = context.modules->first; m; m = m->next) {
        if (m == &module || m->mode != LoadMode::Host || m->placeholder) continue;
        bool known = false;
        for (Module *used : module.uses) known = known || used == m;
        if (known) continue;
        module.uses.push_back(m);
        ++m->loadCount;
    }
}

// The span of one module's compile: its pool active, it the compiling module, the
// extension types bound; each goes back however the compile ends, a throw included.
class CompileSpan {
public:
    explicit CompileSpan(Module &module)
        : active(module.pool), outer(compilingModule), extensions(module.context.modules->extensions) {
        compilingModule = &module;
        extensions.BindForCompile();
    }
    ~CompileSpan() {
        extensions.UnbindAfterCompile();
        compilingModule = outer;
    }
    CompileSpan(const CompileSpan &) = delete;
    CompileSpan &operator=(const CompileSpan &) = delete;

private:
    ActivePool active;
    Module *outer;
    ExtensionSet &extensions;
};

// A module between its registration and the end of its load. Should a container throw
// out of reading or compiling it, the half-made module leaves the list with its text, so
// that the next load of the name starts afresh instead of meeting a placeholder.
class ModuleUnderLoad {
public:
    ModuleUnderLoad(Module *module, LoadMode mode) : module(module), mode(mode) {}
    ~ModuleUnderLoad() {
        if (!module) return;
        SysFreeString(text);
        EngineContext &context = module->context;
        if (mode != LoadMode::Dependency) {
            context.reporting = false;
            context.compileErrorCount = 0;
        }
        DestroyModule(module);
    }
    ModuleUnderLoad(const ModuleUnderLoad &) = delete;
    ModuleUnderLoad &operator=(const ModuleUnderLoad &) = delete;
    void Loaded() { module = nullptr; }

    BSTR text = nullptr;

private:
    Module *module;
    LoadMode mode;
};

CompileResult CompileNewModule(EngineContext &context, const wchar_t *name, UINT length,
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
    module->hostLoads = mode == LoadMode::Host ? 1 : 0;
    module->pool = new (std::nothrow) CodePool(moduleName);
    if (!module->pool) {
        delete module;
        RaiseError(ErrorCode::OutOfMemory);
        return CompileResult::OutOfMemory;
    }
    if (mode != LoadMode::Dependency) context.reporting = true;
    // Registered while its text is read and its uses are loaded: a '#Uses of this name
    // meets the placeholder mark and is a cycle, not a recursion.
    context.modules->Insert(module);
    ModuleUnderLoad load(module, mode);
    BSTR &text = load.text;
    text = context.ReadMacro(moduleName);
    CompileResult result = CompileResult::Success;
    if (!text) {
        if (name[0] != L'*') result = CompileResult::Missing;
    } else {
        result = ProcessUses(context, *module, text, SysStringLen(text));
    }
    // The module goes in front of its dependencies, as the most recently loaded.
    context.modules->Remove(module);
    context.modules->Insert(module);
    if (result == CompileResult::Success && context.compiler) {
        CompileSpan span(*module);
        int errors = context.compiler->CompileModule(moduleName, text ? text : L"",
                                                     SysStringLen(text),
                                                     mode == LoadMode::Run, module->code);
        if (errors) result = CompileResult::SyntaxErrors;
    }
    SysFreeString(text);
    text = nullptr;
    if (result == CompileResult::Success) UseHostModules(context, *module);
    load.Loaded();
    if (mode != LoadMode::Dependency) {
        context.reporting = false;
        context.compileErrorCount = 0;
    }
    // Reported compile errors leave bit 1 set for the report; the load answers for them.
    if (mode != LoadMode::Dependency) ClearCondition(kRunTimeErrorPending);
    if (result != CompileResult::Success) {
        DestroyModule(module);
        return result;
    }
    module->placeholder = false;
    ++module->busy;
    context.Notify(Notification::ModuleLoaded);
    --module->busy;
    *made = module;
    return result;
}

ResolveResult LoadMacro(EngineContext &context, const MacroText &parts, LoadMode mode,
                        Module **made) {
    *made = nullptr;
    if (context.reporting || context.stoppedByError) return ResolveResult::Busy;
    if (Module *old = context.modules->Find(parts.name, parts.nameLength)) {
        if (old->loadCount > 1 || old->mode == LoadMode::Run || old->placeholder || old->busy)
            return ResolveResult::Running;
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
    // The host reads why the macro did not start from the error record.
    context.RecordOutOfMemory();
    return ResolveResult::CannotInitialise;
}

// Main runs as a procedure the host calls: inside an evaluation, so that an error it does
// not handle itself ends it with the error in the record (no run may be active yet to
// take it). Main runs in a call frame, so it suspends at once; it is run to its end here.
bool RunMainToItsEnd(Module &module) {
    EngineContext &context = module.context;
    Evaluation evaluation;
    if (!context.Evaluating()) context.errorRecord.Clear();
    context.PushEvaluation(evaluation);
    ContinuationStack *stack = context.continuation;
    uint32_t depth = stack ? stack->Depth() : 0;
    bool ok = module.ExecuteMain() || (!ConditionPending() && RunSuspendedTo(depth));
    if (stack) {
        stack->ClearPending();
        if (stack->Depth() > depth) stack->PopTo(depth);
    }
    ok = ok && !ErrorPending();
    context.PopEvaluation(evaluation);
    return ok;
}

// A module loaded by the host runs its Main once as its initialiser.
bool InitialiseModule(Module &module) {
    if (module.initialised) return true;
    module.prepared = true;
    module.initialised = true;
    for (Module *used : module.uses)
        if (!InitialiseModule(*used)) return false;
    if (module.mode == LoadMode::Run || !module.code.main) return true;
    return RunMainToItsEnd(module);
}

bool IsModuleOfRun(const RunRecord *run, const Module *module) {
    // The cast brings the module to the type the run record stores, so that the two pointers can
    // be compared.
    return run && run->module == static_cast<const RunModule *>(module);
}

ResolveResult StateOf(EngineContext &context, Module *module) {
    if (!module) return ResolveResult::DoesNotExist;
    if (IsModuleOfRun(context.currentRun, module)) return ResolveResult::CurrentRun;
    for (RunRecord *run = context.currentRun ? context.currentRun->previous : nullptr; run;
         run = run->previous)
        if (IsModuleOfRun(run, module)) return ResolveResult::Running;
    return context.IsRunning() ? ResolveResult::Running : ResolveResult::Ready;
}

ResolveResult StartRun(EngineContext &context, Module *module, const MacroText &parts,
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
        // No run took the error: the host reads why the macro did not start from the
        // error record, as for a load that ran out of memory.
        context.RecordOutOfMemory();
        return ResolveResult::CannotInitialise;
    }
    // Dependencies run their Main before the macro that uses them, inside its run, so a
    // failure is the run's error.
    for (Module *used : module->uses)
        if (!InitialiseModule(*used)) {
            RaiseError(ErrorCode::FunctionTerminatedDuringEvaluation);
            break;
        }
    if (ConditionSet(static_cast<uint8_t>(~kYieldRequested))) {
        context.targetDepth = context.stackDepth + 1;
        context.ConditionCheck();
        return ResolveResult::CannotInitialise;
    }
    return ResolveResult::Started;
}

}  // namespace

ResolveResult ResolveModule(EngineContext &context, ResolveType type, BSTR text) {
    if (!context.modules) return ResolveResult::DoesNotExist;
    MacroText parts = SplitMacroText(text, SysStringLen(text), type == ResolveType::Start);
    Module *module = context.modules->Find(parts.name, parts.nameLength);
    if (module && module->mode != LoadMode::Run) {
        if (type == ResolveType::Load) {
            ++module->loadCount;
            ++module->hostLoads;
            return ResolveResult::Started;
        }
        // Only counts the host took can be given back by it: the others belong to the
        // modules that use this one.
        if (type == ResolveType::Unload && module->hostLoads == 0) return ResolveResult::Running;
        if (type == ResolveType::Unload && module->loadCount > 1) {
            --module->loadCount;
            --module->hostLoads;
            return ResolveResult::Running;
        }
    }
    ResolveResult state = StateOf(context, module);
    if (type != ResolveType::IsMacro && (context.reporting || context.Evaluating()))
        return ResolveResult::Busy;
    if (type == ResolveType::Unload) {
        if (state != ResolveResult::Ready) return state;
        if (module->placeholder || module->busy) return ResolveResult::Running;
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

ProcedureSymbol *FindUsedProcedure(Module *from, const wchar_t *name) {
    if (!from) return nullptr;
    // A breadth of uses is small; a walk with a visited list keeps cycles of host
    // modules from looping. While from compiles, the host's modules are not among its
    // uses yet but are seen all the same.
    std::vector<Module *> visit(from->uses.begin(), from->uses.end());
    if (from == compilingModule)
        for (Module *m = from->context.modules->first; m; m = m->next)
            if (m != from && m->mode == LoadMode::Host && !m->placeholder) visit.push_back(m);
    // Goes by position because the list grows inside the loop, which would invalidate iterators.
    // New modules join at the end, so a procedure in a direct use is found before one further
    // away.
    for (size_t i = 0; i < visit.size(); ++i) {
        Module *m = visit[i];
        if (ProcedureSymbol *p = m->code.publicProcedures.Find(name)) return p;
        for (Module *used : m->uses) {
            // The starting module counts as seen, so its own procedures are not found by way of a
            // circle.
            bool seen = used == from;
            for (Module *v : visit) seen = seen || v == used;
            if (!seen) visit.push_back(used);
        }
    }
    return nullptr;
}

ProcedureSymbol *FindOutsideProcedure(EngineContext &context, const wchar_t *name) {
    Module *from = compilingModule;
    if (!from || &from->context != &context) return nullptr;
    return FindUsedProcedure(from, name);
}

void StartPendingModule(EngineContext &context, BSTR macroAndCommand) {
    MacroText parts = SplitMacroText(macroAndCommand, SysStringLen(macroAndCommand), true);
    Module *module = context.modules ? context.modules->Find(parts.name, parts.nameLength)
                                     : nullptr;
    if (module) {
        BSTR command = SysAllocStringLen(parts.command, parts.commandLength);
        RunRecord::Start(context, module, command);
        SysFreeString(command);
    }
}

Module *CompilingModule() { return compilingModule; }

}  // namespace qv
