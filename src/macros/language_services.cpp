// The LanguageServices the CodeUnit uses: compiler and macro manager behind one
// interface. Requests whose subsystems are not built yet answer failure and raise
// 10902 "Builtin function/instruction is not implemented." rather than pretend.
#include "macros/language_services.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/call.h"
#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "engine/frame.h"
#include "engine/runtime_error.h"
#include "core/engine_context.h"
#include "engine/run_record.h"
#include "language/compiler.h"
#include "language/evaluator_requests.h"
#include "macros/runtime_scope.h"
#include "language/keyword_list.h"
#include "macros/keyword_families.h"
#include "macros/module_registry.h"

namespace qv {

namespace {

class EngineServices final : public LanguageServices {
public:
    bool CreateKeywordRegistry() override { return qv::CreateKeywordRegistry(); }
    void DestroyKeywordRegistry() override { qv::DestroyKeywordRegistry(); }

    bool CreateContextParts(EngineContext &context) override {
        if (!context.compiler) context.compiler = new (std::nothrow) Compiler(&context);
        if (!context.modules) context.modules = new (std::nothrow) ModuleSet();
        context.extensions = context.modules ? &context.modules->extensions : nullptr;
        return context.compiler && context.modules;
    }

    void DestroyContextParts(EngineContext &context) override {
        DestroyAllModules(context);
        context.extensions = nullptr;
        delete context.modules;
        context.modules = nullptr;
        delete context.compiler;
        context.compiler = nullptr;
    }

    ResolveResult Resolve(EngineContext &context, ResolveType type, BSTR text) override {
        return ResolveModule(context, type, text);
    }

    BSTR LoadedMacroName(EngineContext &context, int index) override {
        Module *module = context.modules ? context.modules->At(index) : nullptr;
        return SysAllocString(module ? module->name : L"");
    }

    // Extensions are kept with their type entries and the types registered for them.
    void AddExtension(EngineContext &context, BSTR name, IDispatch *object) override {
        if (context.modules && object) context.modules->extensions.Add(name, object);
    }
    ITypeInfo *ExtensionType(EngineContext &context, int index) override {
        const TypeEntry *entry = context.modules ? context.modules->extensions.TypedEntry(index)
                                                 : nullptr;
        if (!entry) return nullptr;
        entry->type->AddRef();
        return entry->type;
    }
    BSTR ExtensionTypeName(EngineContext &context, int index) override {
        const TypeEntry *entry = context.modules ? context.modules->extensions.TypedEntry(index)
                                                 : nullptr;
        return SysAllocString(entry ? entry->name : L"");
    }
    // The keyword text with the extensions' names and their types' members.
    BSTR Keywords(EngineContext &context) override {
        if (!context.modules) return KeywordListText({});
        std::vector<std::wstring> words = context.modules->extensions.KeywordWords();
        std::vector<std::wstring_view> views(words.begin(), words.end());
        return KeywordListText(views);
    }

    bool ToggleBreak(EngineContext &context, BSTR macroName, int line) override {
        return ToggleModuleBreakPoint(context, macroName, line);
    }
    bool SetNextLine(EngineContext &context, int line) override {
        CallFrame *frame = CallFrame::Top();
        return frame && frame->MoveTo(line, !context.IsRunning());
    }

    void StartPending(EngineContext &context, BSTR macroAndCommand) override {
        StartPendingModule(context, macroAndCommand);
    }

    // Evaluations in the scope of the frame at the depth; their errors are run-time
    // errors of the evaluation (the error record, condition bit 8).
    BSTR EvaluateText(EngineContext &, BSTR expression, int depth) override {
        FrameScope scope(depth);
        return EvaluateToText(expression, scope, evaluationErrors);
    }
    void AssignText(EngineContext &, BSTR target, int depth, BSTR text) override {
        FrameScope scope(depth);
        EvaluatePut(target, text, scope, evaluationErrors);
    }
    IDispatch *EvaluateObject(EngineContext &, BSTR expression, int depth) override {
        FrameScope scope(depth);
        return EvaluateToObject(expression, scope, evaluationErrors);
    }
    // A Sub or Function of a module loaded by the host, run in a call frame with the
    // host's arguments adapted to its parameters.
    CallStart BeginCall(EngineContext &context, BSTR name, const VARIANT *arguments,
                        int count) override {
        ProcedureSymbol *procedure = FindCallable(context, name);
        if (!procedure) {
            RaiseError(ErrorCode::SubFunctionDoesNotExist);
            return CallStart::Failed;
        }
        // A call on an idle unit is a run of its own: the host sees notification 1 now
        // and 2 when the host call pops the record again.
        if (!context.currentRun && !RunRecord::Start(context, ModuleOf(context, procedure), nullptr)) {
            RaiseError(ErrorCode::OutOfMemory);
            return CallStart::Failed;
        }
        uint32_t depth = context.continuation ? context.continuation->Depth() : 0;
        if (StartOuterCall(procedure, arguments, count)) return CallStart::Completed;
        if (ConditionSet(kRunTimeErrorPending)) return CallStart::Failed;
        // Without an active run the run driver takes no turns: the call runs to its end
        // here.
        if (context.state != RunState::Active)
            return RunSuspendedTo(depth) ? CallStart::Completed : CallStart::Failed;
        return CallStart::Suspended;
    }

    ProcedureSymbol *FindHostProcedure(EngineContext &context, BSTR name, RunModule **module) override {
        ProcedureSymbol *procedure = FindCallable(context, name);
        *module = procedure ? ModuleOf(context, procedure) : nullptr;
        return procedure;
    }

private:
    // The evaluator reports what it finds wrong in the text as compile errors; during
    // an evaluation they are raised like the run-time errors of what it runs, with the
    // extra text in the message.
    class EvaluationErrors final : public LexErrorSink {
    public:
        void LexError(int number, const wchar_t *extra, int) override {
            if (!extra) return RaiseError(number);
            BSTR message = ErrorText(number);
            std::wstring text(message ? message : L"", SysStringLen(message));
            SysFreeString(message);
            text.append(L" '").append(extra).append(L"'");
            RaiseError(number, text.c_str());
        }
    };
    EvaluationErrors evaluationErrors;

    static ProcedureSymbol *FindCallable(EngineContext &context, BSTR name) {
        for (Module *m = context.modules ? context.modules->first : nullptr; m; m = m->next) {
            if (m->mode != LoadMode::Host) continue;
            ProcedureSymbol *p = m->code.FindProcedure(name ? name : L"");
            bool callable = p && p->body && p->keyword != static_cast<int>(Token::Property);
            if (callable) return p;
        }
        return nullptr;
    }

    static Module *ModuleOf(EngineContext &context, ProcedureSymbol *procedure) {
        for (Module *m = context.modules ? context.modules->first : nullptr; m; m = m->next)
            for (uint32_t i = 0; i < m->code.procedures.Count(); ++i)
                if (m->code.procedures.At(i) == procedure) return m;
        return nullptr;
    }

    template <typename T>
    static T NotBuilt() {
        RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
        return T();
    }
};

EngineServices services;

}  // namespace

LanguageServices &EngineLanguageServices() { return services; }

}  // namespace qv
