// The Compiler: error counting, the two passes over a module and the compile of
// procedure bodies into line arrays.
#include "language/compiler.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <new>

#include "core/engine_hooks.h"
#include "engine/code_pool.h"
#include "engine/declare.h"
#include "core/current.h"
#include "engine/runtime_error.h"
#include "core/engine_context.h"
#include "language/compiler_procedures.h"
#include "language/keyword_registry.h"

namespace qv {

namespace {

// An apostrophe counts as the end because only a comment can follow. Callers stop in front of it
// and then pass the statement to WrapComment.
bool IsLineEndToken(Token t) { return t == Token::EndOfLine || t == Token::Apostrophe; }
}  // namespace


Compiler::Compiler(EngineContext *context) : context(context), lexer(*this) {
    // A context keeps the host's set; a compiler on its own keeps one of its own.
    lexer.SetBlockedKeywords(context && context->blockedKeywords ? context->blockedKeywords : &blocked);
}

Compiler::~Compiler() = default;

// Dereferences without a test, so it may be called only while a compiler is current. CompileModule
// sets the pointer and puts the previous one back at its end.
Compiler &CurrentCompiler() { return *current::compiler; }

// Errors.

int Compiler::ErrorCount() const { return context ? context->compileErrorCount : ownCount; }
int Compiler::ErrorLimit() const {
    // A limit below 1 acts as 1, so a setting of 0 still allows one error to be reported.
    int limit = context ? context->errorLimit : ownLimit;
    return limit < 1 ? 1 : limit;
}

void Compiler::Error(ErrorCode code, const wchar_t *extra) { Error(static_cast<int>(code), extra); }

// Errors take one of two routes: with a context and no sink the engine's CompileError does the
// work; otherwise the error is filtered, counted and delivered here.
void Compiler::Error(int number, const wchar_t *extra) {
    if (context && !errorSink) {
        // The engine's report counts and marks the line. It takes the position from
        // the context, which a compile-time evaluation may have set aside meanwhile.
        // A compile reports each error when it is found, even from inside a constant
        // evaluation, which stops the reporting mark for its own duration.
        CompilePosition *saved = context->compilePosition;
        bool reporting = context->reporting;
        context->compilePosition = this;
        context->reporting = reporting || compilingModule;
        CompileError(number, extra);
        // Both fields go back to what they were, so a constant evaluation that was interrupted by
        // the report continues under its own settings.
        context->compilePosition = saved;
        context->reporting = reporting;
        return;
    }
    // Each line yields one error at most on this route: MarkLineError below makes further errors
    // on the same line return here, which suppresses follow-up reports.
    if (lexer.LineHasError() || LimitReached()) return;
    if (compilingModule) ++ownCount;
    lexer.MarkLineError();
    if (errorSink)
        errorSink->Deliver(number, extra, moduleName, lexer.LineText(), lexer.Line(),
                           TokenColumn());
}

// The lexer and the evaluators may name the column of what they report.
void Compiler::LexError(int number, const wchar_t *extra, int column) {
    // The column applies to this one report. Without the reset to -1 a later error would inherit
    // it.
    reportColumn = column;
    Error(number, extra);
    reportColumn = -1;
}

BSTR Compiler::MacroName() { return SysAllocString(moduleName ? moduleName : L""); }

BSTR Compiler::LineText() {
    std::wstring_view text = lexer.LineText();
    // The length is passed explicitly because a string view need not end in a null character.
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Letter defaults.

TypeCode Compiler::DefaultTypeOf(wchar_t letter) const {
    // Folds ASCII lower case to upper case: 'c' (99) becomes 'C' (67), which is index 2 in
    // defaults. Other characters, accented letters included, have no default and answer 0.
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - 32);
    return letter >= L'A' && letter <= L'Z' ? defaults[letter - L'A'] : 0;
}

TypeCode Compiler::DefaultTypeFor(const wchar_t *name) const {
    TypeCode type = name ? DefaultTypeOf(name[0]) : 0;
    return type ? type : type_code::Variant;
}

bool Compiler::SetDefaultType(wchar_t letter, TypeCode type) {
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - 32);
    // The first setting of a letter wins. A second one returns false and leaves the stored type
    // alone, until Clear empties the table for the next module.
    if (letter < L'A' || letter > L'Z' || defaults[letter - L'A']) return false;
    defaults[letter - L'A'] = type;
    return true;
}

// Blocks.

