// Declarations: Dim, Public, Private, Static, Const, Def... letter defaults and Option
// Explicit; the As clause, bounds and constant expressions they share.
#include "language/statements/declarations.h"

#include <wchar.h>
#include <wctype.h>

#include <new>

#include "core/call_out.h"
#include "core/engine_hooks.h"
#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "language/compiler.h"
#include "language/keyword_registry.h"
#include "values/operators.h"
#include "values/variant_conversion.h"

namespace qv {

// Constant expressions without the constant evaluator: literals, named constants,
// parentheses, the unary and binary operators of the registry with their precedence.
namespace {

// Declared ahead because operands and binary operators call each other: a right side needs an
// operand, and a parenthesis needs the operators.
bool ConstantOperand(Compiler &compiler, VARIANT *value);

// Works by precedence climbing: left already holds an operand, and each operator of at least the
// minimum precedence is folded into it. On false, left still holds a valid VARIANT that the caller
// clears.
bool ConstantBinary(Compiler &compiler, VARIANT *left, int minimum) {
    const KeywordRegistry *registry = Registry();
    Lexer &lexer = compiler.Lex();
    for (;;) {
        const OperatorRow *row =
            registry ? registry->BinaryOperator(static_cast<int>(lexer.Current())) : nullptr;
        // An operator that binds more weakly is not consumed; the outer call, which has a lower
        // minimum, finds it as the current token. Anything that is no operator ends the expression
        // the same way.
        if (!row || row->precedence < minimum) return true;
        lexer.Advance();
        VARIANT right;
        InitVariant(&right);
        // The plus one makes equal operators group from the left: in 8 - 4 - 2 the right side of
        // the first minus stops at the second, so the result is 4 - 2, not 8 - 2.
        if (!ConstantOperand(compiler, &right) || !ConstantBinary(compiler, &right, row->precedence + 1)) {
            ClearOut(&right);
            return false;
        }
        VARIANT result;
        InitVariant(&result);
        // The result goes to a VARIANT of its own because both operands are still needed as input.
        // They are cleared afterwards, and left then takes over the result's contents, so result
        // itself must not be cleared.
        VariantBinary(row->kind, *left, right, &result);
        ClearOut(&right);
        ClearOut(left);
        *left = result;
        // Tested only after left has its new contents, so the caller can clear it in the failing
        // case too.
        if (ConditionPending()) return false;
    }
}

bool ConstantOperand(Compiler &compiler, VARIANT *value) {
    Lexer &lexer = compiler.Lex();
    const KeywordRegistry *registry = Registry();
    if (lexer.Accept(Token::LeftParen)) {
        // The minimum of 0 starts afresh inside the parentheses, whatever precedence the
        // surrounding operator asked for.
        if (!ConstantOperand(compiler, value) || !ConstantBinary(compiler, value, 0)) return false;
        return lexer.Expect(Token::RightParen);
    }
    if (const OperatorRow *row =
            registry ? registry->UnaryOperator(static_cast<int>(lexer.Current())) : nullptr) {
        lexer.Advance();
        if (!ConstantOperand(compiler, value)) return false;
        VariantUnary(row->kind, *value, value);
        return !ConditionPending();
    }
    // Recognising a literal is not enough, as the lexer may have put an error on the line while
    // reading it.
    if (lexer.LiteralValue(value)) return !lexer.LineHasError();
    if (IsNameToken(lexer.Current())) {
        if (ConstantSymbol *constant = compiler.FindValueName(lexer.Text()).constant) {
            lexer.Advance();
            // A type character written after the constant's name is consumed and ignored; the
            // constant keeps the type it was declared with.
            lexer.TakeTypeCharacter();
            // VariantCopy clears its destination first, so value must have been initialised. The
            // copy has its own string, which the caller can clear without touching the constant.
            return SUCCEEDED(VariantCopy(value, &constant->value));
        }
        compiler.Error(ErrorCode::ExpectingConstantFunctionName);
        return false;
    }
    compiler.Error(ErrorCode::ExpectingExpression);
    return false;
}

}  // namespace

bool EvaluateWithDirectEvaluator(VARIANT *value);

// A context compiles with the direct evaluator, so constants compute exactly as run
// time does; a compiler on its own (no ValueStack) uses the small evaluator above.
bool EvaluateConstantExpression(VARIANT *value) {
    Compiler &compiler = CurrentCompiler();
    // Initialising comes before anything can fail, so callers may clear the value whatever the
    // answer is. ConstantLong and ParseConstantItem rely on this.
    InitVariant(value);
    if (current::valueStack) return EvaluateWithDirectEvaluator(value) && !compiler.Lex().LineHasError();
    // Remembered so that only a condition raised by this expression is turned into a compile
    // error; one that was pending earlier is left as it was.
    bool pendingBefore = ConditionPending();
    bool ok = ConstantOperand(compiler, value) && ConstantBinary(compiler, value, 0);
    // An operator's run-time error during a compile is reported as the line's error.
    if (!pendingBefore && ConditionPending()) {
        // The condition is cleared so that it does not remain as a run-time error. Whatever the
        // operator raised, the line reports Overflow.
        ClearCondition(kRunTimeErrorPending);
        compiler.Error(ErrorCode::Overflow);
        ok = false;
    }
    return ok && !compiler.Lex().LineHasError();
}

namespace {

// Bounds and string lengths come through here. On false an error has stopped the value and out is
// 0, so callers must test the answer and not the number.
bool ConstantLong(long *out) {
    VARIANT value;
    bool ok = EvaluateConstantExpression(&value);
    VARIANT converted;
    InitVariant(&converted);
    if (ok) {
        // The conversion accepts whatever OLE can turn into a Long and rounds halves to even, so a
        // bound of 2.5 becomes 2 and 3.5 becomes 4. The fixed locale keeps this independent of the
        // user's settings.
        HRESULT hr = VariantChangeTypeEx(&converted, &value, kLanguageLocale, 0, VT_I4);
        if (FAILED(hr)) {
            CurrentCompiler().Error(hr == DISP_E_OVERFLOW ? ErrorCode::Overflow
                                                          : ErrorCode::TypeMismatch);
            ok = false;
        }
    }
    *out = ok ? converted.lVal : 0;
    ClearOut(&value);
    return ok;
}

}  // namespace

// The dimensions field answers three cases: 0 without parentheses, -1 for empty ones, else the
// count read. An error also returns what was gathered so far, so callers have to look at the
// line's error, as ParseVariableItem does.
ArrayBounds ParseBounds() {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    ArrayBounds bounds;
    if (!lexer.Accept(Token::LeftParen)) return bounds;
    if (lexer.Accept(Token::RightParen)) {
        bounds.dimensions = -1;
        return bounds;
    }
    for (;;) {
        // Tested before a further dimension is read, so the arrays in bounds are not written past
        // their end.
        if (bounds.dimensions == ArrayBounds::kMaxDimensions) {
            compiler.Error(ErrorCode::TooManyDimensionsMoreThan);
            return bounds;
        }
        long lower = 0, upper = 0;
        if (!ConstantLong(&upper)) return bounds;
        if (lexer.Accept(Token::To)) {
            // The first number is taken as the upper bound until To shows that it was the lower:
            // (5) gives 0 to 5, and (1 To 3) moves the 1 into lower and reads 3.
            lower = upper;
            if (!ConstantLong(&upper)) return bounds;
        }
        // Equal bounds pass and give one element. A single negative number fails, since (-1) means
        // 0 To -1.
        if (lower > upper) {
            compiler.Error(ErrorCode::LowerBoundLargerThanUpper);
            return bounds;
        }
        bounds.lower[bounds.dimensions] = lower;
        bounds.upper[bounds.dimensions] = upper;
        ++bounds.dimensions;
        if (!lexer.Accept(Token::Comma)) break;
    }
    lexer.Expect(Token::RightParen);
    return bounds;
}

namespace {

// String * n: the storage size 2n must be 1 to 1000 or k * 1024 for k 1 to 23.
TypeCode ParseFixedLength(Compiler &compiler) {
    long characters = 0;
    if (!ConstantLong(&characters)) return FixedStringCode(1);
    long bytes = characters * 2;
    // 500 characters make 1000 bytes and pass, 501 make 1002 and fail, 512 make 1024 and pass
    // again. The largest length is 11776 characters, which is 23 * 1024 bytes.
    bool valid = characters > 0 && characters <= 23 * 512 &&
                 (bytes <= 1000 || bytes % 1024 == 0);
    if (!valid) {
        compiler.Error(ErrorCode::FixedSizeStringSizesAllowed);
        return static_cast<TypeCode>(type_code::kFixedStringCategory | 1);
    }
    return FixedStringCode(characters);
}


}  // namespace

// Answers 0 when no hook is installed, the same as for a name that is no object class.
TypeCode ObjectClassNamed(const wchar_t *name) { return Hooks().objectClass ? Hooks().objectClass(name) : 0; }

// As decides when it is written. Without it, a firstLetter of 0 asks for no default and gets 0
// back, while a letter gets its Def type, or Variant when none was set.
TypeCode ParseAsClause(wchar_t firstLetter, bool allowAny, const UserTypeLayout **layout) {
    Compiler &compiler = CurrentCompiler();
    if (layout) *layout = nullptr;
    if (compiler.Lex().Accept(Token::As)) return ParseTypeName(allowAny, layout);
    if (!firstLetter) return 0;
    TypeCode byLetter = compiler.DefaultTypeOf(firstLetter);
    return byLetter ? byLetter : type_code::Variant;
}

// Tries the basic types, UserDialog, user types and object classes in this order, so a user type
// hides an object class of the same name. Errors still answer a type, mostly Variant, so callers
// check the line's error.
TypeCode ParseTypeName(bool allowAny, const UserTypeLayout **layout) {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    if (layout) *layout = nullptr;
    Token token = lexer.Current();
    if (token == Token::Any && allowAny) {
        lexer.Advance();
        // Any answers 0, which is no error here; only callers that pass allowAny have to expect
        // it.
        return 0;
    }
    if (TypeCode basic = BasicTypeOf(token)) {
        lexer.Advance();
        if (token == Token::String && lexer.Accept(Token::Star)) return ParseFixedLength(compiler);
        return basic;
    }
    if (token == Token::UserDialog) {
        lexer.Advance();
        if (!compiler.UserDialogType()) compiler.Error(ErrorCode::UserDialogMustDefinedInCurrent);
        if (layout) *layout = RegisteredLayout(compiler.UserDialogType());
        return compiler.UserDialogType() ? compiler.UserDialogType() : type_code::Variant;
    }
    if (IsNameToken(token)) {
        if (UserTypeDefinition *type = compiler.FindUsableType(lexer.Text())) {
            lexer.Advance();
            // The layout pointer refers into the type's definition, so the definition has to
            // outlive whatever keeps the pointer.
            if (layout) *layout = &type->layout;
            return type->layout.code;
        }
        if (TypeCode type = Hooks().objectClass ? Hooks().objectClass(lexer.Text()) : 0) {
            lexer.Advance();
            return type;
        }
    }
    compiler.Error(ErrorCode::ExpectingValidDataTypeInteger);
    return type_code::Variant;
}

// Listings of types and variables.




// The statements.

namespace {

// A declaration line: the keyword and its items. Declarations do nothing when the line
// is reached; their storage is set up with the module or the frame.
template <typename Item>
class DeclarationStatement : public Statement {
public:
    static DeclarationStatement *Create(int keyword, int scope) {
        return new DeclarationStatement(keyword, scope);
    }
    // Answering true at once finishes the statement; nothing is evaluated and no state is kept.
    bool Step(Progress &) override { return true; }
    bool IsInert() const override { return true; }
    int Keyword() const override { return keyword; }
    bool Add(Item *item) { return items.Append(item); }
    uint32_t Count() const { return items.Count(); }
    void List(TextBuffer &out) const override;

private:
    DeclarationStatement(int keyword, int scope) : keyword(keyword), scope(scope) {}
    int keyword;
    // Negative for Private, positive for Public and 0 when neither was written.
    int scope;
    PoolList<Item> items;
};

struct ConstantItem {
    ConstantSymbol *constant;
    bool declaredType;                 // As type or a type character written
    const wchar_t *expression;         // the value's text as written
    const wchar_t *Name() const { return constant->name; }
};

// The two item types list differently. For variables the keyword is already Dim, Static, Public or
// Private, so the scope is not written; constants keep Const as keyword and put the scope before
// it.
template <>
void DeclarationStatement<VariableSymbol>::List(TextBuffer &out) const {
    out.Append(TokenText(keyword));
    out.Append(L' ');
    for (uint32_t i = 0; i < items.Count(); ++i) {
        if (i) out.Append(L", ");
        ListVariable(out, *items.At(i));
    }
}

template <>
void DeclarationStatement<ConstantItem>::List(TextBuffer &out) const {
    if (scope) {
        out.Append(TokenText(scope < 0 ? Token::Private : Token::Public));
        out.Append(L' ');
    }
    out.Append(TokenText(Token::Const));
    out.Append(L' ');
    for (uint32_t i = 0; i < items.Count(); ++i) {
        const ConstantItem &item = *items.At(i);
        if (i) out.Append(L", ");
        out.Append(item.constant->name);
        // A type character is listed as an As clause, so Const N% = 5 comes back as Const N As
        // Integer = 5.
        if (item.declaredType) {
            out.Append(L" As ");
            ListTypeName(out, item.constant->type, nullptr);
        }
        out.Append(L" = ");
        out.Append(item.expression);
    }
}

using VariableStatement = DeclarationStatement<VariableSymbol>;
using ConstStatement = DeclarationStatement<ConstantItem>;

// Looks at the element type, so it answers the same with or without dimensions in the code. Plain
// Object may form arrays; a particular object class, a fixed-length string or a user type may not.
bool ArrayNotAllowed(TypeCode type) {
    TypeCode element = ElementType(type);
    return IsFixedStringType(element) || IsUserType(element) ||
           (IsObjectType(element) && element != type_code::Object);
}

// The name an item declares, not yet taken at this level, and the type of its type
// character (0 without one). False after reporting.
bool TakeNewName(Compiler &compiler, ErrorCode missing, wchar_t (&name)[Lexer::kTokenCapacity],
                 TypeCode *typed) {
    Lexer &lexer = compiler.Lex();
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(missing);
        return false;
    }
    // The copy is made before Advance, because the lexer's text belongs to the current token. The
    // buffer has the token capacity, so any token fits.
    wcscpy(name, lexer.Text());
    if (compiler.NameTakenAtThisLevel(name)) {
        compiler.Error(ErrorCode::VarConstAlreadyExists);
        return false;
    }
    lexer.Advance();
    *typed = TypeOfTypeCharacter(lexer.TakeTypeCharacter());
    return true;
}

// One variable item: name[type character][(bounds)][As type].
bool ParseVariableItem(Compiler &compiler, VariableKind kind, int scope,
                       VariableStatement &statement) {
    Lexer &lexer = compiler.Lex();
    wchar_t name[Lexer::kTokenCapacity];
    TypeCode type = 0;
    if (!TakeNewName(compiler, ErrorCode::ExpectingVarName, name, &type)) return false;
    ArrayBounds bounds = ParseBounds();
    const UserTypeLayout *layout = nullptr;
    // A type character settles the type, and an As clause after it is not read: in x% As Long the
    // As stays as the current token.
    if (!type) type = ParseAsClause(name[0], false, &layout);
    // ParseBounds and ParseAsClause give usable values even after an error, so the line has to be
    // checked here before a symbol is declared from them.
    if (lexer.LineHasError()) return false;
    if (compiler.UserDialogType() && type == compiler.UserDialogType()) {
        // The count is -1 for empty parentheses, so testing for nonzero refuses x() as well as
        // x(3).
        if (bounds.dimensions) {
            compiler.Error(ErrorCode::UserDialogVarMustNotArray);
            return false;
        }
        // The dialog kind replaces the one asked for, whether the line began with Dim, Static,
        // Public or Private.
        kind = VariableKind::Dialog;
    }
    if (bounds.dimensions && ArrayNotAllowed(type)) {
        compiler.Error(ErrorCode::ArrayStringNUserDefined);
        return false;
    }
    // Empty parentheses, held as -1, become the marker for any number of dimensions; other counts
    // go into the type code unchanged.
    int dimensions = bounds.dimensions < 0 ? type_code::kAnyDimensions : bounds.dimensions;
    VariableSymbol *symbol = compiler.DeclareVariable(name, WithDimensions(type, dimensions), kind,
                                                      scope, bounds, layout);
    if (!symbol || !statement.Add(symbol)) {
        compiler.Error(ErrorCode::OutOfMemory);
        return false;
    }
    return true;
}

// Called with the lexer on the first name. After a bad item the statement still comes back with
// the items before it, so a non-null answer does not mean the line was free of errors.
Statement *ParseVariables(int keyword, VariableKind kind, int scope) {
    Compiler &compiler = CurrentCompiler();
    VariableStatement *statement = VariableStatement::Create(keyword, scope);
    if (!statement) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    while (ParseVariableItem(compiler, kind, scope, *statement) &&
           compiler.Lex().Accept(Token::Comma)) {
    }
    return statement;
}

// The text of a part of the line: from where it began (before, the rest of the line
// then) up to the current token, without trailing blanks. Null when out of memory.
const wchar_t *TextSince(Lexer &lexer, std::wstring_view before) {
    std::wstring_view after = lexer.Current() == Token::EndOfLine ? std::wstring_view()
                                                                   : lexer.RestOfLine();
    // The rest of the line now is a tail of what it was before, so the difference in length is the
    // part consumed. With 2 + 3, B = 4 before and , B = 4 after, 12 - 7 leaves the 5 characters of
    // 2 + 3.
    size_t length = before.size() - after.size();
    while (length && (before[length - 1] == L' ' || before[length - 1] == L'\t')) --length;
    return PoolText(before.data(), static_cast<uint32_t>(length));
}

// As type of a constant: a scalar type or Variant. String * n = ... would read the
// length as a comparison, so a fixed-length string is refused before its length.
bool ParseConstantType(Compiler &compiler, TypeCode *type) {
    Lexer &lexer = compiler.Lex();
    lexer.Advance();
    // Only looks ahead: ParseTypeName would consume the star and take all that follows, such as 5
    // = "abc", as the length.
    if (lexer.Current() == Token::String && lexer.MatchAhead(L"*")) {
        compiler.Error(ErrorCode::ExpectingValidConstTypeInteger);
        return false;
    }
    *type = ParseTypeName(false, nullptr);
    if (lexer.LineHasError()) return false;
    if (IsFixedStringType(*type) || IsUserType(*type) || IsObjectType(*type)) {
        compiler.Error(ErrorCode::ExpectingValidConstTypeInteger);
        return false;
    }
    return true;
}

// A declared scalar type converts the value; Variant and no type keep it. Answers the
// constant's type, 0 after an error.
TypeCode ConvertConstant(Compiler &compiler, TypeCode type, VARIANT *value) {
    if (type && type != type_code::Variant) {
        VARIANT converted;
        InitVariant(&converted);
        bool converts = ChangeType(value, VarTypeFromTypeCode(type), &converted);
        // The old value is cleared even when the conversion failed, and the initialised converted
        // takes its place, so the caller clears the right contents either way.
        ClearOut(value);
        *value = converted;
        if (!converts || compiler.Lex().LineHasError()) {
            compiler.Error(ErrorCode::TypeMismatch);
            return 0;
        }
        return type;
    }
    if (type == type_code::Variant) return type;
    // Without a declared type the constant takes the type of its value, so a VT_I2 value makes an
    // Integer. Null, Error and types with no code of their own become Variant.
    TypeCode valueType = TypeCodeFromVarType(V_VT(value));
    bool plain = valueType && valueType != type_code::Null && valueType != type_code::Error;
    return plain ? valueType : type_code::Variant;
}

bool AddConstant(Compiler &compiler, const wchar_t *name, TypeCode type, bool declared,
                 int scope, const VARIANT &value, const wchar_t *expression,
                 ConstStatement &statement) {
    ConstantSymbol *constant = compiler.DeclareConstant(name, type, scope, value);
    auto *item = static_cast<ConstantItem *>(Allocate(sizeof(ConstantItem)));
    // A null expression means that TextSince ran out of memory; it is tested here together with
    // the other two allocations.
    if (!constant || !item || !expression) {
        compiler.Error(ErrorCode::OutOfMemory);
        return false;
    }
    *item = ConstantItem{constant, declared, expression};
    if (statement.Add(item)) return true;
    compiler.Error(ErrorCode::OutOfMemory);
    return false;
}

// One constant item: name[type character | As type] = constant expression.
bool ParseConstantItem(Compiler &compiler, int scope, ConstStatement &statement) {
    Lexer &lexer = compiler.Lex();
    wchar_t name[Lexer::kTokenCapacity];
    TypeCode type = 0;
    if (!TakeNewName(compiler, ErrorCode::ExpectingConstantName, name, &type)) return false;
    // Noted before the type is worked out from the value, since List writes an As clause only for
    // a type that the source gave.
    bool declared = type != 0;
    if (!type && lexer.Current() == Token::As) {
        declared = true;
        if (!ParseConstantType(compiler, &type)) return false;
    }
    if (!lexer.Expect(Token::Equal)) return false;
    // Taken after the equal sign has been passed, so the kept text begins with the expression
    // itself.
    std::wstring_view before = lexer.RestOfLine();
    VARIANT value;
    bool ok = EvaluateConstantExpression(&value);
    // Has to follow the evaluation directly, while the current token is the first one after the
    // expression.
    const wchar_t *expression = ok ? TextSince(lexer, before) : nullptr;
    if (ok) type = ConvertConstant(compiler, type, &value);
    // A type of 0 is the sign of a failed conversion, already reported, and keeps the constant
    // from being declared.
    ok = ok && type &&
         AddConstant(compiler, name, type, declared, scope, value, expression, statement);
    ClearOut(&value);
    return ok;
}

Statement *ParseConstants(int scope) {
    Compiler &compiler = CurrentCompiler();
    ConstStatement *statement = ConstStatement::Create(static_cast<int>(Token::Const), scope);
    if (!statement) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    while (ParseConstantItem(compiler, scope, *statement) && compiler.Lex().Accept(Token::Comma)) {
    }
    return statement;
}

// Def... letter defaults: the keyword and the rest of its line as written.
class DefStatement : public Statement {
public:
    static DefStatement *Create(int keyword, const wchar_t *text) {
        return new DefStatement(keyword, text);
    }
    // The letters got their default types while the line was parsed, so nothing is left to do at
    // run time.
    bool Step(Progress &) override { return true; }
    bool IsInert() const override { return true; }
    int Keyword() const override { return keyword; }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(keyword));
        out.Append(L' ');
        out.Append(text);
    }

