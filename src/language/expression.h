// The expression parser: tokens of the lexer into a postfix list of expression
// elements by operator precedence, the compile-time type check of the list, constant
// folding, and packing into the cheapest Expression form.
//
// Operators bind by the precedence field of their rows: unary plus and minus (900)
// above `^` (800), so -2 ^ 2 is 4; `Not` (190) below the comparisons, so Not a = b is
// Not (a = b); operators of equal precedence associate to the left. Factors are
// parenthesised expressions, literals and names; what a name is comes from the
// ExpressionScope the compiler supplies, in the fixed order of lookups below. Errors
// are reported through the error sink with the column of the current token; a failed
// parse answers null and Failed() tells it from an expression that is simply absent.
#pragma once

#include <vector>

#include "engine/expr_node.h"
#include "language/expression_scope.h"
#include "language/lexer.h"

namespace qv {

class CalleeSignature;

// The value of `v = v & a & b ...` split into the parts appended to v (see
// ExpressionParser::ParseAssignedValue).
struct AppendParts {
    static constexpr int kMaxParts = 8;
    ExprNode *parts[kMaxParts];
    int count = 0;
    bool plus = false;   // written `v + a` (a String part) instead of with &
};

class ExpressionParser {
public:
    ExpressionParser(Lexer &lexer, ExpressionScope &scope, LexErrorSink &errors);
    ExpressionParser(const ExpressionParser &) = delete;
    ExpressionParser &operator=(const ExpressionParser &) = delete;

    // One expression at the current token. Null when none starts here: with required
    // set that reports 10539 "Expecting an expression.".
    ExprNode *ParseExpression(bool required);
    // An expression whose type must be assignable to type (10080 "Type mismatch.").
    ExprNode *ParseExpressionOfType(TypeCode type);
    // ParseExpressionOfType for the value assigned to the String variable target. A value
    // that appends to the variable (target & a & b ..., at most kMaxParts parts; or
    // target + a with a String a) is split instead: null, with the packed parts in
    // *append. Otherwise append->count is 0 and the value is answered as usual.
    ExprNode *ParseAssignedValue(TypeCode type, const qv::VariableSymbol *target, AppendParts *append);
    // One argument of a call at position index of callee (null when the callee is not
    // known). namedSeen tells, and is set when, a named argument has been given. An
    // omitted argument gives the empty Expression of the parameter's type.
    ExprNode *ParseArgument(const CalleeSignature *callee, int index, bool *namedSeen);
    // Expressions separated by commas up to the end of the line, `:`, a comment, `)` or
    // `Else`; each a scalar that is not of a user-defined type (10080). False after an
    // error; the elements parsed so far are destroyed.
    bool ParseArgumentList(std::vector<ExprNode *> &arguments);

    // Reports a compile error at the current token and marks the parse failed.
    void Report(ErrorCode code, const wchar_t *extra = nullptr);
    void Report(int number, const wchar_t *extra = nullptr);
    // Whether an error was reported since the last ParseExpression began.
    bool Failed() const { return failed_; }
    // Whether the `!` after the last name was read as its Single type character although
    // a word followed it directly (the `!` of rs!Field); asking clears it.
    bool TakePendingBang() {
        bool bang = pendingBang_;
        pendingBang_ = false;
        return bang;
    }
    bool PendingBang() const { return pendingBang_; }
    // After a name (the lexer past it): takes its type character, except a `!` directly
    // followed by a word, which stays pending as the start of a `!` member.
    void TakeNameSuffix(NameToken &name);
    Lexer &Tokens() { return lexer_; }
    ExpressionScope &Scope() { return scope_; }

private:
    using ElementList = std::vector<ExprNode *>;

    bool ParseOperands(ElementList &output, bool *empty);
    bool OutOfMemory(ExprNode *untaken);
    ExprNode *ParseFactor();
    ExprNode *ParseParenthesized();
    ExprNode *ParseLiteral();
    ExprNode *ParseName();
    ExprNode *ContinueMembers(ExprNode *factor);
    ExprNode *Finish(ElementList &output);
    bool SplitAppend(ElementList &output);
    bool PackAppendPart(ExprNode **elements, size_t count);
    void FoldConstants(ElementList &output);
    bool FoldAt(ElementList &output, size_t index);

    Lexer &lexer_;
    ExpressionScope &scope_;
    LexErrorSink &errors_;
    bool failed_ = false;
    bool pendingBang_ = false;
    int depth_ = 0;
    const qv::VariableSymbol *appendTarget_ = nullptr;
    AppendParts *append_ = nullptr;
};

// After a name (the lexer past it): takes its type character into name, except a `!`
// directly followed by a word (rs!Field), which is left taken but answered as pending: it
// starts a `!` member step.
bool TakeNameSuffix(Lexer &lexer, NameToken &name);

// Whether a token ends an argument list (end of line, `:`, a comment, `)`, `Else`).
bool EndsArgumentList(Token token);

// The TypeCode of a literal's or folded constant's Variant type: Empty, Null and Error
// values are Variant constants, and so is Nothing: an Object constant would be stored
// with Let, which reads the default property of the empty reference.
TypeCode ConstantTypeOf(VARTYPE type);

}  // namespace qv
