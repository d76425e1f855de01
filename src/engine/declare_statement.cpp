// The Declare statement: parses a declared DLL procedure at module level.
#include <wchar.h>

#include <new>
#include <string>
#include <vector>

#include "engine/code_pool.h"
#include "core/call_out.h"
#include "engine/declare.h"
#include "language/compiler.h"
#include "language/statements/declarations.h"

namespace qv {

namespace {

// Arrays are refused throughout. User types are refused here too, and Parse admits them separately
// when they are named in an As clause.
bool AllowedResult(TypeCode type) {
    switch (ElementType(type)) {
    case type_code::Byte: case type_code::Boolean: case type_code::Integer: case type_code::Long:
    case type_code::Single: case type_code::Double: case type_code::Currency: case type_code::Date:
    case type_code::String: case type_code::Variant:
        return !IsArrayType(type);
    default:
        return IsObjectType(type) && !IsArrayType(type);
    }
}

bool ReadString(Compiler &compiler, ErrorCode missing, std::wstring &out) {
    Lexer &lexer = compiler.Lex();
    VARIANT value;
    VariantInit(&value);
    if (lexer.Current() != Token::LiteralString || !lexer.LiteralValue(&value) || value.vt != VT_BSTR) {
        ClearOut(&value);
        compiler.Error(missing);
        return false;
    }
    out.assign(value.bstrVal, SysStringLen(value.bstrVal));
    ClearOut(&value);   // LiteralValue consumed the literal
    return true;
}

// One parameter: [Optional] [ByRef|ByVal] | ParamArray, name[type character] [()]
// [As type | As Any], with the Declare rules for types.
bool ParseParameter(Compiler &compiler, bool &optionalSeen, std::vector<DllParameter> &parameters) {
    Lexer &lexer = compiler.Lex();
    DllParameter p{nullptr, type_code::Variant, false, false, ParameterMarker::None};
    if (lexer.Accept(Token::Optional)) {
        p.marker = ParameterMarker::Optional;
        // The flag belongs to the caller and lives for the whole list. Once one parameter is
        // Optional, each later one must be as well, which also rules out a ParamArray after it.
        optionalSeen = true;
    } else if (optionalSeen) {
        compiler.Error(ErrorCode::Expecting, TokenText(Token::Optional));
        return false;
    }
    // Accept consumes the word it finds, so the chain takes at most one of the three. ParamArray
    // is tried only when neither ByVal nor ByRef was there and the parameter is not Optional.
    if (lexer.Accept(Token::ByVal)) p.byValue = true;
    else if (!lexer.Accept(Token::ByRef) && p.marker == ParameterMarker::None && lexer.Accept(Token::ParamArray))
        p.marker = ParameterMarker::ParamArray;
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(ErrorCode::ExpectingParameterName);
        return false;
    }
    // The name is taken before Advance, while the lexer still stands on its token.
    p.name = PoolText(lexer.Text(), static_cast<uint32_t>(lexer.TextLength()));
    // A duplicate name is reported without giving up, as are the type errors below, so the rest of
    // the line is still parsed.
    for (const DllParameter &other : parameters)
        if (SameName(other.name, p.name)) compiler.Error(ErrorCode::ParameterByThatNameAlready);
    lexer.Advance();
    TypeCode typed = TypeOfTypeCharacter(lexer.TakeTypeCharacter());
    if (p.marker == ParameterMarker::ParamArray) {
        if (!lexer.Expect(Token::LeftParen) || !lexer.Expect(Token::RightParen)) return false;
    }
    // Has to be noted before ParseAsClause consumes the word As. Type 0 after an As clause is then
    // read as Any; the parameter keeps type Variant, and the flag tells the two apart.
    bool asAny = !typed && lexer.Current() == Token::As;
    TypeCode type = typed ? typed : ParseAsClause(p.name[0], !p.byValue, nullptr);
    p.any = asAny && type == 0;
    p.type = p.any ? type_code::Variant : type;
    TypeCode element = ElementType(p.type);
    if (p.marker != ParameterMarker::None && element != type_code::Variant)
        compiler.Error(ErrorCode::OptionalParamArrayParameterMustAs);
    else if (p.byValue && IsUserType(element))
        compiler.Error(ErrorCode::PassVariantUserTypeBy);
    else if (IsFixedStringType(element))
        compiler.Error(ErrorCode::PassAsFixedLengthString);
    // Done last, because the checks above compare the element type. The call sees a
    // one-dimensional array of Variants.
    if (p.marker == ParameterMarker::ParamArray) p.type = WithDimensions(type_code::Variant, 1);
    parameters.push_back(p);
    return true;
}

// Declare Sub|Function name[type character] Lib "library" [Alias "entry"]
// [( parameters )] [As type]
class DeclareHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Declare); }
    Statement *ParseItem(int scope, bool &handled) const override;

private:
    static Statement *Parse(Compiler &compiler, int scope);
};

// A line that does not start with Declare is left unread with handled set to false, so other
// handlers can try it. A null result with handled set to true means the line was a Declare but
// gave no item; the rest of it is then skipped so parsing resumes on the next line.
Statement *DeclareHandler::ParseItem(int scope, bool &handled) const {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    handled = lexer.Current() == Token::Declare;
    if (!handled) return nullptr;
    lexer.CheckBlocked();
    if (lexer.LineHasError()) {
        lexer.SkipRestOfLine();
        return nullptr;
    }
    lexer.Advance();
    Statement *item = Parse(compiler, scope);
    if (!item) lexer.SkipRestOfLine();
    return item;
}

