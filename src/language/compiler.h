// Compiler: the compile context each EngineContext owns. It holds the lexer and the
// state of the compile in progress (module, procedure, line array, labels, block
// stack, letter defaults, Option Explicit, error count) and runs the two passes that
// turn a module's text into module-level items and procedure line arrays.
//
// Parsers reach the compiler of the current context through CurrentCompiler(). One
// module is compiled at a time. Compile errors are counted here against the error
// limit and at most one is reported per source line; the report itself goes to the
// error sink (the engine's error record in a context, a list in tests).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <stddef.h>
#include <stdint.h>

#include "core/language_services.h"
#include "engine/compiler_symbols.h"
#include "language/lexer.h"

namespace qv {

class KeywordRegistry;
class EngineContext;

// Where compile errors go once the compiler decided to report them.
class CompileErrorSink {
public:
    virtual void Deliver(int number, const wchar_t *extra, const wchar_t *macroName,
                         std::wstring_view lineText, int line, int column) = 0;

protected:
    ~CompileErrorSink() = default;
};



class Compiler final : public LexErrorSink, public CompilePosition {
public:
    // context: the owner (null for a compiler used on its own, as in tests).
    explicit Compiler(EngineContext *context = nullptr);
    ~Compiler();
    Compiler(const Compiler &) = delete;
    Compiler &operator=(const Compiler &) = delete;

    Lexer &Lex() { return lexer; }
    // The keywords disabled without a context (a context keeps the host's set).
    BlockedKeywords &Blocked() { return blocked; }

    // Compiles the text into code (in the active code pool). The text is cut at its
    // first character 26. forRun: the module is to be run and needs a Sub Main.
    // Answers the number of errors found (0: success).
    int CompileModule(const wchar_t *name, const wchar_t *text, ptrdiff_t length,
                      bool forRun, ModuleCode &code);

    // The framework's parse operations for statement parsers.
    Statement *ParseStatementList();
    // A label at the start of the line is defined at the current line; answers it.
    Label *ParseLabel();
    // A label reference (GoTo, On Error GoTo, Resume): 10575 when not a name.
    Label *ReferenceLabel();

    // Reports a compile error at the current token (see the file comment).
    void Error(ErrorCode code, const wchar_t *extra = nullptr);
    void Error(int number, const wchar_t *extra = nullptr);
    bool LimitReached() const { return ErrorCount() >= ErrorLimit(); }
    int ErrorCount() const;
    int ErrorLimit() const;
    void SetErrorLimit(int limit) { ownLimit = limit < 1 ? 1 : limit; }
    void SetErrorSink(CompileErrorSink *sink) { errorSink = sink; }

    // State of the compile in progress.
    ModuleCode *Module() const { return module; }
    const wchar_t *ModuleName() const { return moduleName; }
    ProcedureSymbol *Procedure() const { return procedure; }
    ProcedureBody *Body() const { return body; }
    bool AtModuleLevel() const { return procedure == nullptr; }
    // The line array index the line being parsed will get.
    int CurrentLineIndex() const;
    // A module-level handler that read ahead onto the next line (comment runs, a
    // procedure's skipped body) says so, and the first pass does not move on again.
    void ItemEndedLine() { itemEndedLine = true; }

    // Letter defaults (Def...): the type of a first letter, 0 when none is set.
    TypeCode DefaultTypeOf(wchar_t letter) const;
    // The type a name gets without type character and As: its first letter's default,
    // else Variant.
    TypeCode DefaultTypeFor(const wchar_t *name) const;
    bool SetDefaultType(wchar_t letter, TypeCode type);   // false when already set
    bool OptionExplicit() const { return module && module->optionExplicit; }
    void SetOptionExplicit() { if (module) module->optionExplicit = true; }
    // The UserDialog type defined in the current procedure (0 for none).
    TypeCode UserDialogType() const { return userDialogType; }
    void SetUserDialogType(TypeCode type) { userDialogType = type; }

