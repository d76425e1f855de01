// The pieces the statement families share.
#include "language/statements/statement_support.h"

#include "core/condition_flags.h"
#include "core/current.h"
#include "core/raise.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "language/compiler.h"
#include "language/token_table.h"
#include "values/value.h"

namespace qv {

bool AtLineEnd(Lexer &lexer) {
    return lexer.Current() == Token::EndOfLine || lexer.Current() == Token::Apostrophe;
}

bool ExpectLineEnd(Compiler &compiler) {
    if (AtLineEnd(compiler.Lex())) return true;
    compiler.Error(ErrorCode::UnexpectedText);
    return false;
}

bool TakeCondition(bool *value) {
    Value *top = current::valueStack->Top();
    *value = top->GetBoolean() != VARIANT_FALSE;
    // The value is popped before the error check, so a read that raises an error still leaves the
    // stack without the condition.
    current::valueStack->Pop();
    return !ErrorPending();
}

bool TestCondition(ExprNode *condition, Progress &progress, int32_t evaluated, bool *value) {
    // A resumed call arrives with the state already at evaluated and skips to taking the value;
    // going through the block again would evaluate the condition twice.
    if (progress.state != evaluated) {
        int truth = condition->DirectTruth();
        // Any answer but kTruthPushed is final and leaves nothing to pop here; kTruthPushed sends
        // the condition through Execute.
        if (truth != kTruthPushed) {
            *value = truth == kTruthTrue;
            // A failure also sets the value to false, so callers must test the result first.
            return truth != kTruthFailed;
        }
        progress.state = evaluated;
        if (!condition->Execute()) return false;
    }
    return TakeCondition(value);
}

void ListKeyword(TextBuffer &out, Token keyword) { out.Append(TokenText(keyword)); }

void ListKeywordPair(TextBuffer &out, Token first, Token second) {
    out.Append(TokenText(first));
    out.Append(L' ');
    out.Append(TokenText(second));
}

}  // namespace qv
