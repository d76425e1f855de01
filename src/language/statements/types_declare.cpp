// User-defined types (Type name ... End Type, their layout and the registry of layouts by
// type number) and the Declare statement, which names a procedure of a DLL.
#include <wchar.h>

#include <new>
#include <string>
#include <vector>

#include "core/call_out.h"
#include "engine/code_pool.h"
#include "engine/declare.h"
#include "language/compiler.h"
#include "language/keyword_registry.h"
#include "language/statements/declarations.h"

namespace qv {

namespace {
// Limit in bytes both for one element with all its array cells and for the end of the whole type.
// It is a multiple of 4, the largest alignment used here, so rounding a type's end up to its
// alignment cannot carry the size past it.
constexpr long kMaxElementBytes = 32000;
}  // namespace

namespace {

// Bounds the elements and, separately, the recorded lines of a Type block. Comment lines use up
// line entries too, so a heavily commented type can reach the line limit with fewer than 256
// elements.
constexpr int kMaxElements = 256;

// One line of a Type block: an element, or a comment line kept with the type.
struct TypeLine {
    // An index rather than a pointer, because the lines are recorded against the builder's arrays
    // and later listed against the pool copies in the definition, where the same index still
    // holds.
    int element;              // index into the elements, -1 for a comment line
    // Points to pool text, so it outlives the source line it was read from.
    const wchar_t *comment;   // from its apostrophe, or null
};

// The Type item: lists the Type line, its element and comment lines and End Type.
class TypeStatement : public Statement {
public:
    // A type definition does all its work while it is compiled, so running the item has no effect
    // and just reports success.
    bool Step(Progress &) override { return true; }
    bool IsInert() const override { return true; }
    int Keyword() const override { return static_cast<int>(Token::Type); }
    // Rebuilds the source text from the stored layout instead of keeping the original lines.
    // Spacing is therefore normalised: elements are indented by four spaces, while lines holding
    // just a comment start at the left margin.
    void List(TextBuffer &out) const override {
        // The sign of scope picks the keyword: negative lists Private, positive lists Public, and
        // 0 lists none because none was written.
        if (definition->scope) {
            out.Append(TokenText(definition->scope < 0 ? Token::Private : Token::Public));
            out.Append(L' ');
        }
        out.Append(TokenText(Token::Type));
        out.Append(L' ');
        out.Append(definition->layout.name);
        if (typeComment) { out.Append(L' '); out.Append(typeComment); }
        for (int i = 0; i < lineCount; ++i) {
            out.Append(L"\r\n");
            const TypeLine &line = lines[i];
            if (line.element >= 0) {
                const UserTypeElement &e = definition->elements[line.element];
                out.Append(L"    ");
                out.Append(e.name);
                ListBounds(out, definition->elementBounds[line.element]);
                out.Append(L" As ");
                ListTypeName(out, e.type, e.userType);
                // The space separates the comment from the type name before it. A comment line has
                // nothing before it and so gets no space.
                if (line.comment) out.Append(L' ');
            }
            if (line.comment) out.Append(line.comment);
        }
        out.Append(L"\r\n");
        out.Append(TokenText(Token::End));
        out.Append(L' ');
        out.Append(TokenText(Token::Type));
    }