private:
    DefStatement(int keyword, const wchar_t *text) : keyword(keyword), text(text) {}
    int keyword;
    const wchar_t *text;
};

// The type each Def keyword gives, in token order from DefBool to DefVar.
constexpr TypeCode kDefTypes[] = {
    type_code::Boolean, type_code::Byte, type_code::Currency, type_code::Date,
    type_code::Double, type_code::Integer, type_code::Long, type_code::Single,
    type_code::String, type_code::Object, type_code::Variant,
};
// The table is indexed by the distance from DefBool, 0 for Boolean up to 10 for Variant. This
// checks only the count; the order has to follow the tokens by hand.
static_assert(sizeof(kDefTypes) / sizeof(kDefTypes[0]) ==
                  static_cast<int>(Token::DefVar) - static_cast<int>(Token::DefBool) + 1,
              "one type per Def keyword");

// Only the 26 plain letters count; accented letters are refused, and Upper leaves other characters
// unchanged.
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// A letter item: a token of one character that must be a letter. The letters from
// first (or the letter itself) must have no default yet; errors point at the letter.
bool ParseLetter(Compiler &compiler, wchar_t first, wchar_t *letter) {
    Lexer &lexer = compiler.Lex();
    if (lexer.Current() == Token::EndOfLine || lexer.TextLength() != 1) {
        compiler.Error(ErrorCode::ExpectingSingleLetter);
        return false;
    }
    if (!IsLetter(lexer.Text()[0])) {
        compiler.Error(ErrorCode::DefaultValueTypeInvalidAlready);
        return false;
    }
    *letter = Upper(lexer.Text()[0]);
    // A range must not run backwards, so C-A is refused; A-A passes as a range of one letter.
    if (first && *letter < first) {
        compiler.Error(ErrorCode::LetterRangeOutOrder);
        return false;
    }
    // For the end of a range this covers the whole range: with first A and letter C it tests A, B
    // and C. A single letter, with first 0, tests just itself.
    for (wchar_t c = first ? first : *letter; c <= *letter; ++c)
        if (compiler.DefaultTypeOf(c)) {
            compiler.Error(ErrorCode::DefaultValueTypeInvalidAlready);
            return false;
        }
    lexer.Advance();
    return true;
}

