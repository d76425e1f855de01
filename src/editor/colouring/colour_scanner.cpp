// The colouring rules: comments, strings, bracketed names and keyword lookup at word
// starts. Flags never outlive a line, so any range of whole lines scans exactly as it
// does inside the whole text.
#include "editor/colouring/colour_scanner.h"

namespace qv::editor {

namespace {

bool IsRem(const wchar_t *word) {
    return (word[0] | 32) == L'r' && (word[1] | 32) == L'e' && (word[2] | 32) == L'm' &&
           word[3] == 0;
}

}  // namespace

ColourPiece ColourScanner::LineEnd() {
    ColourPiece piece;
    piece.kind = ColourPiece::Kind::LineEnd;
    piece.closesComment = inComment;
    inComment = inString = inBracket = false;
    last = L' ';
    return piece;
}

ColourPiece ColourScanner::Copy(wchar_t c) {
    ColourPiece piece;
    piece.kind = ColourPiece::Kind::Char;
    piece.c = c;
    last = c;
    return piece;
}

bool ColourScanner::WordStart(wchar_t c) const {
    return (c == L'.' || IsWordChar(c)) && !IsWordChar(last);
}

ColourPiece ColourScanner::Word(wchar_t c) {
    const wchar_t *word = nullptr;
    size_t length = 0;
    int set = sets.Find(text.substr(at - 1), &word, &length);
    if (set == 0) return Copy(c);
    ColourPiece piece;
    last = L' ';
    at += length - 1;
    piece.word = word;
    if (c != L'.' && IsRem(word)) {
        piece.kind = ColourPiece::Kind::CommentOpen;
        inComment = true;
        return piece;
    }
    piece.kind = ColourPiece::Kind::Keyword;
    piece.colour = set;
    piece.dot = c == L'.';
    return piece;
}

ColourPiece ColourScanner::Next() {
    while (at < text.size()) {
        wchar_t c = text[at++];
        if (c == L'\n') return LineEnd();
        // A CR ending a line is dropped; a bare CR ends the line as LF does, so a text
        // with bare CR line ends colours as its CR LF form.
        if (c == L'\r') {
            if (at < text.size() && text[at] == L'\n') continue;
            return LineEnd();
        }
        if (c == L'\t') {
            last = L' ';
            ColourPiece piece;
            piece.kind = ColourPiece::Kind::Tab;
            return piece;
        }
        if (c == L'"' && !inComment && !inBracket) inString = !inString;
        else if (!inString && !inComment && !inBracket) {
            if (c == L'\'') {
                inComment = true;
                last = L' ';
                ColourPiece piece;
                piece.kind = ColourPiece::Kind::CommentOpen;
                piece.word = L"'";
                return piece;
            }
            if (c == L'[') inBracket = true;
            else if (WordStart(c) && sets.Built()) return Word(c);
        }
        return Copy(c);
    }
    ColourPiece end;
    end.closesComment = inComment;
    inComment = false;
    return end;
}

}  // namespace qv::editor
