// Appending to a String variable where it is: the variable's BSTR keeps room after its
// text, so that building a text by n appends costs time in proportion to the text.
//
// The BSTR stays a complete BSTR at every moment: its length prefix is the exact length
// of the text and a zero follows the text, so it can be read, passed to a host or a
// server and freed as any other. Only the room after the zero is extra; its size is the
// size of the task allocator's block, which every BSTR is.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

class Value;

// One text to append. It may lie inside the string appended to (s = s & s).
struct TextPiece {
    const wchar_t *text;
    UINT length;
};

// The text `&` takes from an operand with a String on its left: a String value's own
// text, read where it is, or the operand resolved and converted by the & rules into
// *scratch (initialised; the caller clears it). Null and Empty give no text. False
// after an error (raised).
bool ConcatenationPiece(Value *operand, VARIANT *scratch, TextPiece *piece);

// Appends the pieces to *slot in one step, growing its block to at least twice the new
// length when the room after the text is too small. False when memory ran out (raised;
// *slot is unchanged).
bool AppendPieces(BSTR *slot, const TextPiece *pieces, int count);

}  // namespace qv