BlockStatement *Compiler::BlockAt(int depthFromInnermost) const {
    // With three open blocks, 0 gives blocks[2], 2 gives blocks[0], and 3 gives index -1 and so
    // null.
    int at = blockDepth - 1 - depthFromInnermost;
    return at >= 0 && at < blockDepth ? blocks[at] : nullptr;
}

bool Compiler::PushBlock(BlockStatement *block) {
    if (blockDepth == kMaxBlockDepth) {
        Error(ErrorCode::MacroTooLarge);
        return false;
    }
    // The opening line is not yet appended at this point, so the current line count is the index
    // it is about to get. PushBlock must therefore run before AppendLine.
    block->SetLineIndex(CurrentLineIndex());
    blocks[blockDepth++] = block;
    return true;
}

BlockStatement *Compiler::PopBlock() { return blockDepth ? blocks[--blockDepth] : nullptr; }

void Compiler::ClearBlocks() { blockDepth = 0; }

int Compiler::CurrentLineIndex() const {
    return body ? static_cast<int>(body->lines.Count()) : -1;
}

// Compiling a module.

int Compiler::CompileModule(const wchar_t *name, const wchar_t *text, ptrdiff_t length,
                            bool forRun, ModuleCode &code) {
    if (!text) text = L"";
    if (length < 0) length = static_cast<ptrdiff_t>(wcslen(text));
    const wchar_t *cut = wmemchr(text, 26, static_cast<size_t>(length));
    if (cut) length = cut - text;

    // However the compile ends, a container's throw included, the compiler lets go of
    // the text and the module and is no longer the current one.
    struct CompileState {
        Compiler &compiler;
        Compiler *previousCompiler = current::compiler;
        CompilePosition *previousPosition =
            compiler.context ? compiler.context->compilePosition : nullptr;
        ~CompileState() {
            compiler.lexer.SetText(nullptr);
            compiler.compilingModule = false;
            compiler.module = nullptr;
            compiler.moduleName = nullptr;
            if (compiler.context) compiler.context->compilePosition = previousPosition;
            current::compiler = previousCompiler;
        }
    } state{*this};
    current::compiler = this;
    if (context) context->compilePosition = this;

    Clear();
    if (!context) ownCount = 0;
    module = &code;
    code.name = PoolText(name ? name : L"", static_cast<uint32_t>(wcslen(name ? name : L"")));
    moduleName = code.name;
    compilingModule = true;
    if (!lexer.SetText(text, length)) Error(ErrorCode::OutOfMemory);

    FirstPass();
    if (forRun && !code.main && !LimitReached()) Error(ErrorCode::SubMainHasNotBeen);
    SecondPass();

    return ErrorCount();
}

void Compiler::Clear() {
    for (TypeCode &d : defaults) d = 0;
    procedure = nullptr;
    body = nullptr;
    userDialogType = 0;
    itemEndedLine = false;
    ClearBlocks();
}

void Compiler::FirstPass() {
    while (!lexer.AtEnd() && !LimitReached()) {
        ParseModuleItem();
        // An item that sets itemEndedLine makes the loop go on without NextLine, which would
        // otherwise pass over a line not yet parsed. The flag is cleared at once so that it
        // applies to one item only.
        if (itemEndedLine) {
            itemEndedLine = false;
            continue;
        }
        if (lexer.LineHasError()) lexer.SkipRestOfLine();
        lexer.NextLine();
    }
}

// One module-level item: the scope word, then each module-level handler in rank order
// until one takes the line.
void Compiler::ParseModuleItem() {
    int scope = 0;
    if (lexer.Accept(Token::Private)) scope = -1;
    else if (lexer.Accept(Token::Public)) scope = 1;
    const KeywordRegistry *registry = Registry();
    for (auto handler = registry ? registry->ModuleItems() : nullptr; handler && *handler;
         ++handler) {
        bool handled = false;
        Statement *item = (*handler)->ParseItem(scope, handled);
        if (!handled) continue;
        auto *declared = dynamic_cast<DeclaredProcedure *>(item);
        if (item && lexer.Current() == Token::Apostrophe) item = WrapComment(item);
        if (item && !code().items.Append(item)) {
            item->Destroy();
            Error(ErrorCode::OutOfMemory);
        } else if (declared && !code().declared.Append(declared)) {
            Error(ErrorCode::OutOfMemory);
        }
        return;
    }
    Error(ErrorCode::UnexpectedText);
    lexer.SkipRestOfLine();
}

