// The first pass's procedure headers, the start and end markers of line arrays, and the
// framework's own handlers: module comment runs and Rem.
#include "language/compiler_procedures.h"

#include <wchar.h>

#include <new>

#include "engine/code_pool.h"
#include "engine/text_buffer.h"
#include "language/compiler.h"
#include "language/keyword_registry.h"
#include "language/statements/declarations.h"

namespace qv {

// Markers.

ProcedureStart *ProcedureStart::Create(ProcedureSymbol *procedure) {
    return new ProcedureStart(procedure);
}
bool ProcedureStart::Step(Progress &) { return true; }
void ProcedureStart::List(TextBuffer &out) const { ListProcedureHeader(out, *procedure); }
int ProcedureStart::Keyword() const { return procedure->keyword; }

ProcedureEnd *ProcedureEnd::Create(ProcedureSymbol *procedure) {
    return new ProcedureEnd(procedure);
}
bool ProcedureEnd::Step(Progress &) { return true; }
void ProcedureEnd::List(TextBuffer &out) const {
    out.Append(TokenText(Token::End));
    out.Append(L' ');
    out.Append(TokenText(procedure->keyword));
}
int ProcedureEnd::Keyword() const { return static_cast<int>(Token::End); }

void ListProcedureHeader(TextBuffer &out, const ProcedureSymbol &procedure) {
    if (procedure.scope) {
        out.Append(TokenText(procedure.scope < 0 ? Token::Private : Token::Public));
        out.Append(L' ');
    }
    out.Append(TokenText(procedure.keyword));
    out.Append(L' ');
    if (procedure.propertyKind) {
        out.Append(TokenText(procedure.propertyKind));
        out.Append(L' ');
    }
    out.Append(procedure.name);
    if (procedure.parameterText) {
        out.Append(L'(');
        out.Append(procedure.parameterText);
        out.Append(L')');
    }
    if (procedure.resultType) {
        out.Append(L" As ");
        ListTypeName(out, procedure.resultType, nullptr);
    }
}

void DeclareResultVariable(Compiler &compiler, ProcedureSymbol &procedure) {
    bool returnsValue = procedure.keyword == static_cast<int>(Token::Function) ||
                        procedure.propertyKind == static_cast<int>(Token::Get);
    if (!returnsValue) return;
    VariableSymbol *result = compiler.DeclareVariable(procedure.name, procedure.resultType,
                                                      VariableKind::Result, 0, ArrayBounds(),
                                                      nullptr);
    if (!result) compiler.Error(ErrorCode::OutOfMemory);
    procedure.body->result = result;
}

namespace {

// The source between two points of the text, with each " _" continuation and the
// line break and blanks after it written as one blank, and trailing blanks dropped.
const wchar_t *JoinedText(const wchar_t *from, const wchar_t *to) {
    TextBuffer text;
    for (const wchar_t *c = from; c < to; ++c) {
        if (*c == L'_' && c > from && c[-1] == L' ' && c + 1 < to && c[1] == L'\r') {
            c += 2;
            if (c < to && *c == L'\n') ++c;
            while (c < to && (*c == L' ' || *c == L'\t')) ++c;
            --c;
            continue;
        }
        text.Append(*c);
    }
    uint32_t length = text.Length();
    while (length && (text.Text()[length - 1] == L' ' || text.Text()[length - 1] == L'\t'))
        --length;
    return PoolText(text.Text(), length);
}

// The parameter list as written, up to the matching ")" (the procedures family
// parses it into parameters). The text of the source is one buffer, so a list
// continued over lines is the stretch between its first token and the ")".
const wchar_t *SkipParameters(Lexer &lexer) {
    const wchar_t *start = lexer.RestOfLine().data();
    int depth = 1;
    while (lexer.Current() != Token::EndOfLine) {
        if (lexer.Current() == Token::LeftParen) ++depth;
        if (lexer.Current() == Token::RightParen && --depth == 0) break;
        lexer.Advance();
    }
    const wchar_t *end = lexer.RestOfLine().data();
    if (lexer.Current() == Token::EndOfLine) end = start;
    lexer.Expect(Token::RightParen);
    return JoinedText(start, end > start ? end : start);
}

// Skips the body to the End line of its keyword; false at the end of the text.
bool SkipBody(Lexer &lexer, int keyword, int &endLine) {
    for (;;) {
        lexer.SkipRestOfLine();
        lexer.NextLine();
        if (lexer.AtEnd()) return false;
        if (lexer.Current() != Token::End) continue;
        endLine = lexer.Line();
        lexer.Advance();
        if (static_cast<int>(lexer.Current()) == keyword) return true;
    }
}

// Sub name[(parameters)] | Function name[type character][(parameters)] [As type]
// | Property Get|Let|Set name[(parameters)] [As type], then the body to End keyword.
class ProcedureHandler final : public KeywordHandler {
public:
    explicit constexpr ProcedureHandler(Token keyword) : keyword(keyword) {}
    int Keyword() const override { return static_cast<int>(keyword); }
    Statement *ParseItem(int scope, bool &handled) const override;

private:
    ProcedureSymbol *ParseHeader(Compiler &compiler, int scope) const;
    Token keyword;
};

ProcedureSymbol *ProcedureHandler::ParseHeader(Compiler &compiler, int scope) const {
    Lexer &lexer = compiler.Lex();
    auto *symbol = static_cast<ProcedureSymbol *>(Allocate(sizeof(ProcedureSymbol)));
    if (!symbol) return nullptr;
    new (symbol) ProcedureSymbol();
    symbol->keyword = static_cast<int>(keyword);
    symbol->scope = static_cast<int8_t>(scope);
    symbol->headerLine = lexer.Line();
    lexer.Advance();
    if (keyword == Token::Property) {
        Token kind = lexer.Current();
        if (kind == Token::Get || kind == Token::Let || kind == Token::Set) {
            symbol->propertyKind = static_cast<int>(kind);
            lexer.Advance();
        } else {
            compiler.Error(ErrorCode::ExpectingGetLetSet);
        }
    }
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(ErrorCode::ExpectingSubFunctionPropertyName);
        symbol->name = PoolText(L"", 0);
        return symbol;
    }
    symbol->name = PoolText(lexer.Text(), static_cast<uint32_t>(lexer.TextLength()));
    wchar_t first = lexer.Text()[0];
    lexer.Advance();
    TypeCode typed = TypeOfTypeCharacter(lexer.TakeTypeCharacter());
    if (lexer.Accept(Token::LeftParen)) symbol->parameterText = SkipParameters(lexer);
    bool returnsValue = keyword == Token::Function ||
                        symbol->propertyKind == static_cast<int>(Token::Get);
    if (returnsValue) symbol->resultType = typed ? typed : ParseAsClause(first, false);
    else if (lexer.Current() == Token::As) compiler.Error(ErrorCode::ValueTypeNotExpectedFor);
    return symbol;
}

// Adds the procedure to the module; Main must be a Sub without parameters.
bool Register(Compiler &compiler, ProcedureSymbol *symbol) {
    ProcedureSymbol *existing = compiler.FindProcedure(symbol->name);
    if (existing && (existing->propertyKind == symbol->propertyKind || !symbol->propertyKind)) {
        compiler.Error(ErrorCode::SubFunctionPropertyAlreadyDefined);
        return false;
    }
    if (!compiler.AddProcedure(symbol)) {
        compiler.Error(ErrorCode::OutOfMemory);
        return false;
    }
    if (SameName(symbol->name, L"Main")) {
        bool parameters = symbol->parameterText && symbol->parameterText[0];
        if (symbol->keyword != static_cast<int>(Token::Sub) || parameters)
            compiler.Error(ErrorCode::MainMustSubWithNo);
        else
            compiler.Module()->main = symbol;
    }
    return true;
}

Statement *ProcedureHandler::ParseItem(int scope, bool &handled) const {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    handled = lexer.Current() == keyword;
    if (!handled) return nullptr;
    ProcedureSymbol *symbol = ParseHeader(compiler, scope);
    if (!symbol || !symbol->name) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    // The header's comment stays with the start marker (second pass); anything else
    // left on the header line is an error.
    if (lexer.Current() != Token::EndOfLine && lexer.Current() != Token::Apostrophe)
        compiler.Error(ErrorCode::UnexpectedText);
    bool added = symbol->name[0] && Register(compiler, symbol);
    lexer.SkipRestOfLine();
    // A continued header counts its lines: the body starts after the last one.
    symbol->firstBodyLine = lexer.Line() + 1;
    int endLine = 0;
    bool complete = SkipBody(lexer, symbol->keyword, endLine);
    symbol->lineCount = complete ? endLine - symbol->firstBodyLine : -1;
    if (!complete) compiler.Error(ErrorCode::UnexpectedEndFile);
    lexer.SkipRestOfLine();
    if (!added) return nullptr;
    return ProcedureStart::Create(symbol);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

const ProcedureHandler kSubHandler(Token::Sub);
const ProcedureHandler kFunctionHandler(Token::Function);
const ProcedureHandler kPropertyHandler(Token::Property);

const ModuleItemRegistration kProcedureItems[] = {
    {&kSubHandler, ModuleItemRank::Sub},
    {&kFunctionHandler, ModuleItemRank::Function},
    {&kPropertyHandler, ModuleItemRank::Property},
    {nullptr, ModuleItemRank::Sub},
};

}  // namespace

const HandlerFamily kProcedureFamily = {kProcedureItems, nullptr, nullptr};

}  // namespace qv