    UserTypeDefinition *definition = nullptr;
    const wchar_t *typeComment = nullptr;
    TypeLine *lines = nullptr;
    int lineCount = 0;
};

// Smallest multiple of alignment that is not below value, for values of 0 and up: RoundUp(5, 4) is
// 8 / 4 * 4 = 8, and RoundUp(8, 4) is 11 / 4 * 4 = 8 again.
long RoundUp(long value, int alignment) { return (value + alignment - 1) / alignment * alignment; }

// Gives 1, 2 or 4. A user type takes the strictest alignment among its elements, judged by their
// storage sizes, and an empty one takes 1. Nothing is aligned beyond 4, so an 8-byte number also
// starts on a multiple of 4.
int AlignmentOf(long size, const UserTypeLayout *userType) {
    if (userType) {
        int largest = 1;
        for (int i = 0; i < userType->elementCount; ++i) {
            long s = StorageSize(userType->elements[i].type);
            largest = s <= 1 ? largest : s == 2 ? (largest < 2 ? 2 : largest) : 4;
        }
        return largest;
    }
    return size <= 1 ? 1 : size == 2 ? 2 : 4;
}

// Copies the rest of the line to the pool and skips it, or returns null without moving the lexer
// when no comment stands there. Null also results when the pool has no room; the comment is then
// dropped without an error.
const wchar_t *TakeComment(Lexer &lexer) {
    if (lexer.Current() != Token::Apostrophe) return nullptr;
    std::wstring_view rest = lexer.RestOfLine();
    const wchar_t *text = PoolText(rest.data(), static_cast<uint32_t>(rest.size()));
    lexer.SkipRestOfLine();
    return text;
}

// Working area for one type while its size is still unknown. The first elementCount entries of
// elements and bounds belong together, and BuildDefinition copies just the used part into the
// pool.
struct TypeBuilder {
    UserTypeElement elements[kMaxElements];
    ArrayBounds bounds[kMaxElements];
    TypeLine lines[kMaxElements];
    int elementCount = 0;
    int lineCount = 0;
    // Offset just past the last element laid out, before any padding for the next one.
    long end = 0;
    // Strictest alignment met so far; it becomes the alignment of the finished type.
    int alignment = 1;
};

// The element's size (its type's storage size times the elements of each dimension)
// and its place after the elements before it. False after 10595 or 10598.
bool LayOut(Compiler &compiler, TypeBuilder &builder, UserTypeElement &e,
            const ArrayBounds &bounds) {
    long size = StorageSize(e.type);
    e.dimensionCount = bounds.dimensions;
    for (int d = 0; d < bounds.dimensions; ++d) {
        long count = bounds.upper[d] - bounds.lower[d] + 1;
        e.lowerBound[d] = bounds.lower[d];
        e.upperBound[d] = bounds.upper[d];
        // The count is compared first so that the product stays small: once size is within the
        // limit, size * count is at most 32000 * 32000 = 1,024,000,000, which still fits a 32-bit
        // long.
        if (count > kMaxElementBytes || size * count > kMaxElementBytes) {
            compiler.Error(ErrorCode::ElementTooBig);
            return false;
        }
        size *= count;
    }
    // With at least one dimension the loop has already ensured this, so the test matters for an
    // element without dimensions whose type alone is larger than the limit.
    if (size > kMaxElementBytes) {
        compiler.Error(ErrorCode::ElementTooBig);
        return false;
    }
    int alignment = AlignmentOf(size, e.userType);
    // The gap left by rounding is padding. A Byte, an Integer and a Long of 1, 2 and 4 bytes land
    // at 0, RoundUp(1, 2) = 2 and RoundUp(4, 4) = 4, and the end becomes 8.
    long offset = RoundUp(builder.end, alignment);
    if (offset + size > kMaxElementBytes) {
        compiler.Error(ErrorCode::UserDefinedTypeTooBig);
        return false;
    }
    // The builder changes only from here on, after every check has passed, so a refused element
    // leaves end and alignment as they were for the next one.
    e.offset = static_cast<uint32_t>(offset);
    builder.end = offset + size;
    if (alignment > builder.alignment) builder.alignment = alignment;
    return true;
}

// name[(bounds)] As type
void ParseElement(Compiler &compiler, TypeBuilder &builder) {
    // The lexer stands on the element's name. Each failure returns before the counts are raised,
    // so the half-filled slot is simply reused by the next element.
    Lexer &lexer = compiler.Lex();
    for (int i = 0; i < builder.elementCount; ++i)
        if (SameName(builder.elements[i].name, lexer.Text())) {
            compiler.Error(ErrorCode::ElementAlreadyDefined);
            return;
        }
    if (builder.elementCount == kMaxElements || builder.lineCount == kMaxElements) {
        compiler.Error(ErrorCode::UserDefinedTypeTooBig);
        return;
    }
    UserTypeElement &e = builder.elements[builder.elementCount];
    // Clears whatever a refused earlier element may have left in this slot.
    e = UserTypeElement();
    e.name = PoolText(lexer.Text(), static_cast<uint32_t>(lexer.TextLength()));
    if (!e.name) {
        compiler.Error(ErrorCode::OutOfMemory);
        return;
    }
    // The name had to be copied before this call, since Text belongs to the current token.
    lexer.Advance();
    ArrayBounds bounds = ParseBounds();
    if (lexer.LineHasError()) return;
    if (lexer.Current() != Token::As) {
        compiler.Error(ErrorCode::ExpectingAsType);
        return;
    }
    e.type = ParseAsClause(0, false, &e.userType);
    if (lexer.LineHasError()) return;
    // LayOut's loop would run zero times for a negative dimension count and place the element as
    // if it had no dimensions, so such bounds are refused here. The type has been read by then, so
    // an error in it is reported first.
    if (bounds.dimensions < 0) {
        compiler.Error(ErrorCode::ExpectingValidDataTypeInteger);
        return;
    }
    if (!LayOut(compiler, builder, e, bounds)) return;
    builder.bounds[builder.elementCount] = bounds;
    // The line receives the element's index before the count goes up, and the trailing comment is
    // taken last because it follows the type on the line.
    builder.lines[builder.lineCount++] = TypeLine{builder.elementCount++, TakeComment(lexer)};
}

// The lines up to End Type; false when the text ended first (10530 reported).
bool ParseElementLines(Compiler &compiler, TypeBuilder &builder) {
    Lexer &lexer = compiler.Lex();
    for (;;) {
        // An element error ends only its own line: the rest is skipped and reading goes on with
        // the next, so one pass can report errors in several elements.
        if (lexer.LineHasError()) lexer.SkipRestOfLine();
        lexer.NextLine();
        if (lexer.AtEnd()) {
            compiler.Error(ErrorCode::UnexpectedEndFile);
            return false;
        }
        // End closes the block whether or not Type follows it, because the result of Expect does
        // not affect the return value. The caller takes true as a complete block.
        if (lexer.Accept(Token::End)) {
            lexer.Expect(Token::Type);
            return true;
        }
        if (lexer.Current() == Token::Apostrophe && builder.lineCount < kMaxElements) {
            builder.lines[builder.lineCount++] = TypeLine{-1, TakeComment(lexer)};
            continue;
        }
        if (!IsNameToken(lexer.Current())) {
            compiler.Error(ErrorCode::ExpectingElementIdentifier);
            continue;
        }
        ParseElement(compiler, builder);
    }
}

// Copies the items to the code pool; null means that memory ran out. Room for at least one item is
// requested even when count is 0, so an empty list also gives a non-null pointer and callers can
// test for null alone.
template <typename T>
T *PoolCopy(const T *items, int count) {
    auto *copy = static_cast<T *>(Allocate(sizeof(T) * (count ? count : 1)));
    for (int i = 0; copy && i < count; ++i) copy[i] = items[i];
    return copy;
}

// Turns a filled builder into a registered type owned by the module's list. The order matters: all
// pool copies first, then the type number, then the layout that depends on it, then registration,
// and the module's list last. The builder stays with the caller.
UserTypeDefinition *BuildDefinition(Compiler &compiler, const wchar_t *name, int scope,
                                    const TypeBuilder &builder) {
    auto *type = static_cast<UserTypeDefinition *>(Allocate(sizeof(UserTypeDefinition)));
    if (!type) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    // Allocate returns raw memory, so the constructor is run in place to give the fields their
    // defaults.
    new (type) UserTypeDefinition();
    type->elements = PoolCopy(builder.elements, builder.elementCount);
    type->elementBounds = PoolCopy(builder.bounds, builder.elementCount);
    type->layout.name = PoolText(name, static_cast<uint32_t>(wcslen(name)));
    // A layout is only registered whole: a reference made from its code reads it.
    if ((builder.elementCount && (!type->elements || !type->elementBounds)) ||
        !type->layout.name) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    type->alignment = builder.alignment;
    type->scope = static_cast<int8_t>(scope);
    // Taken only after the copies have succeeded, so the failures above have no number to give
    // back.
    type->number = TakeTypeNumber();
    if (type->number < 0) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    type->layout.code = UserTypeCode(type->number);
    // The end is padded to the type's alignment so that cells of an array of this type stay
    // aligned. An Integer followed by a Byte ends at 3 with alignment 2, giving a size of 4.
    type->layout.size = static_cast<uint32_t>(RoundUp(builder.end, builder.alignment));
    type->layout.elementCount = builder.elementCount;
    type->layout.elements = type->elements;
    RegisterTypeLayout(type->number, &type->layout);
    // The module's list is what gives the number back when the module goes.
    if (!compiler.AddUserType(type)) {
        // Undoes the two steps above in reverse order: the layout leaves the registry before its
        // number can be handed out again.
        UnregisterTypeLayout(type->number);
        ReturnTypeNumber(type->number);
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    return type;
}

// [Private | Public] Type name ... End Type
class TypeHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Type); }
    Statement *ParseItem(int scope, bool &handled) const override;
};