bool ParseLetterRange(Compiler &compiler, TypeCode type) {
    Lexer &lexer = compiler.Lex();
    wchar_t first = 0, last = 0;
    // ParseLetter makes the same tests, so this return reports the matching error and answers
    // false.
    if (lexer.Current() == Token::EndOfLine || lexer.TextLength() != 1 ||
        !IsLetter(lexer.Text()[0]))
        return ParseLetter(compiler, 0, &first);
    first = Upper(lexer.Text()[0]);
    // The single letter is checked on its own only when no range follows it.
    bool range = lexer.MatchAhead(L"-");
    // On success this also moves past the letter. With a range the first letter is left to the
    // check of the whole range below.
    if (!range && !ParseLetter(compiler, 0, &first)) return false;
    if (range) {
        // The two steps pass the first letter and the hyphen, which brings the last letter to the
        // front.
        lexer.Advance();
        lexer.Advance();
        if (!ParseLetter(compiler, first, &last)) return false;
    } else {
        last = first;
    }
    // Types are set only after the whole range was found free, so a refused range sets nothing.
    // Earlier ranges on the line count already, and DefInt A-C, B fails at B.
    for (wchar_t c = first; c <= last; ++c) compiler.SetDefaultType(c, type);
    return true;
}

// DefBool | DefByte | ... | DefVar letter[-letter] [, letter[-letter]] ...
class DefHandler final : public KeywordHandler {
public:
    // One keyword stands for the whole group; ParseItem itself tests for the range from DefBool to
    // DefVar.
    int Keyword() const override { return static_cast<int>(Token::DefInt); }
    Statement *ParseItem(int scope, bool &handled) const override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        int keyword = static_cast<int>(lexer.Current());
        // A scope other than 0 means Public or Private came first, and such a line is not a Def
        // line.
        handled = scope == 0 && keyword >= static_cast<int>(Token::DefBool) &&
                  keyword <= static_cast<int>(Token::DefVar);
        if (!handled) return nullptr;
        lexer.Advance();
        std::wstring_view before = lexer.RestOfLine();
        TypeCode type = kDefTypes[keyword - static_cast<int>(Token::DefBool)];
        while (ParseLetterRange(compiler, type) && lexer.Accept(Token::Comma)) {
        }
        const wchar_t *text = TextSince(lexer, before);
        DefStatement *statement = text ? DefStatement::Create(keyword, text) : nullptr;
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }
};