Statement *Compiler::WrapComment(Statement *statement) {
    // The comment text has to be fetched before SkipRestOfLine moves the lexer past it. A null
    // statement gives the bare comment, so a line holding only a comment still gets an entry.
    std::wstring_view rest = lexer.RestOfLine();
    Comment *comment = Comment::Create(rest.data(), static_cast<uint32_t>(rest.size()), false);
    lexer.SkipRestOfLine();
    if (!comment) {
        Error(ErrorCode::OutOfMemory);
        return statement;
    }
    if (!statement) return comment;
    CommentedStatement *wrapped = CommentedStatement::Create(statement, comment);
    if (!wrapped) Error(ErrorCode::OutOfMemory);
    return wrapped;
}

// Runs after the first pass so that a body can refer to procedures declared further down the
// module.
void Compiler::SecondPass() {
    for (uint32_t i = 0; i < code().procedures.Count() && !LimitReached(); ++i)
        CompileBody(code().procedures.At(i));
}

// Compiling a procedure body.

void Compiler::CompileBody(ProcedureSymbol *symbol) {
    if (symbol->lineCount < 0) return;   // no End line: reported by the first pass
    // Placement new does not test its address, so the allocation is tested first.
    void *memory = Allocate(sizeof(ProcedureBody));
    if (!memory) {
        body = nullptr;
        Error(ErrorCode::OutOfMemory);
        return;
    }
    body = new (memory) ProcedureBody();
    procedure = symbol;
    symbol->body = body;
    body->procedure = symbol;
    ClearBlocks();
    DeclareResultVariable(*this, *symbol);

    // Bodies come in source order, so the lexer only goes back for the first one.
    if (lexer.Line() > symbol->headerLine || symbol == code().procedures.At(0)) lexer.Rewind();
    lexer.SkipToLine(symbol->headerLine);
    // The header was read in the first pass; only its comment is taken here.
    Statement *start = ProcedureStart::Create(symbol);
    while (!IsLineEndToken(lexer.Current())) lexer.Advance();
    if (start && lexer.Current() == Token::Apostrophe) start = WrapComment(start);
    AppendLine(start);
    lexer.SkipToLine(symbol->firstBodyLine);
    while (body->lines.Count() < static_cast<uint32_t>(symbol->firstBodyLine - symbol->headerLine))
        AppendLine(EmptyLine::Create());

    while (!lexer.AtEnd() && lexer.Line() < symbol->EndLine() && !LimitReached()) {
        int startLine = lexer.Line();
        ParseBodyLine();
        // Lines absorbed by " _" still get their entries, so indexes match lines.
        for (int absorbed = lexer.Line() - startLine; absorbed > 0; --absorbed)
            AppendLine(EmptyLine::Create());
        lexer.NextLine();
    }
    FinishBody();
}

bool Compiler::AppendLine(Statement *statement) {
    // A line that produced no statement still needs an entry, or the indexes of all later lines
    // would shift.
    if (!statement) statement = EmptyLine::Create();
    if (statement && body->lines.Append(statement)) return true;
    Error(ErrorCode::OutOfMemory);
    return false;
}

// A procedure or module-level keyword at the start of a body line means a missing End.
bool Compiler::StartsProcedureLine() {
    switch (lexer.Current()) {
    case Token::Sub: case Token::Function: case Token::Property: case Token::Declare:
    case Token::Type: case Token::Option: case Token::Public: case Token::Private:
        return true;
    default:
        // Relies on the token numbers from DefBool to DefVar being contiguous and holding nothing
        // but these keywords.
        return lexer.Current() >= Token::DefBool && lexer.Current() <= Token::DefVar;
    }
}

void Compiler::ParseBodyLine() {
    // End is consumed before anyone knows whose it is. The innermost open block is asked first
    // through Continue; only if it declines does ParseEndLine treat the word as a statement of its
    // own.
    bool endSeen = lexer.Accept(Token::End);
    Statement *statement = nullptr;
    bool continued = false;
    if (blockDepth) {
        BlockStatement *block = blocks[blockDepth - 1];
        statement = block->Continue(endSeen);
        if (statement) {
            // The old block is closed even when this line opens the next section. In that case
            // BlockOf below returns the new block, which is pushed in its place, so the depth
            // stays the same.
            PopBlock();
            block->SetContinuationIndex(CurrentLineIndex());
            continued = true;
        }
    }
    if (!continued) {
        if (endSeen) statement = ParseEndLine();
        else statement = ParseLineStatement();
    }
    if (lexer.Current() == Token::Apostrophe) statement = WrapComment(statement);
    if (lexer.LineHasError()) lexer.SkipRestOfLine();
    if (!statement) statement = EmptyLine::Create();
    BlockStatement *opened = statement ? statement->BlockOf(false) : nullptr;
    if (opened) PushBlock(opened);
    AppendLine(statement);
}