Statement *DeclareHandler::Parse(Compiler &compiler, int scope) {
    Lexer &lexer = compiler.Lex();
    bool isFunction = lexer.Accept(Token::Function);
    if (!isFunction && !lexer.Accept(Token::Sub)) {
        compiler.Error(ErrorCode::ExpectingEitherSubFunction);
        return nullptr;
    }
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(ErrorCode::ExpectingSubFunctionPropertyName);
        return nullptr;
    }
    // Kept as a copy because the lexer moves on, while the first letter is still needed for the As
    // clause and the whole name for Create.
    std::wstring name(lexer.Text(), static_cast<size_t>(lexer.TextLength()));
    // Unlike a Sub or Function, a declared procedure does not replace a builtin.
    const KeywordRegistry *registry = Registry();
    int token = static_cast<int>(lexer.Current());
    bool builtin = registry && (registry->BuiltinForValue(token) || registry->BuiltinForStatement(token));
    if (builtin || compiler.FindProcedure(name.c_str()) || FindDeclared(compiler.Module(), name.c_str())) {
        compiler.Error(ErrorCode::SubFunctionPropertyAlreadyDefined);
        return nullptr;
    }
    lexer.Advance();
    VARTYPE character = VT_EMPTY;
    // Only a Function has a result to type. For a Sub the character stays VT_EMPTY and is not
    // consumed.
    if (isFunction) character = lexer.TakeTypeCharacter();
    TypeCode typed = TypeOfTypeCharacter(character);
    if (typed && !AllowedResult(typed)) compiler.Error(ErrorCode::FunctionResultThisTypeNot);
    std::wstring library, alias;
    if (!lexer.Expect(Token::Lib) || !ReadString(compiler, ErrorCode::ExpectingQuotedDLLLibraryName, library))
        return nullptr;
    bool hasAlias = lexer.Accept(Token::Alias);
    if (hasAlias && !ReadString(compiler, ErrorCode::ExpectingQuotedAliasName, alias)) return nullptr;
    std::vector<DllParameter> parameters;
    // The list is optional, and the condition itself consumes an empty pair of parentheses. The
    // loop runs only when something follows the opening one.
    if (lexer.Accept(Token::LeftParen) && !lexer.Accept(Token::RightParen)) {
        bool optionalSeen = false;
        do {
            if (!ParseParameter(compiler, optionalSeen, parameters)) return nullptr;
            // A ParamArray must come last. Leaving the loop here means that a comma after it fails
            // the test for the closing parenthesis.
            if (parameters.back().marker == ParameterMarker::ParamArray) break;
        } while (lexer.Accept(Token::Comma));
        if (!lexer.Expect(Token::RightParen)) return nullptr;
    }
    TypeCode result = 0;
    if (isFunction) {
        const UserTypeLayout *layout = nullptr;
        // With a type character the As clause is not parsed at all. In a line whose name ends in %
        // and which closes with As Long, the word As is still the current token afterwards and is
        // reported as unexpected text.
        result = typed ? typed : ParseAsClause(name[0], false, &layout);
        if (IsFixedStringType(result)) compiler.Error(ErrorCode::PassAsFixedLengthString);
        else if (!typed && !AllowedResult(result) && !IsUserType(result))
            compiler.Error(ErrorCode::FunctionResultThisTypeNot);
    }
    // An apostrophe starts a comment, so it may end the statement just as the end of the line
    // does.
    if (lexer.Current() != Token::EndOfLine && lexer.Current() != Token::Apostrophe)
        compiler.Error(ErrorCode::UnexpectedText);
    DllParameter *copy = nullptr;
    if (!parameters.empty()) {
        // The vector dies with this function, so the parameters move into memory that the
        // procedure can keep. Without parameters the pointer stays null and the count is 0.
        copy = static_cast<DllParameter *>(Allocate(parameters.size() * sizeof(DllParameter)));
        if (!copy) {
            compiler.Error(ErrorCode::OutOfMemory);
            return nullptr;
        }
        for (size_t i = 0; i < parameters.size(); ++i) copy[i] = parameters[i];
    }
    // The decision rests on hasAlias and not on the text, so null reaches Create only when no
    // Alias clause was written.
    DeclaredProcedure *procedure = DeclaredProcedure::Create(
        scope, name.c_str(), character, isFunction, library.c_str(), hasAlias ? alias.c_str() : nullptr,
        result, copy, static_cast<int>(parameters.size()));
    if (!procedure) compiler.Error(ErrorCode::OutOfMemory);
    return procedure;
}

const DeclareHandler kDeclareHandler;

// The entry with the null handler closes the table.
const ModuleItemRegistration kDeclareItems[] = {
    {&kDeclareHandler, ModuleItemRank::Declare},
    {nullptr, ModuleItemRank::Declare},
};

}  // namespace

const HandlerFamily kDeclareFamily = {kDeclareItems, nullptr, nullptr};

}  // namespace qv