// Reads the whole block in one call. A type with faulty elements is still built from the good
// ones, the errors having been reported; a refused name or a missing End Type leaves no
// definition.
Statement *TypeHandler::ParseItem(int scope, bool &handled) const {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    handled = lexer.Accept(Token::Type);
    if (!handled) return nullptr;
    wchar_t name[Lexer::kTokenCapacity] = L"";
    Token token = lexer.Current();
    bool named = IsNameToken(token);
    if (IsBasicTypeName(token) || token == Token::Any) {
        compiler.Error(ErrorCode::TypeIdentifierInvalidAlreadyIn);
    } else if (!named) {
        compiler.Error(ErrorCode::TypeIdentifierInvalid);
    } else if (token == Token::UserDialog || compiler.FindUserType(lexer.Text())) {
        // FindUserType sees types already in the module's list, so a second type of the same name
        // is refused here and its block is read without defining anything.
        compiler.Error(ErrorCode::TypeIdentifierInvalidAlreadyIn);
        named = false;
    }
    if (named) {
        // Copied because the lexer goes on through the whole block before BuildDefinition needs
        // the name.
        wcscpy(name, lexer.Text());
        lexer.Advance();
    }
    const wchar_t *typeComment = TakeComment(lexer);
    if (lexer.LineHasError()) lexer.SkipRestOfLine();
    // On the heap, because the builder holds three arrays of 256 entries each.
    auto *builder = new (std::nothrow) TypeBuilder();
    if (!builder) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    // Runs even when the name was refused; otherwise the element lines would be left to be parsed
    // as module-level code.
    bool complete = ParseElementLines(compiler, *builder);
    UserTypeDefinition *type =
        complete && named ? BuildDefinition(compiler, name, scope, *builder) : nullptr;
    TypeStatement *statement = type ? new TypeStatement() : nullptr;
    if (statement) {
        statement->definition = type;
        statement->typeComment = typeComment;
        statement->lines = PoolCopy(builder->lines, builder->lineCount);
        // A failed copy leaves the count at 0, so List never walks a null array.
        statement->lineCount = statement->lines ? builder->lineCount : 0;
    }
    if (type && (!statement || !statement->lines)) compiler.Error(ErrorCode::OutOfMemory);
    delete builder;
    if (!complete) compiler.ItemEndedLine();
    return statement;
}

}  // namespace

