// Incremental recolouring decisions.
#include "editor/colouring/recolour_plan.h"

namespace qv::editor {

void RecolourPlan::Add(int first, int last, RecolourMode mode) {
    if (first <= 0 || last < first || count == kMaxSteps) return;
    steps[count++] = {first, last, mode};
}

RecolourPlan PlanTextChange(LineMarks &marks, int caretLine, int lineDifference) {
    RecolourPlan plan;
    int inserted = lineDifference > 0 ? lineDifference : 0;
    int deleted = lineDifference < 0 ? -lineDifference : 0;
    // Inserted lines end at the caret; deleted ones were joined into the caret line.
    int firstChanged = caretLine - inserted;
    if (marks.errorLine >= firstChanged && marks.errorLine <= firstChanged + deleted)
        marks.errorLine = 0;
    else if (marks.errorLine > firstChanged)
        marks.errorLine += lineDifference;
    // Every changed line but the caret line; that one waits until the caret leaves it.
    int first = firstChanged == caretLine ? firstChanged + 1 : firstChanged;
    int last = caretLine - 1;
    if (caretLine != marks.plainLine) {
        // An old plain line among the changed lines is coloured with them, not twice.
        if (marks.plainLine < first || marks.plainLine > last)
            plan.Add(marks.plainLine, marks.plainLine, RecolourMode::Colour);
        plan.Add(caretLine, caretLine, RecolourMode::Plain);
        marks.plainLine = caretLine;
    } else if (deleted) {
        plan.Add(caretLine, caretLine, RecolourMode::Plain);
    }
    plan.Add(first, last, RecolourMode::Colour);
    return plan;
}

RecolourPlan PlanCaretMove(LineMarks &marks, int caretLine) {
    RecolourPlan plan;
    if (marks.plainLine == 0 || marks.plainLine == caretLine) return plan;
    plan.Add(marks.plainLine, marks.plainLine, RecolourMode::Colour);
    marks.plainLine = 0;
    return plan;
}

RecolourPlan PlanMacroStart(LineMarks &marks) {
    RecolourPlan plan;
    plan.Add(marks.plainLine, marks.plainLine, RecolourMode::Colour);
    if (marks.errorLine != marks.plainLine)
        plan.Add(marks.errorLine, marks.errorLine, RecolourMode::Colour);
    marks = LineMarks();
    return plan;
}

RecolourPlan PlanErrorLine(LineMarks &marks, int line) {
    RecolourPlan plan;
    if (marks.errorLine != line) plan.Add(marks.errorLine, marks.errorLine, RecolourMode::Colour);
    plan.Add(line, line, RecolourMode::Error);
    marks.errorLine = line;
    if (marks.plainLine == line) marks.plainLine = 0;
    return plan;
}

bool RangeReachesEnd(int last, int lineCount, bool lastLineEmpty) {
    return last >= lineCount || (last + 1 == lineCount && lastLineEmpty);
}

}  // namespace qv::editor
