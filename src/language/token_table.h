// The lexer's two process-wide tables, both computed at compile time from the token list:
// the character classes (which kind of token a character begins) and the keyword hash
// (2048 slots of token numbers, keyed by a case-blind sum of the low five bits of the
// characters). Being constant data, they exist exactly once per process and need no
// start-up order or locking.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/tokens.h"

namespace qv {

constexpr int kKeywordHashSlots = 2048;

// The class of a character: a punctuation token number, Token::Operator for the first
// character of a two-character operator, Token::LiteralNumber for digits,
// Token::LiteralString for the quotation mark, Token::Id for letters and "[",
// Token::Other for everything else (including every code above 255).
Token CharacterClass(wchar_t c);

// The hash of a text: characters at even positions add their code masked with 31, those
// at odd positions that times 16; the sum masked with 2047.
unsigned KeywordHash(const wchar_t *text, size_t length);

// The keyword whose table text equals the text without regard to case, else Token::Id.
Token LookupKeyword(const wchar_t *text, size_t length);
Token LookupKeyword(const wchar_t *text);

// The token number in a slot of the keyword hash (0: empty); for tests of its layout.
uint16_t KeywordHashSlot(int slot);

}  // namespace qv