// Option Explicit
class OptionStatement : public Statement {
public:
    bool Step(Progress &) override { return true; }
    bool IsInert() const override { return true; }
    int Keyword() const override { return static_cast<int>(Token::Option); }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::Option));
        out.Append(L' ');
        out.Append(TokenText(Token::Explicit));
    }
};

class OptionHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Option); }
    Statement *ParseItem(int scope, bool &handled) const override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        handled = scope == 0 && lexer.Current() == Token::Option;
        if (!handled) return nullptr;
        lexer.Advance();
        // handled stays true with a null answer, which tells the caller that the line belonged
        // here and failed, not that another handler should have it.
        if (!lexer.Expect(Token::Explicit)) return nullptr;
        compiler.SetOptionExplicit();
        OptionStatement *statement = new OptionStatement();
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }
};

// [Private | Public] Const name [As type] = value [, ...]
class ConstHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Const); }
    Statement *ParseItem(int scope, bool &handled) const override {
        Lexer &lexer = CurrentCompiler().Lex();
        // Accept both tests for Const and moves past it. When the token is something else nothing
        // is consumed, and the next handler sees the line unchanged.
        handled = lexer.Accept(Token::Const);
        return handled ? ParseConstants(scope) : nullptr;
    }
    // In a procedure the keyword has already been passed, so parsing begins at the name, and there
    // is no scope.
    Statement *ParseLine() const override { return ParseConstants(0); }
};