// End with nothing after it but ":", a comment or Else is the End statement; End
// followed by anything else closes nothing here.
Statement *Compiler::ParseEndLine() {
    Token next = lexer.Current();
    const KeywordRegistry *registry = Registry();
    // Looked up by Token::End because the keyword is already consumed, which is also the state in
    // which ParseStatementList calls ParseStatement.
    const KeywordHandler *handler = registry ? registry->StatementHandler(static_cast<int>(Token::End)) : nullptr;
    if (!IsLineEndToken(next) && next != Token::Colon && next != Token::Else) {
        Error(ErrorCode::UnexpectedEndStatement);
        lexer.SkipRestOfLine();
        return nullptr;
    }
    if (!handler) {
        Error(ErrorCode::InvalidInstruction);
        return nullptr;
    }
    return handler->ParseStatement();
}

Statement *Compiler::ParseLineStatement() {
    if (StartsProcedureLine()) {
        Error(ErrorCode::UnterminatedBlockStatement);
        lexer.SkipRestOfLine();
        return nullptr;
    }
    // The label comes first because a statement may follow it on the same line; with nothing after
    // it, the label wraps a null statement.
    Label *label = ParseLabel();
    Statement *statement = nullptr;
    if (!IsLineEndToken(lexer.Current())) {
        const KeywordRegistry *registry = Registry();
        const KeywordHandler *handler =
            registry ? registry->LineStatement(static_cast<int>(lexer.Current())) : nullptr;
        if (handler) {
            // Must come before Advance, while the keyword is still the current token.
            // ParseStatementList makes the same test for its own statements.
            lexer.CheckBlocked();
            lexer.Advance();
            statement = handler->ParseLine();
        } else {
            statement = ParseStatementList();
        }
    }
    if (!label) return statement;
    LabelledStatement *labelled = LabelledStatement::Create(label, statement);
    if (!labelled) Error(ErrorCode::OutOfMemory);
    return labelled;
}

Statement *Compiler::ParseStatementList() {
    static constexpr int kMaxStatements = 64;
    Statement *items[kMaxStatements];
    int count = 0;
    const KeywordRegistry *registry = Registry();
    for (;;) {
        while (lexer.Accept(Token::Colon)) {}
        if (IsLineEndToken(lexer.Current()) || lexer.LineHasError()) break;
        Token token = lexer.CheckBlocked();
        const KeywordHandler *handler =
            registry ? registry->StatementHandler(static_cast<int>(token)) : nullptr;
        if (handler && handler->EndsStatementList()) break;
        Statement *statement = nullptr;
        if (handler) {
            lexer.Advance();
            statement = handler->ParseStatement();
        } else if (Hooks().defaultStatement) {
            statement = Hooks().defaultStatement();
        } else {
            Error(ErrorCode::InvalidInstruction);
            lexer.SkipRestOfLine();
        }
        if (statement && !statement->BlockOf(false)) statement = statement->Continue(false);
        if (statement) {
            if (count == kMaxStatements) {
                Error(ErrorCode::MacroTooLarge);
                statement->Destroy();
            } else {
                items[count++] = statement;
            }
        }
        if (lexer.LineHasError() || !lexer.Accept(Token::Colon)) break;
    }
    if (count == 0) return nullptr;
    if (count == 1) return items[0];
    StatementList *list = StatementList::Create(items, static_cast<uint32_t>(count));
    if (!list) Error(ErrorCode::OutOfMemory);
    return list;
}

// Labels.

namespace {

Label *FindOrCreateLabel(ProcedureBody &body, const wchar_t *name, int length) {
    if (Label *found = body.labels.Find(name)) return found;
    // This is raw memory on which no constructor runs, so a field added to Label must be given its
    // value here as well.
    auto *label = static_cast<Label *>(Allocate(sizeof(Label)));
    if (!label) return nullptr;
    label->name = PoolText(name, static_cast<uint32_t>(length));
    // An index of -1 marks a label that is named but not yet defined.
    label->index = -1;
    if (!label->name || !body.labels.Append(label)) return nullptr;
    return label;
}

}  // namespace

