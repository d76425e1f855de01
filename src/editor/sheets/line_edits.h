// The editing rules that belong to a sheet's text, over strings and line numbers only:
// what Shift+Tab takes from a line, the indent Enter carries over, and how break points
// follow inserted and deleted lines.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace qv::editor {

// The leading characters Shift+Tab removes: four blanks, or up to three blanks and the
// tab after them, or else whatever leading blanks (fewer than four) there are.
size_t OutdentWidth(std::wstring_view line);

// The leading blanks and tabs of a line, which Enter repeats on the new line.
std::wstring_view LeadingIndent(std::wstring_view line);

// The lines a block indent or outdent changes, 0-based, from the lines of the
// selection's two ends: a selection that ends at the start of a line leaves that line out.
struct LineRange {
    long first = 0;
    long last = 0;
};
LineRange BlockLines(long startLine, long endLine, bool endAtLineStart);

// The first changed line of an edit that changed the line count by `delta`, from the
// caret line after it: the caret line, less `delta` when lines were inserted. A deletion
// that leaves the caret at a line start began at a line start, so the line there now
// holds the text of the first line after the deleted ones: the line before it counts as
// the first changed one, and the deleted lines' break points go rather than the
// surviving line's.
long FirstChangedLine(long caretLine, bool caretAtLineStart, long delta);

// After a change that inserted (`delta` > 0) or deleted (`delta` < 0) lines, with the
// first changed line `first` (1-based): break points on deleted lines are dropped and
// those after them move by `delta`, so none lands on a line that did not carry one.
void FollowLineChange(std::vector<long> &breakPoints, long first, long delta);

}  // namespace qv::editor