// Module level: Dim name ... | Public name ... | Private name ...
class ModuleVariablesHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Dim); }
    Statement *ParseItem(int scope, bool &handled) const override {
        Lexer &lexer = CurrentCompiler().Lex();
        // Public or Private alone declare variables, so Public Dim x reports 10504.
        handled = scope != 0 || lexer.Current() == Token::Dim;
        if (!handled) return nullptr;
        Token keyword = scope < 0 ? Token::Private : scope > 0 ? Token::Public : Token::Dim;
        // Only Dim is still the current token here. After Public or Private the lexer already
        // stands on the name, so a further step would lose it.
        if (scope == 0) lexer.Advance();
        return ParseVariables(static_cast<int>(keyword), VariableKind::Module, scope);
    }
};

// Procedure level: Dim name [(bounds)] [As type] [, ...]
class DimHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Dim); }
    Statement *ParseLine() const override {
        return ParseVariables(Keyword(), VariableKind::Local, 0);
    }
};

// Static name [(bounds)] [As type] [, ...]
class StaticHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Static); }
    Statement *ParseLine() const override {
        return ParseVariables(Keyword(), VariableKind::Static, 0);
    }
};

const DefHandler kDefHandler;
const OptionHandler kOptionHandler;
const ConstHandler kConstHandler;
const ModuleVariablesHandler kModuleVariablesHandler;
const DimHandler kDimHandler;
const StaticHandler kStaticHandler;

// ModuleVariablesHandler accepts whatever follows Public or Private, so Const has to be tried
// before it, or Public Const would be read as a variable. The entry with the null handler ends the
// table.
const ModuleItemRegistration kDeclarationItems[] = {
    {&kDefHandler, ModuleItemRank::Def},
    {&kOptionHandler, ModuleItemRank::Option},
    {&kConstHandler, ModuleItemRank::Const},
    {&kModuleVariablesHandler, ModuleItemRank::Dim},
    {nullptr, ModuleItemRank::Dim},
};
// ConstHandler stands in both tables: its ParseItem serves module level and its ParseLine serves
// procedures, while Dim has a handler for each.
const KeywordHandler *const kDeclarationLineStatements[] = {
    &kDimHandler, &kConstHandler, &kStaticHandler, nullptr,
};

}  // namespace

const HandlerFamily kDeclarationFamily = {kDeclarationItems, kDeclarationLineStatements, nullptr};

}  // namespace qv