// Defines a type from a ready list of elements instead of source text, through the same LayOut and
// BuildDefinition as a Type block, with scope 0. Dimensions and offsets in the given elements are
// overwritten in the copies, names are not checked for duplicates, and null is returned after an
// error.
UserTypeDefinition *DefineRecordType(Compiler &compiler, const wchar_t *name,
                                     const UserTypeElement *elements, int count) {
    auto *builder = new (std::nothrow) TypeBuilder();
    // One exit for both failures; deleting a null builder does nothing. Too many elements takes
    // precedence when choosing the error.
    if (!builder || count > kMaxElements) {
        delete builder;
        compiler.Error(count > kMaxElements ? ErrorCode::UserDefinedTypeTooBig : ErrorCode::OutOfMemory);
        return nullptr;
    }
    ArrayBounds scalar;
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        builder->elements[i] = elements[i];
        ok = LayOut(compiler, *builder, builder->elements[i], scalar);
        builder->elementCount = i + 1;
    }
    UserTypeDefinition *type = ok ? BuildDefinition(compiler, name, 0, *builder) : nullptr;
    delete builder;
    return type;
}

namespace {

// ---- Declare ----

bool AllowedResult(TypeCode type) {
    // Arrays are refused whatever their element type. User types are not accepted here either;
    // Parse allows them separately, and only when they come from an As clause.
    switch (ElementType(type)) {
    case type_code::Byte: case type_code::Boolean: case type_code::Integer: case type_code::Long:
    case type_code::Single: case type_code::Double: case type_code::Currency: case type_code::Date:
    case type_code::String: case type_code::Variant:
        return !IsArrayType(type);
    default:
        return IsObjectType(type) && !IsArrayType(type);
    }
}

// Reads a quoted literal, with the error for its absence chosen by the caller, since the library
// and the alias report different ones. The VARIANT is cleared on both paths because it may own a
// string.
bool ReadString(Compiler &compiler, ErrorCode missing, std::wstring &out) {
    Lexer &lexer = compiler.Lex();
    VARIANT value;
    InitVariant(&value);
    if (lexer.Current() != Token::LiteralString || !lexer.LiteralValue(&value) || value.vt != VT_BSTR) {
        ClearOut(&value);
        compiler.Error(missing);
        return false;
    }
    // The length comes from the BSTR itself, so characters after an embedded null are copied too.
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
        optionalSeen = true;
    } else if (optionalSeen) {
        // Once one parameter is Optional, each later one must be as well. "Optional a, b" stops at
        // b, and a ParamArray after an Optional parameter stops here too.
        compiler.Error(ErrorCode::Expecting, TokenText(Token::Optional));
        return false;
    }
    // Without a keyword the parameter is by reference. ParamArray is accepted only when neither
    // Optional, ByVal nor ByRef came before it.
    if (lexer.Accept(Token::ByVal)) p.byValue = true;
    else if (!lexer.Accept(Token::ByRef) && p.marker == ParameterMarker::None && lexer.Accept(Token::ParamArray))
        p.marker = ParameterMarker::ParamArray;
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(ErrorCode::ExpectingParameterName);
        return false;
    }
    p.name = PoolText(lexer.Text(), static_cast<uint32_t>(lexer.TextLength()));
    for (const DllParameter &other : parameters)
        if (SameName(other.name, p.name)) compiler.Error(ErrorCode::ParameterByThatNameAlready);
    lexer.Advance();
    TypeCode typed = TypeOfTypeCharacter(lexer.TakeTypeCharacter());
    if (p.marker == ParameterMarker::ParamArray) {
        if (!lexer.Expect(Token::LeftParen) || !lexer.Expect(Token::RightParen)) return false;
    }
    // Must be noted before ParseAsClause consumes the As. A result of type 0 then means As Any,
    // and the parameter is kept as a Variant with the any flag set.
    bool asAny = !typed && lexer.Current() == Token::As;
    TypeCode type = typed ? typed : ParseAsClause(p.name[0], !p.byValue, nullptr);
    p.any = asAny && type == 0;
    p.type = p.any ? type_code::Variant : type;
    TypeCode element = ElementType(p.type);
    // At most one of these errors is reported for a parameter. None of them ends the parse, so the
    // parameters after it are still checked.
    if (p.marker != ParameterMarker::None && element != type_code::Variant)
        compiler.Error(ErrorCode::OptionalParamArrayParameterMustAs);
    else if (p.byValue && IsUserType(element))
        compiler.Error(ErrorCode::PassVariantUserTypeBy);
    else if (IsFixedStringType(element))
        compiler.Error(ErrorCode::PassAsFixedLengthString);
    // The test above needs the plain Variant element type; afterwards the parameter is recorded as
    // what it holds, a one-dimensional array of Variants.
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

