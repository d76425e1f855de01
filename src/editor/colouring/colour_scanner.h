// The line colouring rules as a scanner: macro text in, a sequence of pieces out (copied
// characters, keywords with their set, comment openings, tabs and line ends). The RTF
// stream and the colour runs of the tests both read this one sequence.
#pragma once

#include <cstddef>
#include <string_view>

#include "editor/colouring/keyword_set.h"

namespace qv::editor {

// Colour indexes of the generated text; 0 is black, 1 to 3 the keyword sets.
constexpr int kCommentColour = 4;

struct ColourPiece {
    enum class Kind { Char, Tab, LineEnd, Keyword, CommentOpen, End };
    Kind kind = Kind::End;
    wchar_t c = 0;                  // Char
    int colour = 0;                 // Keyword: its set
    const wchar_t *word = nullptr;  // Keyword, CommentOpen: the text shown
    bool dot = false;               // Keyword: a "." written before the word
    bool closesComment = false;     // LineEnd, End: a comment is open and ends here
};

class ColourScanner {
public:
    ColourScanner(std::wstring_view text, const KeywordSets &sets) : text(text), sets(sets) {}

    // The next piece; Kind::End once the text is exhausted (and from then on).
    ColourPiece Next();

    bool InComment() const { return inComment; }

private:
    ColourPiece LineEnd();
    ColourPiece Copy(wchar_t c);
    bool WordStart(wchar_t c) const;
    ColourPiece Word(wchar_t c);

    std::wstring_view text;
    const KeywordSets &sets;
    size_t at = 0;
    bool inComment = false;
    bool inString = false;
    bool inBracket = false;
    wchar_t last = L' ';  // the last character copied; generated markup counts as a blank
};

}  // namespace qv::editor
