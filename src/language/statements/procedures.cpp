// Sub, Function and Property headers: the first pass parses the header with its
// parameters, checks the name rules, skips the body to its End line and registers the
// procedure. The Procedure's Callee operations and its header listing follow.
#include "language/statements/procedures.h"

#include <wchar.h>

#include <new>

#include "engine/code_pool.h"
#include "engine/declare.h"
#include "engine/frame.h"
#include "engine/text_buffer.h"
#include "language/compiler.h"
#include "language/compiler_procedures.h"
#include "language/statements/declarations.h"
#include "language/module_links.h"

namespace qv {

// ---- The Procedure as a callee. ----

int Procedure::ParameterCount() const { return static_cast<int>(parameters.Count()); }

// Compares without regard to case and answers the parameter's index, or -1 when none fits. The
// text need not end in a null, because length bounds the comparison. A ParamArray parameter is
// passed over, so a named argument can never address it.
int Procedure::NamedParameter(const wchar_t *text, int length) const {
    for (uint32_t i = 0; i < parameters.Count(); ++i) {
        const wchar_t *parameter = parameters.At(i)->name;
        if (Marker(static_cast<int>(i)) == ParameterMarker::ParamArray) continue;
        // The lengths are compared first so that a prefix does not match: "Co" with length 2 fails
        // against "Count", whose length is 5.
        if (static_cast<int>(wcslen(parameter)) == length && !_wcsnicmp(parameter, text, length))
            return static_cast<int>(i);
    }
    return -1;
}

TypeCode Procedure::ParameterType(int index) const {
    const VariableSymbol *parameter = parameters.At(static_cast<uint32_t>(index));
    return parameter ? parameter->type : 0;
}

const wchar_t *Procedure::ParameterName(int index) const {
    const VariableSymbol *parameter = parameters.At(static_cast<uint32_t>(index));
    return parameter ? parameter->name : L"";
}

// Answers None for an index outside the list, and for a procedure without parameters, whose
// parameterInfo stays null because StoreParameters allocates nothing for a count of 0. ByValue
// guards itself the same way.
ParameterMarker Procedure::Marker(int index) const {
    if (!parameterInfo || index < 0 || index >= ParameterCount()) return ParameterMarker::None;
    return parameterInfo[index].marker;
}

bool Procedure::ByValue(int index) const {
    if (!parameterInfo || index < 0 || index >= ParameterCount()) return false;
    return parameterInfo[index].byValue;
}

// The Callee interface makes Run const, but entering a frame needs the procedure itself, hence the
// cast. ParseHeader creates each Procedure as a non-const object, so casting the const away is
// well defined.
bool Procedure::Run(int argumentCount) const {
    auto *self = const_cast<Procedure *>(this);
    return CallFrame::Enter(self, module, argumentCount);
}

bool Procedure::IsPropertySet() const { return propertyKind == static_cast<int>(Token::Set); }

namespace {


}  // namespace


// The property of the given kind (Get: the one with a result) named like found, in
// the module that holds found: a property of a used macro pairs with its own
// counterparts, which must then be public.
Procedure *PropertyCounterpart(const Procedure &found, int kind) {
    // A procedure with no module recorded is looked up in the module being compiled. In that case
    // outside is false, and private counterparts are accepted too.
    ModuleCode *module = found.module ? found.module : CurrentCompiler().Module();
    if (!module) return nullptr;
    bool outside = module != CurrentCompiler().Module();
    for (uint32_t i = 0; i < module->procedures.Count(); ++i) {
        ProcedureSymbol *symbol = module->procedures.At(i);
        if (!SameName(symbol->name, found.name) || (outside && symbol->scope == -1)) continue;
        // Kind 0 recognises the Get by its result type, since ParseResult gives a result to no
        // other property. For a Let named Width, kind 0 therefore finds the Get named Width, while
        // the number of Token::Set finds only a Set.
        bool match = kind ? symbol->propertyKind == kind : symbol->propertyKind && symbol->resultType;
        if (match) return AsProcedure(symbol);
    }
    return nullptr;
}

// ---- Header parsing. ----

namespace {

// Size of the array ParseHeader keeps on the stack. A 65th parameter is still parsed, so that the
// rest of the header is read in step, but it is reported and not stored.
constexpr int kMaxParameters = 64;

// Holds a parameter until the whole list has been read, because the procedure's parameterInfo is
// allocated once, at its final size.
struct ParsedParameter {
    VariableSymbol *symbol;
    ParameterInfo info;
};

// Words that cannot begin a line inside a body. SkipBody takes one at the start of a line as a
// sign that the End line before it is missing; "End Sub" and "Exit Sub" do not match, as their
// first token is another one.
bool IsProcedureKeyword(Token token) {
    switch (token) {
    case Token::Declare: case Token::Function: case Token::Option: case Token::Private:
    case Token::Property: case Token::Public: case Token::Sub:
        return true;
    default:
        return false;
    }
}

// Makes the symbol with a pooled copy of its name and slot -1; StoreParameters gives it the real
// slot later. Null means that memory ran out for the symbol or for its name.
VariableSymbol *NewParameter(const wchar_t *text, int length) {
    auto *symbol = static_cast<VariableSymbol *>(Allocate(sizeof(VariableSymbol)));
    if (!symbol) return nullptr;
    new (symbol) VariableSymbol();
    symbol->name = PoolText(text, static_cast<uint32_t>(length));
    symbol->kind = VariableKind::Parameter;
    symbol->slot = -1;
    return symbol->name ? symbol : nullptr;
}

// Only the first count entries of parsed have been filled, so the search must not go further. The
// procedure's own name counts as taken as well.
bool NameTaken(const ParsedParameter *parsed, int count, const wchar_t *name,
               const wchar_t *procedureName) {
    if (SameName(name, procedureName)) return true;
    for (int i = 0; i < count; ++i)
        if (SameName(parsed[i].symbol->name, name)) return true;
    return false;
}

// The parameter's modifiers: Optional (not in properties, and then required for every
// following parameter), ByRef or ByVal, ParamArray.
ParameterInfo ParseModifiers(Compiler &compiler, bool property, bool &optionalSeen) {
    // optionalSeen is carried from one parameter to the next by ParseParameters. In "(Optional a,
    // b)" the first call sets it, and the second finds no Optional before b and reports the error.
    // In a property, Optional and ParamArray are not accepted here and stay unread.
    Lexer &lexer = compiler.Lex();
    ParameterInfo info{false, ParameterMarker::None};
    if (!property && lexer.Accept(Token::Optional)) {
        info.marker = ParameterMarker::Optional;
        optionalSeen = true;
    } else if (optionalSeen) {
        compiler.Error(ErrorCode::Expecting, TokenText(Token::Optional));
    }
    // At most one of the three is taken, and ParamArray only when the parameter is not already
    // Optional, so a parameter carries a single marker and a ParamArray is never by value.
    if (lexer.Accept(Token::ByVal)) info.byValue = true;
    else if (lexer.Accept(Token::ByRef)) info.byValue = false;
    else if (!property && info.marker == ParameterMarker::None && lexer.Accept(Token::ParamArray))
        info.marker = ParameterMarker::ParamArray;
    return info;
}

// The type of a parameter: type character, "()", As type; then the type rules.
void ParseParameterType(Compiler &compiler, VariableSymbol *symbol, ParameterInfo &info) {
    // Errors are reported without leaving the function, so the symbol gets a usable type in every
    // case and the rest of the header can still be parsed.
    Lexer &lexer = compiler.Lex();
    TypeCode typed = TypeOfTypeCharacter(lexer.TakeTypeCharacter());
    bool array = false;
    if (lexer.Accept(Token::LeftParen)) {
        lexer.Expect(Token::RightParen);
        array = true;
    } else if (info.marker == ParameterMarker::ParamArray) {
        compiler.Error(ErrorCode::Expecting, TokenText(Token::LeftParen));
    }
    if (array && info.byValue) compiler.Error(ErrorCode::PassArrayByValue);
    const UserTypeLayout *layout = nullptr;
    // A type character settles the type, and the As clause is then not read: in "a$ As String" the
    // As stays in the input, where ParseParameters misses its comma or closing parenthesis and
    // reports it.
    TypeCode type = typed ? typed : ParseAsClause(symbol->name[0], false, &layout);
    if (!type) type = type_code::Variant;
    symbol->layout = layout;
    // The rules below look at the element type, so an array parameter is judged by what it holds.
    // An Optional n As Long is reported; an Optional v As Variant is accepted.
    TypeCode element = ElementType(type);
    if (info.marker != ParameterMarker::None && element != type_code::Variant && !IsObjectType(element))
        compiler.Error(ErrorCode::OptionalParamArrayParameterMustAs);
    else if (info.byValue && IsUserType(element))
        compiler.Error(ErrorCode::PassVariantUserTypeBy);
    else if (IsFixedStringType(element))
        compiler.Error(ErrorCode::ParameterThisTypeNotSupported);
    // The header gives no bounds, so an array parameter is marked as having any number of
    // dimensions, both in its type and by the -1 in its bounds.
    symbol->type = array ? WithDimensions(element, type_code::kAnyDimensions) : element;
    if (array) symbol->bounds.dimensions = -1;
}

// ( [parameter [, parameter]...] ): answers the number parsed into parsed.
int ParseParameters(Compiler &compiler, const wchar_t *procedureName, bool property,
                    ParsedParameter *parsed) {
    // The caller has already taken the opening parenthesis. When a name is missing or memory runs
    // out, the count so far is returned, so the parameters before that point are still stored.
    Lexer &lexer = compiler.Lex();
    int count = 0;
    bool optionalSeen = false;
    if (lexer.Accept(Token::RightParen)) return 0;
    for (;;) {
        ParameterInfo info = ParseModifiers(compiler, property, optionalSeen);
        if (!IsNameToken(lexer.Current())) {
            compiler.Error(ErrorCode::ExpectingParameterName);
            return count;
        }
        std::wstring_view text(lexer.Text(), static_cast<size_t>(lexer.TextLength()));
        VariableSymbol *symbol = NewParameter(text.data(), static_cast<int>(text.size()));
        if (!symbol) {
            compiler.Error(ErrorCode::OutOfMemory);
            return count;
        }
        // A repeated name is reported but the parameter is kept, so the ones after it hold the
        // positions they have in the source. The test runs before the new entry joins parsed, or
        // the name would match itself.
        if (NameTaken(parsed, count, symbol->name, procedureName))
            compiler.Error(ErrorCode::ParameterByThatNameAlready);
        lexer.Advance();
        ParseParameterType(compiler, symbol, info);
        if (count < kMaxParameters) parsed[count++] = ParsedParameter{symbol, info};
        else compiler.Error(ErrorCode::WrongNumberParameters);
        // A ParamArray ends the list. A comma after it stays unread, and the Expect below then
        // reports it.
        if (info.marker == ParameterMarker::ParamArray || !lexer.Accept(Token::Comma)) break;
    }
    lexer.Expect(Token::RightParen);
    return count;
}

// Slot, parameterInfo index and position in parameters are the same number, which lets Marker and
// ByValue index parameterInfo directly. Each info entry is written before its symbol is appended,
// so no listed parameter lacks one. False means that memory ran out.
bool StoreParameters(Procedure *procedure, const ParsedParameter *parsed, int count) {
    if (!count) return true;
    procedure->parameterInfo = static_cast<ParameterInfo *>(Allocate(count * sizeof(ParameterInfo)));
    if (!procedure->parameterInfo) return false;
    for (int i = 0; i < count; ++i) {
        parsed[i].symbol->slot = i;
        procedure->parameterInfo[i] = parsed[i].info;
        if (!procedure->parameters.Append(parsed[i].symbol)) return false;
    }
    return true;
}

// Property Let and Set: at least one parameter, the last one the assigned value.
void CheckPropertyValue(Compiler &compiler, const Procedure &procedure) {
    // Called from ParseResult, after StoreParameters, because it reads the stored list. With "(i
    // As Long, v As Object)" the value is v: a Set accepts it, while a Let reports it.
    if (procedure.propertyKind != static_cast<int>(Token::Let) &&
        procedure.propertyKind != static_cast<int>(Token::Set))
        return;
    uint32_t count = procedure.parameters.Count();
    if (!count) return compiler.Error(ErrorCode::ExpectingParameterName);
    TypeCode value = procedure.parameters.At(count - 1)->type;
    if (procedure.IsPropertySet() && !IsObjectType(value))
        compiler.Error(ErrorCode::NotObjectReference);
    else if (!procedure.IsPropertySet() && IsObjectType(value))
        compiler.Error(ErrorCode::AsObjectNotAllowed);
}

// A Property Get and its Let or Set: the index parameters agree one by one and the
// Get's result is the type of the assigned value.
bool PropertiesMatch(const Procedure &a, const Procedure &b) {
    // Expects that exactly one of the two has a result, which CheckUnique has tested. Get Cell(r
    // As Long) As String has one index, so its Let needs two parameters: r is compared with r, and
    // the String result with the Let's parameter at index 1.
    const Procedure &get = a.resultType ? a : b;
    const Procedure &put = a.resultType ? b : a;
    uint32_t indexes = get.parameters.Count();
    if (put.parameters.Count() != indexes + 1) return false;
    for (uint32_t i = 0; i < indexes; ++i)
        if (get.parameters.At(i)->type != put.parameters.At(i)->type) return false;
    return get.resultType == put.parameters.At(indexes)->type;
}

// Uniqueness within the module: a Get may share its name with a Let or a Set.
void CheckUnique(Compiler &compiler, const Procedure &procedure) {
    ModuleCode *module = compiler.Module();
    if (!module) return;
    if (FindDeclared(module, procedure.name))
        return compiler.Error(ErrorCode::SubFunctionPropertyAlreadyDefined);
    // Only a name already taken needs the walk over the procedures sharing it; the hashed
    // lookup keeps a module of many procedures from comparing each with all before it.
    bool taken = module->procedures.Find(procedure.name) != nullptr;
    for (uint32_t i = 0; taken && i < module->procedures.Count(); ++i) {
        auto *other = AsProcedure(module->procedures.At(i));
        if (!SameName(other->name, procedure.name)) continue;
        bool pair = procedure.propertyKind && other->propertyKind &&
                    (procedure.resultType != 0) != (other->resultType != 0);
        if (!pair) return compiler.Error(ErrorCode::SubFunctionPropertyAlreadyDefined);
        if (!PropertiesMatch(procedure, *other))
            return compiler.Error(ErrorCode::PropertyGetLetSetParameters);
    }
    if (!module->procedures.Find(procedure.name) && Links() && Links()->DefinedByUsedModule(procedure.name))
        compiler.Error(ErrorCode::SubFunctionPropertyAlreadyDefined);
}

// Skips the body to the End line of the keyword. False at the end of the text.
bool SkipBody(Compiler &compiler, int keyword, int &endLine) {
    // Starts on the header line, which the first turn leaves behind. Only the first token of a
    // line is examined; the body itself is parsed later from the recorded line numbers.
    Lexer &lexer = compiler.Lex();
    for (;;) {
        lexer.SkipRestOfLine();
        lexer.NextLine();
        if (lexer.AtEnd()) return false;
        // Tested on every line because the error below lets the loop go on, and a long text could
        // otherwise run far past the error limit.
        if (compiler.LimitReached()) return false;
        // The line is reported and then treated as body text. If Sub A lacks its End and Sub B
        // follows, the scan runs on to B's "End Sub" and takes that as the end of A.
        if (IsProcedureKeyword(lexer.Current())) {
            compiler.Error(ErrorCode::UnterminatedBlockStatement);
            continue;
        }
        if (lexer.Current() != Token::End) continue;
        int line = lexer.Line();
        lexer.Advance();
        // A lone End, "End If" or "End With" does not match and belongs to the body. The line
        // number was taken before Advance, and endLine is set only on success.
        if (static_cast<int>(lexer.Current()) == keyword) {
            endLine = line;
            return true;
        }
    }
}

// Sub name [( parameters )] [' comment]
// Function name[type character] [( parameters )] [As type] [' comment]
// Property Get|Let|Set name [( parameters )] [As type] [' comment]
// then the body up to End Sub, End Function or End Property.
class ProcedureHandler final : public KeywordHandler {
public:
    // The three handlers differ only in their keyword and hold no parsing state; what a parse
    // produces goes into the Procedure and the compiler.
    explicit constexpr ProcedureHandler(Token keyword) : keyword_(keyword) {}
    int Keyword() const override { return static_cast<int>(keyword_); }
    Statement *ParseItem(int scope, bool &handled) const override;

private:
    Procedure *ParseHeader(Compiler &compiler, int scope) const;
    void ParseResult(Compiler &compiler, Procedure &procedure, TypeCode typed, wchar_t first) const;
    bool CheckMain(Compiler &compiler, Procedure &procedure) const;
    void TakeComment(Compiler &compiler, Procedure &procedure) const;
    Token keyword_;
};

Procedure *ProcedureHandler::ParseHeader(Compiler &compiler, int scope) const {
    // Answers null only when memory runs out. Other errors are reported and a Procedure is still
    // returned, because ParseItem needs its keyword to skip the body.
    Lexer &lexer = compiler.Lex();
    void *memory = Allocate(sizeof(Procedure));
    if (!memory) return nullptr;
    // The parentheses matter: they zero the fields before construction, so parameterInfo and
    // comment start null and resultType and propertyKind start at 0, unless a base constructor
    // sets them otherwise.
    auto *procedure = new (memory) Procedure();
    procedure->keyword = static_cast<int>(keyword_);
    procedure->scope = static_cast<int8_t>(scope);
    procedure->headerLine = lexer.Line();
    procedure->module = compiler.Module();
    lexer.Advance();
    if (keyword_ == Token::Property) {
        Token kind = lexer.Current();
        if (kind == Token::Get || kind == Token::Let || kind == Token::Set) {
            procedure->propertyKind = static_cast<int>(kind);
            lexer.Advance();
        } else {
            compiler.Error(ErrorCode::ExpectingGetLetSet);
        }
    }
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(ErrorCode::ExpectingSubFunctionPropertyName);
        procedure->name = PoolText(L"", 0);
        return procedure;
    }
    procedure->name = PoolText(lexer.Text(), static_cast<uint32_t>(lexer.TextLength()));
    if (!procedure->name) return nullptr;
    lexer.Advance();
    VARTYPE character = lexer.TakeTypeCharacter();
    // A type character stands between the name and the parameters, as in Name$(x), but it decides
    // the result, so it is kept here until ParseResult runs after the list.
    TypeCode typed = TypeOfTypeCharacter(character);
    ParsedParameter parsed[kMaxParameters];
    int count = 0;
    if (lexer.Accept(Token::LeftParen)) {
        count = ParseParameters(compiler, procedure->name, procedure->propertyKind != 0, parsed);
        procedure->parameterText = PoolText(L"", 0);
    }
    // Must come before ParseResult, whose check of a Let or Set reads the last stored parameter.
    if (!StoreParameters(procedure, parsed, count)) compiler.Error(ErrorCode::OutOfMemory);
    ParseResult(compiler, *procedure, typed, procedure->name[0]);
    return procedure;
}

void ProcedureHandler::ParseResult(Compiler &compiler, Procedure &procedure, TypeCode typed,
                                   wchar_t first) const {
    // Only a Function or a Property Get leaves here with a result type. Everything else keeps 0,
    // which ReturnsValue reads as having no value.
    bool returnsValue = keyword_ == Token::Function ||
                        procedure.propertyKind == static_cast<int>(Token::Get);
    if (!returnsValue) {
        if (compiler.Lex().Current() == Token::As) compiler.Error(ErrorCode::ValueTypeNotExpectedFor);
        CheckPropertyValue(compiler, procedure);
        return;
    }
    const UserTypeLayout *layout = nullptr;
    // With a type character the As clause is not read, so in "Function F$() As Long" the As is
    // left for TakeComment, which reports unexpected text.
    procedure.resultType = typed ? typed : ParseAsClause(first, false, &layout);
    // The default keeps resultType nonzero for each Function and Get. PropertyCounterpart,
    // PropertiesMatch and CheckUnique tell a Get from a Let or Set by exactly that.
    if (!procedure.resultType) procedure.resultType = type_code::Variant;
}

// Answers whether the procedure is the module's entry point.
bool ProcedureHandler::CheckMain(Compiler &compiler, Procedure &procedure) const {
    // Any procedure named Main must be a Sub without parameters; a Function Main, or a Sub
    // Main(x), is reported and does not become the entry point.
    if (!SameName(procedure.name, L"Main")) return false;
    if (keyword_ != Token::Sub || procedure.parameters.Count()) {
        compiler.Error(ErrorCode::MainMustSubWithNo);
        return false;
    }
    return true;
}

void ProcedureHandler::TakeComment(Compiler &compiler, Procedure &procedure) const {
    Lexer &lexer = compiler.Lex();
    // The comment is copied into the pool and kept with the procedure. Anything else left on the
    // line is reported once, and the line is then skipped.
    if (lexer.Current() == Token::Apostrophe) {
        std::wstring_view text = lexer.RestOfLine();
        procedure.comment = PoolText(text.data(), static_cast<uint32_t>(text.size()));
    } else if (lexer.Current() != Token::EndOfLine) {
        compiler.Error(ErrorCode::UnexpectedText);
    }
    lexer.SkipRestOfLine();
}

Statement *ProcedureHandler::ParseItem(int scope, bool &handled) const {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    handled = lexer.Current() == keyword_;
    if (!handled) return nullptr;
    Procedure *procedure = ParseHeader(compiler, scope);
    if (!procedure) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    bool named = procedure->name[0] != 0;
    bool main = false;
    if (named) {
        CheckUnique(compiler, *procedure);
        main = CheckMain(compiler, *procedure);
        if (Links()) Links()->BindHandler(compiler, *procedure);
    }
    TakeComment(compiler, *procedure);
    // A continued header counts its lines: the body starts after the last one.
    procedure->firstBodyLine = lexer.Line() + 1;
    int endLine = 0;
    bool complete = SkipBody(compiler, procedure->keyword, endLine);
    procedure->lineCount = complete ? endLine - procedure->firstBodyLine : -1;
    if (!complete && !compiler.LimitReached()) compiler.Error(ErrorCode::UnexpectedEndFile);
    lexer.SkipRestOfLine();
    if (!named) return nullptr;
    if (!compiler.AddProcedure(procedure)) compiler.Error(ErrorCode::OutOfMemory);
    // Main keeps its place in the scope lists as written; scope -2 marks the entry.
    if (main) {
        procedure->scope = -2;
        if (compiler.Module()) compiler.Module()->main = procedure;
    }
    Statement *start = ProcedureStart::Create(procedure);
    procedure->header = start;
    return start;
}

const ProcedureHandler kSubHandler(Token::Sub);
const ProcedureHandler kFunctionHandler(Token::Function);
const ProcedureHandler kPropertyHandler(Token::Property);

// The entry with the null handler closes the table, so a new handler has to go above it.
const ModuleItemRegistration kProcedureItems[] = {
    {&kSubHandler, ModuleItemRank::Sub},
    {&kFunctionHandler, ModuleItemRank::Function},
    {&kPropertyHandler, ModuleItemRank::Property},
    {nullptr, ModuleItemRank::Sub},
};

}  // namespace

const HandlerFamily kProcedureFamily = {kProcedureItems, nullptr, nullptr};

}  // namespace qv
