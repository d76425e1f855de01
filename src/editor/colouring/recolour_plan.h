// Which lines to recolour, and how, after an edit, a caret move or before a run: the
// decisions of incremental colouring, over line numbers only (1-based).
//
// The line being typed on is shown plain (mode 0) until the caret leaves it, so typing
// never recolours the line under the caret; the line of the last error is shown red
// (mode 2) until the next run or until it is edited away.
#pragma once

namespace qv::editor {

enum class RecolourMode { Plain = 0, Colour = 1, Error = 2 };

struct Recolour {
    int first = 0;
    int last = 0;
    RecolourMode mode = RecolourMode::Colour;

    friend bool operator==(const Recolour &, const Recolour &) = default;
};

// A sheet's two marks; 0 means none.
struct LineMarks {
    int plainLine = 0;
    int errorLine = 0;
};

// At most four steps, in the order they are applied; no allocation.
class RecolourPlan {
public:
    static constexpr int kMaxSteps = 4;

    // Ignores an empty range (last < first) or first 0, as recolouring does.
    void Add(int first, int last, RecolourMode mode);
    int Count() const { return count; }
    const Recolour &operator[](int index) const { return steps[index]; }

private:
    Recolour steps[kMaxSteps];
    int count = 0;
};

// After a change of the text: `lineDifference` lines were inserted (positive) or
// deleted (negative), and the caret is on `caretLine`. Updates the marks.
RecolourPlan PlanTextChange(LineMarks &marks, int caretLine, int lineDifference);

// After a selection change: leaving the plain line colours it again.
RecolourPlan PlanCaretMove(LineMarks &marks, int caretLine);

// Before a macro starts: the plain and error lines get their colours back.
RecolourPlan PlanMacroStart(LineMarks &marks);

// The line of a new error is shown red; an older error line is coloured again.
RecolourPlan PlanErrorLine(LineMarks &marks, int line);

// Whether a stream of lines first to last reaches the end of the document of
// `lineCount` lines: last is the last line, or the only line after it is empty.
bool RangeReachesEnd(int last, int lineCount, bool lastLineEmpty);

}  // namespace qv::editor
