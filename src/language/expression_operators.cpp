// The shared operator elements and their token tables.
#include "language/expression_operators.h"

#include <new>

#include "language/check_type.h"

namespace qv {

namespace {

using K = qv::OperatorKind;

// The token of every kind, in the registration order of the operator table; kind 24
// lists as the `+` it was written as.
struct KindToken {
    K kind;
    Token token;
};

// Token::Plus stands in three rows (UnaryPlus, Add and VariantConcatenate), so a token alone does
// not identify a kind. The unary and binary tables separate the first two.
constexpr KindToken kTokens[] = {
    {K::UnaryPlus, Token::Plus},      {K::Negate, Token::Minus},
    {K::Power, Token::Caret},         {K::Multiply, Token::Star},
    {K::Divide, Token::Slash},        {K::IntegerDivide, Token::Backslash},
    {K::Mod, Token::Mod},             {K::Add, Token::Plus},
    {K::Subtract, Token::Minus},      {K::Concatenate, Token::Ampersand},
    {K::Equal, Token::Equal},         {K::NotEqual, Token::NotEqual},
    {K::Less, Token::Less},           {K::Greater, Token::Greater},
    {K::LessEqual, Token::LessEqual}, {K::GreaterEqual, Token::GreaterEqual},
    {K::Like, Token::Like},           {K::Is, Token::Is},
    {K::Not, Token::Not},             {K::And, Token::And},
    {K::Or, Token::Or},               {K::Xor, Token::Xor},
    {K::Eqv, Token::Eqv},             {K::Imp, Token::Imp},
    {K::VariantConcatenate, Token::Plus},
};

// The kinds of the operator list in its order, then the internal kind: what the rows
// above must follow one by one.
constexpr K kListedKinds[] = {
#define X(name, kind, arity, precedence, text) K::name,
    QV_OPERATORS(X)
#undef X
    K::VariantConcatenate,
};

constexpr bool TokensFollowTheOperatorList() {
    constexpr size_t rows = sizeof kTokens / sizeof kTokens[0];
    if (rows != sizeof kListedKinds / sizeof kListedKinds[0]) return false;
    for (size_t i = 0; i < rows; ++i)
        if (kTokens[i].kind != kListedKinds[i]) return false;
    return true;
}

static_assert(sizeof kTokens / sizeof kTokens[0] == kOperatorKindCount,
              "one token per operator kind");
static_assert(TokensFollowTheOperatorList(), "row n of kTokens is the n-th operator of the list");

// The elements by kind, and the unary and binary tables by token, built on first use
// from the operator rows (so their order is the registration order).
struct OperatorTables {
    // Raw memory, because the elements need constructor arguments and are built in place by
    // placement new. The pointer tables below refer into it.
    alignas(class OperatorElement) unsigned char storage[kOperatorKindCount][sizeof(class OperatorElement)];
    class OperatorElement *byKind[kOperatorKindCount] = {};
    class OperatorElement *unary[kTokenCount] = {};
    class OperatorElement *binary[kTokenCount] = {};

    OperatorTables() {
        for (int i = 0; i < kOperatorKindCount; ++i) {
            const KindToken &entry = kTokens[i];
            auto *element = ::new (storage[i]) class OperatorElement(entry.kind, entry.token);
            // Filed under the kind's own number, not under i, so lookup by kind does not depend on
            // the row order.
            byKind[static_cast<int>(entry.kind)] = element;
            // Its row comes last and shares Token::Plus, so entering it by token would replace an
            // element already filed there. It is reachable only through byKind.
            if (entry.kind == K::VariantConcatenate) continue;
            auto &table = Operator(entry.kind).arity == 1 ? unary : binary;
            table[static_cast<int>(entry.token)] = element;
        }
    }
};

// Built inside the first call, so no lookup can meet half-filled tables during static
// initialization.
OperatorTables &Tables() {
    static OperatorTables tables;
    return tables;
}

}  // namespace

OperatorElement::OperatorElement(qv::OperatorKind kind, Token token)
    : OperatorNode(static_cast<int>(kind), Operator(kind).arity, Operator(kind).precedence,
                   static_cast<int>(token)) {}

// On failure the operand's category has already been popped and nothing is pushed in its place.
bool OperatorElement::CheckType(TypeStack &types) const {
    const ExprNode *operand = types.Pop();
    const ExprNode *result = operand ? operand->CheckUnary(OperatorKind()) : nullptr;
    if (!result) return false;
    types.Push(result);
    return true;
}

OperatorElement *UnaryOperatorFor(Token token) {
    int t = static_cast<int>(token);
    // Besides out-of-range tokens, those that start no unary operator answer null, because their
    // slot keeps its initial null.
    return t >= 0 && t < kTokenCount ? Tables().unary[t] : nullptr;
}

OperatorElement *BinaryOperatorFor(Token token) {
    int t = static_cast<int>(token);
    return t >= 0 && t < kTokenCount ? Tables().binary[t] : nullptr;
}

OperatorElement *OperatorOfKind(qv::OperatorKind kind) {
    int k = static_cast<int>(kind);
    return k >= 0 && k < kOperatorKindCount ? Tables().byKind[k] : nullptr;
}

// Not reversible: Add and VariantConcatenate both answer Token::Plus. EndOfLine means the kind has
// no row.
Token OperatorToken(qv::OperatorKind kind) {
    for (const KindToken &entry : kTokens) {
        if (entry.kind == kind) return entry.token;
    }
    return Token::EndOfLine;
}

}  // namespace qv
