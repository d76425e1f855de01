// The text rules of a sheet; see line_edits.h.
#include "editor/sheets/line_edits.h"

#include <algorithm>

namespace qv::editor {

size_t OutdentWidth(std::wstring_view line) {
    size_t blanks = 0;
    while (blanks < 4 && blanks < line.size() && line[blanks] == L' ') ++blanks;
    // Two blanks and a tab give 3. After four blanks a tab stays, as the full width is already
    // reached.
    if (blanks < 4 && blanks < line.size() && line[blanks] == L'\t') return blanks + 1;
    return blanks;
}

std::wstring_view LeadingIndent(std::wstring_view line) {
    size_t n = 0;
    while (n < line.size() && (line[n] == L' ' || line[n] == L'\t')) ++n;
    return line.substr(0, n);
}

LineRange BlockLines(long startLine, long endLine, bool endAtLineStart) {
    if (endAtLineStart && endLine > startLine) --endLine;
    return {startLine, endLine};
}

long FirstChangedLine(long caretLine, bool caretAtLineStart, long delta) {
    if (delta > 0) return caretLine - delta;
    return delta < 0 && caretAtLineStart ? caretLine - 1 : caretLine;
}

void FollowLineChange(std::vector<long> &breakPoints, long first, long delta) {
    if (delta == 0) return;
    if (delta < 0) {
        long lastDeleted = first - delta;
        std::erase_if(breakPoints, [&](long line) { return line > first && line <= lastDeleted; });
    }
    for (long &line : breakPoints)
        if (line > first) line += delta;
}

}  // namespace qv::editor
