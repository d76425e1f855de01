// Small pieces the statement families share: the end of a line, a condition taken off the
// ValueStack, keywords in listings.
#pragma once

#include "core/tokens.h"
#include "engine/expr_node.h"

namespace qv {

class Compiler;
class Lexer;
class TextBuffer;

// At the end of the line or at its comment.
bool AtLineEnd(Lexer &lexer);
// Text after a keyword that stands alone on its line reports 10564 "Unexpected text".
bool ExpectLineEnd(Compiler &compiler);
// Reads the Boolean on top of the ValueStack and pops it; false after an error.
bool TakeCondition(bool *value);
// The truth value of a condition: an element that computes it directly answers it at
// once; any other is executed (the record's state becoming evaluated first, so that a
// condition that suspends resumes by taking its value) and its value taken from the
// ValueStack. False after an error or while the condition is suspended.
bool TestCondition(ExprNode *condition, Progress &progress, int32_t evaluated, bool *value);
// A keyword as its token's text, and two of them with one blank between.
void ListKeyword(TextBuffer &out, Token keyword);
void ListKeywordPair(TextBuffer &out, Token first, Token second);

}  // namespace qv
