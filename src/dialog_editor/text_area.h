// The macro editing area as the UserDialog editor meets it: an EDIT or RICHEDIT control
// read through its text and caret, and changed only through its selection and
// replace-selection (so that colouring and change tracking of the area apply).
#pragma once

#include <windows.h>

#include <string>

namespace qv::dialog_editor {

class DialogSource;

class TextArea {
public:
    explicit TextArea(HWND area) : area(area) {}

    HWND Window() const { return area; }
    std::wstring Text() const;
    // The 1-based line of the caret (the selection's start).
    int CaretLine() const;
    bool ReadOnly() const;

    // Replaces the block's lines with the block text (and, for a new block, the two
    // lines that declare and show the dialog).
    void WriteBlock(const DialogSource &source) const;
    // Appends text at the end and leaves the caret after it.
    void Append(const std::wstring &text) const;
    // Puts the caret at the start of a 1-based line and scrolls it into view.
    void PutCaretOnLine(int line) const;

private:
    // The character offset of the start of a 1-based line, or the end of the text.
    LRESULT LineStart(int line) const;
    LRESULT End() const;
    HWND area;
};

}  // namespace qv::dialog_editor
