// User-defined types: Type name ... End Type, their layout and the registry of layouts
// by type number; the Declare handler's place.
#include <wchar.h>

#include <new>

#include "engine/code_pool.h"
#include "language/compiler.h"
#include "language/keyword_registry.h"
#include "language/statements/declarations.h"

namespace qv {

namespace {
constexpr long kMaxElementBytes = 32000;
constexpr int kLayoutSlots = 1024;
const UserTypeLayout *layouts[kLayoutSlots] = {};
}  // namespace

const UserTypeLayout *RegisteredLayout(TypeCode code) {
    int number = UserTypeNumber(code);
    return IsUserType(code) && number >= 0 && number < kLayoutSlots ? layouts[number] : nullptr;
}

void UnregisterTypeLayout(int number) {
    if (number >= 0 && number < kLayoutSlots) layouts[number] = nullptr;
}

namespace {

constexpr int kMaxElements = 256;

// One line of a Type block: an element, or a comment line kept with the type.
struct TypeLine {
    int element;              // index into the elements, -1 for a comment line
    const wchar_t *comment;   // from its apostrophe, or null
};

// The Type item: lists the Type line, its element and comment lines and End Type.
class TypeStatement : public Statement {
public:
    bool Step(Progress &) override { return true; }
    bool IsInert() const override { return true; }
    int Keyword() const override { return static_cast<int>(Token::Type); }
    void List(TextBuffer &out) const override {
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

long RoundUp(long value, int alignment) { return (value + alignment - 1) / alignment * alignment; }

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

const wchar_t *TakeComment(Lexer &lexer) {
    if (lexer.Current() != Token::Apostrophe) return nullptr;
    std::wstring_view rest = lexer.RestOfLine();
    const wchar_t *text = PoolText(rest.data(), static_cast<uint32_t>(rest.size()));
    lexer.SkipRestOfLine();
    return text;
}

struct TypeBuilder {
    UserTypeElement elements[kMaxElements];
    ArrayBounds bounds[kMaxElements];
    TypeLine lines[kMaxElements];
    int elementCount = 0;
    int lineCount = 0;
    long end = 0;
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
        if (count > kMaxElementBytes || size * count > kMaxElementBytes) {
            compiler.Error(ErrorCode::ElementTooBig);
            return false;
        }
        size *= count;
    }
    if (size > kMaxElementBytes) {
        compiler.Error(ErrorCode::ElementTooBig);
        return false;
    }
    int alignment = AlignmentOf(size, e.userType);
    long offset = RoundUp(builder.end, alignment);
    if (offset + size > kMaxElementBytes) {
        compiler.Error(ErrorCode::UserDefinedTypeTooBig);
        return false;
    }
    e.offset = static_cast<uint32_t>(offset);
    builder.end = offset + size;
    if (alignment > builder.alignment) builder.alignment = alignment;
    return true;
}

// name[(bounds)] As type
void ParseElement(Compiler &compiler, TypeBuilder &builder) {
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
    e = UserTypeElement();
    e.name = PoolText(lexer.Text(), static_cast<uint32_t>(lexer.TextLength()));
    lexer.Advance();
    ArrayBounds bounds = ParseBounds();
    if (lexer.LineHasError()) return;
    if (lexer.Current() != Token::As) {
        compiler.Error(ErrorCode::ExpectingAsType);
        return;
    }
    e.type = ParseAsClause(0, false, &e.userType);
    if (lexer.LineHasError()) return;
    if (bounds.dimensions < 0) {
        compiler.Error(ErrorCode::ExpectingValidDataTypeInteger);
        return;
    }
    if (!LayOut(compiler, builder, e, bounds)) return;
    builder.bounds[builder.elementCount] = bounds;
    builder.lines[builder.lineCount++] = TypeLine{builder.elementCount++, TakeComment(lexer)};
}

// The lines up to End Type; false when the text ended first (10530 reported).
bool ParseElementLines(Compiler &compiler, TypeBuilder &builder) {
    Lexer &lexer = compiler.Lex();
    for (;;) {
        if (lexer.LineHasError()) lexer.SkipRestOfLine();
        lexer.NextLine();
        if (lexer.AtEnd()) {
            compiler.Error(ErrorCode::UnexpectedEndFile);
            return false;
        }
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

template <typename T>
T *PoolCopy(const T *items, int count) {
    auto *copy = static_cast<T *>(Allocate(sizeof(T) * (count ? count : 1)));
    for (int i = 0; copy && i < count; ++i) copy[i] = items[i];
    return copy;
}

UserTypeDefinition *BuildDefinition(Compiler &compiler, const wchar_t *name, int scope,
                                    const TypeBuilder &builder) {
    auto *type = static_cast<UserTypeDefinition *>(Allocate(sizeof(UserTypeDefinition)));
    if (!type) return nullptr;
    new (type) UserTypeDefinition();
    type->elements = PoolCopy(builder.elements, builder.elementCount);
    type->elementBounds = PoolCopy(builder.bounds, builder.elementCount);
    type->alignment = builder.alignment;
    type->scope = static_cast<int8_t>(scope);
    type->number = TakeTypeNumber();
    if (type->number < 0) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    type->layout.name = PoolText(name, static_cast<uint32_t>(wcslen(name)));
    type->layout.code = UserTypeCode(type->number);
    type->layout.size = static_cast<uint32_t>(RoundUp(builder.end, builder.alignment));
    type->layout.elementCount = builder.elementCount;
    type->layout.elements = type->elements;
    layouts[type->number] = &type->layout;
    if (!compiler.AddUserType(type)) compiler.Error(ErrorCode::OutOfMemory);
    return type;
}

// [Private | Public] Type name ... End Type
class TypeHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Type); }
    Statement *ParseItem(int scope, bool &handled) const override;
};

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
        compiler.Error(ErrorCode::TypeIdentifierInvalidAlreadyIn);
        named = false;
    }
    if (named) {
        wcscpy(name, lexer.Text());
        lexer.Advance();
    }
    const wchar_t *typeComment = TakeComment(lexer);
    if (lexer.LineHasError()) lexer.SkipRestOfLine();
    auto *builder = new (std::nothrow) TypeBuilder();
    if (!builder) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    bool complete = ParseElementLines(compiler, *builder);
    UserTypeDefinition *type =
        complete && named ? BuildDefinition(compiler, name, scope, *builder) : nullptr;
    TypeStatement *statement = type ? new TypeStatement() : nullptr;
    if (statement) {
        statement->definition = type;
        statement->typeComment = typeComment;
        statement->lines = PoolCopy(builder->lines, builder->lineCount);
        statement->lineCount = builder->lineCount;
    }
    delete builder;
    if (!complete) compiler.ItemEndedLine();
    return statement;
}

// Declare is the Declare family's (engine/declare_statement.cpp).
const TypeHandler kTypeHandler;

const ModuleItemRegistration kTypeItems[] = {
    {&kTypeHandler, ModuleItemRank::Type},
    {nullptr, ModuleItemRank::Type},
};

}  // namespace

const HandlerFamily kTypeFamily = {kTypeItems, nullptr, nullptr};

}  // namespace qv
