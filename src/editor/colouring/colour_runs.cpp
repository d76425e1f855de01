// Colour runs from the scanner's pieces, and their {n}text form.
#include "editor/colouring/colour_runs.h"

#include "editor/colouring/colour_scanner.h"

namespace qv::editor {

// Turns the scanner's pieces into shown text with colour runs, and writes those runs as {n}text.
// ColourText pulls pieces until End and hands each to Append, which lengthens the last run when
// the colour repeats, so neighbouring runs differ in colour and leave no gaps. StyledText then
// reads each run as a slice of the shown text.
void ColouredText::Append(int colour, std::wstring_view text) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().colour == colour) runs.back().length += text.size();
    else runs.push_back({colour, shown.size(), text.size()});
    shown.append(text);
}

ColouredText ColourText(std::wstring_view text, const KeywordSets &sets) {
    using Kind = ColourPiece::Kind;
    ColouredText out;
    ColourScanner scanner(text, sets);
    for (ColourPiece piece = scanner.Next(); piece.kind != Kind::End; piece = scanner.Next()) {
        int base = scanner.InComment() ? kCommentColour : 0;
        switch (piece.kind) {
        case Kind::Char: out.Append(base, std::wstring_view(&piece.c, 1)); break;
        case Kind::Tab: out.Append(base, L"\t"); break;
        case Kind::LineEnd: out.Append(0, L"\r\n"); break;
        case Kind::Keyword:
            // The dot stays black: ".Left" in set 1 gives "." in colour 0, then "Left" in colour
            // 1.
            if (piece.dot) out.Append(0, L".");
            out.Append(piece.colour, piece.word);
            break;
        case Kind::CommentOpen: out.Append(kCommentColour, piece.word); break;
        case Kind::End: break;
        }
    }
    return out;
}

std::wstring StyledText(const ColouredText &coloured) {
    std::wstring out;
    int colour = 0;
    for (const ColourRun &run : coloured.runs) {
        std::wstring_view text(coloured.shown.data() + run.start, run.length);
        for (wchar_t c : text) {
            // Forgetting the colour here makes a comment on the next line state its {4} again.
            if (c == L'\r' || c == L'\n') {
                colour = 0;
            } else if (run.colour != colour) {
                colour = run.colour;
                out += L'{';
                out += static_cast<wchar_t>(L'0' + colour);
                out += L'}';
            }
            out += c;
            if (c == L'{') out += L'{';
        }
    }
    return out;
}

}  // namespace qv::editor
