// The services the CodeUnit needs from the compiler and the macro manager, which are
// built on top of the engine object. They implement LanguageServices, which the
// library's attach step installs with the engine's hooks; until then a
// CodeUnit still reads macro text through its callback but answers every compile,
// call and evaluation with a failure, never with a pretended success.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

class EngineContext;
class RunModule;
struct ProcedureSymbol;

// Resolve's request types and result codes, as the macro manager defines them.
enum class ResolveType : int { Load = 0, Start = 1, Unload = 2, IsMacro = 3 };

enum class ResolveResult : int {
    Ready = 0,            // loaded now (Load) / not loaded but ready
    Running = 1,          // loaded and active in a run, or the context runs something else
    Busy = 3,             // reporting or evaluating, or a start is already pending
    CurrentRun = 4,       // loaded and it is the current run
    Started = 5,          // started (Start), or already loaded by the host (Load)
    Unloaded = 6,
    CannotInitialise = 7, // or memory ran out while compiling
    SyntaxErrors = 8,
    DoesNotExist = 9,     // or is not loaded
};

// A macro name request split: the name (without its quotes) and, for Start, the
// command text after it with leading blanks removed. Both point into the text.
struct MacroText {
    const wchar_t *name = L"";
    UINT nameLength = 0;
    const wchar_t *command = L"";
    UINT commandLength = 0;
};
MacroText SplitMacroText(const wchar_t *text, UINT length, bool forStart);

// The current compile, as CompileError needs it. The compiler keeps one while it
// compiles a module or an expression and sets EngineContext::compilePosition to it.
class CompilePosition {
public:
    virtual bool CompilingModule() = 0;     // a module, not an immediate expression
    virtual bool LineHasError() = 0;        // the current source line was reported already
    virtual void MarkLineError() = 0;
    virtual BSTR MacroName() = 0;           // allocated for the caller
    virtual BSTR LineText() = 0;            // the whole current source line
    virtual int TokenLine() = 0;
    virtual int TokenColumn() = 0;

protected:
    ~CompilePosition() = default;
};

// How a host call of a procedure began (CodeUnit Call).
enum class CallStart : int {
    Failed = 0,      // not started; the reason is raised in the context
    Completed = 1,   // the first step ran the procedure to its end
    Suspended = 2,   // the call waits on the pending list of the continuation stack
};

class LanguageServices {
public:
    // The keyword registry lives from the first CodeUnit to the last.
    virtual bool CreateKeywordRegistry() = 0;
    virtual void DestroyKeywordRegistry() = 0;

    // The context's compiler, module and extension lists and type list (with its
    // entry "Object"); false when memory ran out.
    virtual bool CreateContextParts(EngineContext &context) = 0;
    virtual void DestroyContextParts(EngineContext &context) = 0;

    // The macro manager's single entry (text: the macro name, maybe quoted, and for
    // Start the command text after it).
    virtual ResolveResult Resolve(EngineContext &context, ResolveType type, BSTR text) = 0;
    virtual BSTR LoadedMacroName(EngineContext &context, int index) = 0;
    virtual void AddExtension(EngineContext &context, BSTR name, IDispatch *object) = 0;
    virtual ITypeInfo *ExtensionType(EngineContext &context, int index) = 0;   // referenced
    virtual BSTR ExtensionTypeName(EngineContext &context, int index) = 0;
    // The keyword text for syntax colouring (KeywordListText over the words of every
    // extension and type entry).
    virtual BSTR Keywords(EngineContext &context) = 0;
    virtual bool ToggleBreak(EngineContext &context, BSTR macroName, int line) = 0;
    // Makes the line the next statement of the top frame; false when the line is not
    // one of the frame's procedure (nothing changes then).
    virtual bool SetNextLine(EngineContext &context, int line) = 0;
    // The pending start of a condition check: a RunRecord for the module named by the
    // text, moved onto the continuation stack.
    virtual void StartPending(EngineContext &context, BSTR macroAndCommand) = 0;

    // Evaluate (an evaluation is already pushed): the text form of the value, or null
    // with the error raised in the context.
    virtual BSTR EvaluateText(EngineContext &context, BSTR expression, int depth) = 0;
    virtual void AssignText(EngineContext &context, BSTR target, int depth, BSTR text) = 0;
    virtual IDispatch *EvaluateObject(EngineContext &context, BSTR expression, int depth) = 0;

    // Looks the procedure up, pushes the arguments (count of them, first argument
    // first), creates a RunRecord for the procedure's module when no run is current,
    // pushes the call and executes its first step.
    virtual CallStart BeginCall(EngineContext &context, BSTR name, const VARIANT *arguments,
                                int count) = 0;

    // A Sub or Function with a body of the modules the host loaded, by name, and the
    // module that holds it; null when there is none.
    virtual ProcedureSymbol *FindHostProcedure(EngineContext &, BSTR, RunModule **) { return nullptr; }

protected:
    ~LanguageServices() = default;
};

// The language hook of the engine's hooks (null until installed).
LanguageServices *Language();

}  // namespace qv