    // Name lookup for the parsers, innermost first: the procedure's parameters,
    // locals and constants, then the module's variables and constants.
    VariableSymbol *FindVariable(const wchar_t *name) const;
    ProcedureSymbol *FindProcedure(const wchar_t *name) const;
    UserTypeDefinition *FindUserType(const wchar_t *name) const;
    // A value name as an expression sees it: the procedure's parameters, locals and
    // constants hide the module's variables and constants of the same name. At most one
    // of the two answers is set.
    struct ValueName {
        VariableSymbol *variable = nullptr;
        ConstantSymbol *constant = nullptr;
    };
    ValueName FindValueName(const wchar_t *name) const;
    // A type an As clause may name: the module's own, then a non-Private one of the
    // modules it uses (each with its own uses).
    UserTypeDefinition *FindUsableType(const wchar_t *name) const;
    // Whether the name is taken at the level being compiled (10567 rule).
    bool NameTakenAtThisLevel(const wchar_t *name) const;
    // Declares a variable at the current level (module variable or local/static);
    // null when out of memory.
    VariableSymbol *DeclareVariable(const wchar_t *name, TypeCode type, VariableKind kind,
                                    int scope, const ArrayBounds &bounds,
                                    const UserTypeLayout *layout);
    // The implicit declaration of an undeclared name used as a variable (no Option
    // Explicit): a local of the current procedure typed by its type character or first
    // letter. typeCharacter: VT_EMPTY for none.
    VariableSymbol *DeclareImplicit(const wchar_t *name, VARTYPE typeCharacter);
    // The rule for a name that is no variable, constant or procedure, used as a
    // variable: followed by "(" it reports 10607 (arrays are never implicit); under
    // Option Explicit 10608; otherwise it is declared implicitly. Null after an error.
    VariableSymbol *UndeclaredVariable(const wchar_t *name, VARTYPE typeCharacter,
                                       bool followedByParenthesis);
    ConstantSymbol *DeclareConstant(const wchar_t *name, TypeCode type, int scope,
                                    const VARIANT &value);
    bool AddUserType(UserTypeDefinition *type);
    bool AddProcedure(ProcedureSymbol *procedure);

    // The block stack of the procedure being compiled, innermost last.
    int BlockDepth() const { return blockDepth; }
    BlockStatement *BlockAt(int depthFromInnermost) const;   // 0 is the innermost
    bool PushBlock(BlockStatement *block);
    BlockStatement *PopBlock();

    // CompilePosition, for errors raised while the compile runs (the context is
    // reporting, so they become compile errors).
    bool CompilingModule() override { return compilingModule; }
    bool LineHasError() override { return lexer.LineHasError(); }
    void MarkLineError() override { lexer.MarkLineError(); }
    BSTR MacroName() override;
    BSTR LineText() override;
    int TokenLine() override { return lexer.Line(); }
    int TokenColumn() override { return reportColumn >= 0 ? reportColumn : lexer.Column(); }

    // LexErrorSink.
    void LexError(int number, const wchar_t *extra, int column) override;

private:
    void FirstPass();
    void ParseModuleItem();
    void SecondPass();
    void CompileBody(ProcedureSymbol *symbol);
    void ParseBodyLine();
    Statement *ParseLineStatement();
    Statement *ParseEndLine();
    ModuleCode &code() { return *module; }
    Statement *WrapComment(Statement *statement);
    bool AppendLine(Statement *statement);
    void FinishBody();
    void ClearBlocks();
    bool StartsProcedureLine();
    void Clear();

    EngineContext *context;
    BlockedKeywords blocked;
    Lexer lexer;
    CompileErrorSink *errorSink = nullptr;
    int ownCount = 0;
    int ownLimit = 1;
    bool compilingModule = false;
    bool itemEndedLine = false;
    int reportColumn = -1;   // a column a reporter gave, for the report in progress

    ModuleCode *module = nullptr;
    const wchar_t *moduleName = nullptr;
    ProcedureSymbol *procedure = nullptr;
    ProcedureBody *body = nullptr;
    TypeCode defaults[26] = {};
    TypeCode userDialogType = 0;

    static constexpr int kMaxBlockDepth = 256;
    BlockStatement *blocks[kMaxBlockDepth] = {};
    int blockDepth = 0;
};

// The compiler of the current context (a compile in progress is always current).
Compiler &CurrentCompiler();

// Writes the line reference of a line of a procedure: "[module|procedure#line] " with
// the line right-aligned in three characters, then the listing of its statement.
void WriteLineReference(TextBuffer &out, const wchar_t *moduleName,
                        const ProcedureSymbol &procedure, int lineIndex);

// The canonical listing of a compiled module: its items in source order, a procedure
// as the entries of its line array, lines ended by CR LF.
void ListModule(TextBuffer &out, const ModuleCode &code);

}  // namespace qv
