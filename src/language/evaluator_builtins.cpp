// Builtin function calls in the direct evaluator, at compile time (constant
// expressions) and at run time alike. The arguments are bound to the row's signature
// positions by the same rules as in compiled calls, each adapted to its position as it
// is evaluated; skipped and omitted positions reach the routine as null entries.
#include <stdint.h>

#include "language/builtin_call.h"
#include "values/value_stack.h"
#include "core/current.h"
#include "language/evaluator.h"
#include "language/expression.h"
#include "language/keyword_registry.h"
#include "values/temporaries.h"
#include "values/value.h"

namespace qv {

namespace {

ValueStack &Stack() { return *current::valueStack; }

}  // namespace

Lookup DirectEvaluator::CallBuiltinFunction(const NameToken &name) {
    const KeywordRegistry *registry = Registry();
    const BuiltinDescriptor *row =
        registry ? registry->BuiltinForValue(static_cast<int>(name.token)) : nullptr;
    if (!row) return Lookup::NotFound;
    TypeCode result = BuiltinResultType(*row, name.typeCharacter);
    if (BuiltinBlocked(name.token))
        ReportAt(ErrorCode::ThisLanguageFeatureHasBeen, name.column);
    else if (!row->result)
        ReportAt(ErrorCode::SubsCannotUsedInExpressions, name.column);
    else if (!result)
        ReportAt(ErrorCode::FunctionDefinedWithDifferentValue, name.column);
    if (failed_) return Lookup::Failed;
    uint32_t start = Stack().Depth();
    if (!PushDefault(result)) {
        Report(ErrorCode::OutOfMemory);
        return Lookup::Failed;
    }
    int positions[kMaxBuiltinArguments];
    int pushed = 0;
    if (BuiltinArguments(*row, positions, &pushed)) {
        Value *arguments[kMaxBuiltinArguments] = {};
        for (int i = 0; i < pushed; ++i) {
            Value *v = Stack().Top(static_cast<uint32_t>(pushed - i));
            arguments[positions[i]] = v->IsMissing() ? nullptr : v;
        }
        qv::CallBuiltin(*row, arguments, Stack().Top(static_cast<uint32_t>(pushed) + 1));
        Stack().Pop(static_cast<uint32_t>(pushed));
        if (!Failed()) return Lookup::Found;
    }
    Stack().PopTo(start);
    failed_ = true;
    return Lookup::Failed;
}

// `(` arguments `)` or none: each argument is evaluated, offered to the positions from
// the next one on, and adapted to the position it takes. positions receives the
// position of each argument pushed, in order.
bool DirectEvaluator::BuiltinArguments(const BuiltinDescriptor &row, int *positions, int *pushed) {
    int count = row.ArgumentCount();
    int position = 0;
    uint32_t given = 0;
    if (lexer_.Accept(Token::LeftParen)) {
        while (!EndsArgumentList(lexer_.Current())) {
            if (lexer_.Current() == Token::Comma) {
                // An empty argument: only an optional position may stay empty.
                if (position >= count || !row.Optional(position)) {
                    Report(ErrorCode::ExpressionDoesNotMatchParameter);
                    return false;
                }
                ++position;
                lexer_.Advance();
                continue;
            }
            if (position >= count) {
                Report(ErrorCode::WrongNumberParameters);
                return false;
            }
            if (!Evaluate()) return false;
            ErrorCode refused = ErrorCode::ExpressionDoesNotMatchParameter;
            int at = BuiltinArgumentPosition(row, position, Stack().Top(1)->TypeOf(), &refused);
            // Counted before any error, so the caller pops what was pushed.
            positions[(*pushed)++] = at < 0 ? 0 : at;
            if (at < 0) {
                Report(refused);
                return false;
            }
            AdaptBuiltinArgument(row.arguments[at]);
            if (Failed()) return false;
            given |= 1u << at;
            position = at + 1;
            if (!lexer_.Accept(Token::Comma)) break;
            if (EndsArgumentList(lexer_.Current())) {
                Report(ErrorCode::ExpectingExpression);
                return false;
            }
        }
        if (!lexer_.Accept(Token::RightParen)) {
            Report(ErrorCode::Expecting, TokenText(Token::RightParen));
            return false;
        }
    }
    for (int i = 0; i < count; ++i)
        if (!(given & (1u << i)) && !row.Optional(i)) {
            Report(ErrorCode::ExpressionDoesNotMatchParameter);
            return false;
        }
    return true;
}

}  // namespace qv