Label *Compiler::ParseLabel() {
    if (!body || !IsNameToken(lexer.Current())) return nullptr;
    // "Again:" is a label, while "Again:=" is not, so the longer form has to be ruled out as well.
    if (!lexer.MatchAhead(L":") || lexer.MatchAhead(L":=")) return nullptr;
    if (FindProcedure(lexer.Text())) return nullptr;   // Foo: with a Sub Foo is a call
    Label *label = FindOrCreateLabel(*body, lexer.Text(), lexer.TextLength());
    if (!label) {
        Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    // On a duplicate the first definition keeps its index. The label is still consumed, so the
    // rest of the line parses normally.
    if (label->index >= 0) Error(ErrorCode::LabelAlreadyDefined);
    else label->index = CurrentLineIndex();
    lexer.Advance();
    lexer.Accept(Token::Colon);
    return label;
}

// A jump may name a label that comes later. The entry is then created with index -1, and when
// ParseLabel meets the definition at index 7 it stores 7 in the same object, so earlier references
// see it.
Label *Compiler::ReferenceLabel() {
    if (!body || !IsNameToken(lexer.Current())) {
        Error(ErrorCode::InvalidLabelIdentifier);
        return nullptr;
    }
    Label *label = FindOrCreateLabel(*body, lexer.Text(), lexer.TextLength());
    if (!label) Error(ErrorCode::OutOfMemory);
    lexer.Advance();
    return label;
}

// The end of a body: open blocks, the End line, linking and undefined labels.
void Compiler::FinishBody() {
    // After the limit the body was read only in part, so these checks would report blocks and
    // labels that are merely unread.
    if (!LimitReached()) {
        // Only the innermost open block is reported, even when several are open.
        if (BlockStatement *open = BlockAt(0)) {
            TextBuffer name;
            open->Name(name);
            Error(ErrorCode::UnterminatedBlockStatement, name.Text());
        }
        ClearBlocks();
        // The word after End must be the procedure's own keyword: a Function closed by "End Sub"
        // is an error.
        if (lexer.Accept(Token::End)) lexer.Expect(static_cast<Token>(procedure->keyword));
        else Error(ErrorCode::Expecting, TokenText(Token::End));
        Statement *end = ProcedureEnd::Create(procedure);
        if (lexer.Current() == Token::Apostrophe) end = WrapComment(end);
        AppendLine(end);
        lexer.SkipRestOfLine();
        // Linking waits until the End line is appended, so that each statement finds the complete
        // line array, later lines included.
        for (uint32_t i = 0; i < body->lines.Count(); ++i) body->lines.At(i)->Link();
        for (uint32_t i = 0; i < body->labels.Count(); ++i)
            if (body->labels.At(i)->index < 0)
                Error(ErrorCode::LabelNotDefined, body->labels.At(i)->name);
    }
    // Reached on both paths. With body null, CurrentLineIndex answers -1 and ParseLabel finds no
    // labels until the next body starts.
    ClearBlocks();
    procedure = nullptr;
    body = nullptr;
    userDialogType = 0;
}

// Listings.

void WriteLineReference(TextBuffer &out, const wchar_t *moduleName,
                        const ProcedureSymbol &procedure, int lineIndex) {
    out.Append(L'[');
    out.Append(moduleName ? moduleName : L"");
    out.Append(L'|');
    out.Append(procedure.name);
    out.Append(L'#');
    wchar_t number[16];
    swprintf(number, 16, L"%3d", procedure.headerLine + lineIndex);
    out.Append(number);
    out.Append(L"] ");
    Statement *line = procedure.body ? procedure.body->lines.At(static_cast<uint32_t>(lineIndex))
                                     : nullptr;
    // A procedure without a compiled body gets the reference alone.
    if (line) line->List(out);
}

void ListModule(TextBuffer &out, const ModuleCode &code) {
    for (uint32_t i = 0; i < code.items.Count(); ++i) {
        Statement *item = code.items.At(i);
        ProcedureStart *start = dynamic_cast<ProcedureStart *>(item);
        ProcedureBody *body = start ? start->Procedure()->body : nullptr;
        // Items that are not procedure starts, and procedures whose body was not compiled, are
        // listed as the single item.
        if (!body) {
            item->List(out);
            out.Append(L"\r\n");
            continue;
        }
        for (uint32_t line = 0; line < body->lines.Count(); ++line) {
            body->lines.At(line)->List(out);
            out.Append(L"\r\n");
        }
    }
}

}  // namespace qv
