// The editing area as the colouring sees it: a RichEdit 1.0 control whose lines are
// selected, streamed in as RTF, painted in one colour or given their paragraph marks.
// Lines are 1-based, as the sheets count them.
#pragma once

#include <windows.h>

#include <richedit.h>

#include <string>
#include <vector>

#include "editor/colouring/colour_table.h"
#include "editor/colouring/rtf_stream.h"

namespace qv::editor {

// Scrolls the area so that `line` (0-based) is its first visible line. The control
// scrolls by the height of its default format, which after a stream of formatted text
// need not be the lines' own, so the distance is corrected until the line is reached.
void ScrollToFirstLine(HWND area, long line);

// While it lives the area sends no notifications and is hidden without redraw; on its
// end the selection, both scroll positions, the visibility, the modified flag and the
// event mask come back, so a programmatic recolouring is neither an edit nor a move.
class QuietView {
public:
    explicit QuietView(HWND area);
    ~QuietView();
    QuietView(const QuietView &) = delete;
    QuietView &operator=(const QuietView &) = delete;

private:
    HWND area;
    LPARAM eventMask;
    CHARRANGE selection = {};
    LRESULT firstLine;
    int horizontal;
    bool visible;
    bool modified;
};

class RichArea {
public:
    explicit RichArea(HWND area) : area(area) {}

    int LineCount() const;
    // The line of the caret (the active end of the selection).
    int CaretLine() const;
    // Character position of the start of a line; the end of the text past the last one.
    LONG LineStart(int line) const;
    bool LastLineEmpty() const;

    // Selects from the start of `first` to the start of the line after `last`.
    void SelectLines(int first, int last) const;
    void SelectAll() const;
    // Empties the area, from the end backwards a block of lines at a time: the control
    // renumbers every later line for each piece it deletes, so one deletion of a long
    // coloured text would take time growing with the square of its length.
    void Clear() const;
    // The text of the selection, lines ended as the control ends them.
    std::wstring SelectedText() const;

    // What the RTF header states: the selection's character and paragraph formats.
    RtfLayout Layout() const;
    // Streams `stream` in over the selection (or the whole text); false on failure.
    bool StreamIn(RtfStream &stream, bool selection) const;
    void PaintSelection(COLORREF colour) const;

    // Lines first to last get the marker indent and no numbering; then each listed line
    // among them gets its bullet (indent 0). The selection is changed.
    void MarkParagraphs(int first, int last, int markerIndent, const std::vector<long> &bullets) const;
    // The whole text's character and paragraph formats, as the editor's font gives them.
    void SetFormats(const CHARFORMATW &character, const PARAFORMAT &paragraph) const;
    // One line's break-point bullet (indent 0) or its marker indent without one.
    void SetBullet(int line, bool bullet, int markerIndent) const;

    HWND Window() const { return area; }

private:
    HWND area;
};

}  // namespace qv::editor