Statement *DeclareHandler::ParseItem(int scope, bool &handled) const {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    // Tests the token without consuming it, so that CheckBlocked still runs with Declare as the
    // current token.
    handled = lexer.Current() == Token::Declare;
    if (!handled) return nullptr;
    lexer.CheckBlocked();
    if (lexer.LineHasError()) {
        lexer.SkipRestOfLine();
        return nullptr;
    }
    lexer.Advance();
    Statement *item = Parse(compiler, scope);
    // After a failure the lexer may stand anywhere in the line, and the rest would be taken for
    // another item. After success it is left at the line's end or at a comment.
    if (!item) lexer.SkipRestOfLine();
    return item;
}

// Returns null where the syntax cannot be followed further. Errors about types or trailing text
// are reported, but parsing continues and the procedure is still created.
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
    std::wstring name(lexer.Text(), static_cast<size_t>(lexer.TextLength()));
    // Unlike a Sub or Function, a declared procedure does not replace a builtin.
    const KeywordRegistry *registry = Registry();
    int token = static_cast<int>(lexer.Current());
    // A builtin may be registered as a function or as a statement, so both lookups are needed to
    // find a clash.
    bool builtin = registry && (registry->BuiltinForValue(token) || registry->BuiltinForStatement(token));
    if (builtin || compiler.FindProcedure(name.c_str()) || FindDeclared(compiler.Module(), name.c_str())) {
        compiler.Error(ErrorCode::SubFunctionPropertyAlreadyDefined);
        return nullptr;
    }
    lexer.Advance();
    VARTYPE character = VT_EMPTY;
    // Taken for functions only. After a Sub name the character stays in the text, where Expect
    // then looks for Lib.
    if (isFunction) character = lexer.TakeTypeCharacter();
    TypeCode typed = TypeOfTypeCharacter(character);
    if (typed && !AllowedResult(typed)) compiler.Error(ErrorCode::FunctionResultThisTypeNot);
    std::wstring library, alias;
    if (!lexer.Expect(Token::Lib) || !ReadString(compiler, ErrorCode::ExpectingQuotedDLLLibraryName, library))
        return nullptr;
    bool hasAlias = lexer.Accept(Token::Alias);
    if (hasAlias && !ReadString(compiler, ErrorCode::ExpectingQuotedAliasName, alias)) return nullptr;
    std::vector<DllParameter> parameters;
    // The list may be missing altogether or be an empty pair of parentheses; both leave parameters
    // empty.
    if (lexer.Accept(Token::LeftParen) && !lexer.Accept(Token::RightParen)) {
        bool optionalSeen = false;
        do {
            if (!ParseParameter(compiler, optionalSeen, parameters)) return nullptr;
            // A ParamArray has to be the last parameter. A comma after it is not consumed, so the
            // test for the closing parenthesis fails on it.
            if (parameters.back().marker == ParameterMarker::ParamArray) break;
        } while (lexer.Accept(Token::Comma));
        if (!lexer.Expect(Token::RightParen)) return nullptr;
    }
    TypeCode result = 0;
    if (isFunction) {
        const UserTypeLayout *layout = nullptr;
        // A type character decides the result type and leaves no As clause to read; a following As
        // is then caught as unexpected text below.
        result = typed ? typed : ParseAsClause(name[0], false, &layout);
        if (IsFixedStringType(result)) compiler.Error(ErrorCode::PassAsFixedLengthString);
        else if (!typed && !AllowedResult(result) && !IsUserType(result))
            compiler.Error(ErrorCode::FunctionResultThisTypeNot);
    }
    if (lexer.Current() != Token::EndOfLine && lexer.Current() != Token::Apostrophe)
        compiler.Error(ErrorCode::UnexpectedText);
    DllParameter *copy = nullptr;
    if (!parameters.empty()) {
        // The vector ends with this call, so the list is moved to the pool. Without parameters
        // Create receives null and a count of 0.
        copy = static_cast<DllParameter *>(Allocate(parameters.size() * sizeof(DllParameter)));
        if (!copy) {
            compiler.Error(ErrorCode::OutOfMemory);
            return nullptr;
        }
        for (size_t i = 0; i < parameters.size(); ++i) copy[i] = parameters[i];
    }
    DeclaredProcedure *procedure = DeclaredProcedure::Create(
        scope, name.c_str(), character, isFunction, library.c_str(), hasAlias ? alias.c_str() : nullptr,
        result, copy, static_cast<int>(parameters.size()));
    if (!procedure) compiler.Error(ErrorCode::OutOfMemory);
    return procedure;
}

// The handlers hold no state of their own and find the compiler at each call, so one constant
// instance of each is enough.
const TypeHandler kTypeHandler;
const DeclareHandler kDeclareHandler;

// Each row's rank places it among the module-level handlers of every family.
const ModuleItemRegistration kTypeItems[] = {
    {&kTypeHandler, ModuleItemRank::Type},
    {&kDeclareHandler, ModuleItemRank::Declare},
    {nullptr, ModuleItemRank::Type},
};

}  // namespace

const HandlerFamily kTypeFamily = {kTypeItems, nullptr, nullptr};

}  // namespace qv
