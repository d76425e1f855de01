// Reading and changing the macro editing area by its messages.
#include "dialog_editor/text_area.h"

#include "dialog_editor/source/dialog_source.h"

namespace qv::dialog_editor {

// Reads an edit control's text, caret line and read-only style, and writes by setting a selection
// and replacing it. Callers count lines from 1 and the messages from 0; LineStart converts between
// them and falls back on End past the last line. End finds the text's length by selecting
// everything, so it disturbs the caret, and a caller that wants the old caret line must ask
// CaretLine before writing.
std::wstring TextArea::Text() const {
    int length = GetWindowTextLengthW(area);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(area, text.data(), length + 1);
    // The reported length can exceed what is copied, so the returned count decides; this also
    // drops the null's place.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

int TextArea::CaretLine() const {
    DWORD start = 0, end = 0;
    SendMessageW(area, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(SendMessageW(area, EM_LINEFROMCHAR, start, 0)) + 1;
}

bool TextArea::ReadOnly() const { return (GetWindowLongW(area, GWL_STYLE) & ES_READONLY) != 0; }

// Offsets come from the control itself, which counts a line end as it stores it.
LRESULT TextArea::End() const {
    SendMessageW(area, EM_SETSEL, 0, -1);
    DWORD start = 0, end = 0;
    SendMessageW(area, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return end;
}

LRESULT TextArea::LineStart(int line) const {
    LRESULT count = SendMessageW(area, EM_GETLINECOUNT, 0, 0);
    if (line - 1 >= count) return End();
    LRESULT at = SendMessageW(area, EM_LINEINDEX, line - 1, 0);
    return at < 0 ? End() : at;
}

void TextArea::WriteBlock(const DialogSource &source) const {
    LRESULT start = LineStart(source.firstLine);
    // Equal offsets replace nothing and make a new block a plain insertion.
    LRESULT end = source.isNew ? start : LineStart(source.lastLine + 1);
    std::wstring text = source.SaveText();
    // A block after a last line without a line end starts a line of its own.
    LRESULT total = End();
    if (start == total && total > 0 && source.isNew) {
        std::wstring all = Text();
        if (!all.empty() && all.back() != L'\n' && all.back() != L'\r') text.insert(0, L"\r\n");
    }
    // This must follow End, which left the whole text selected, or the replacement would take all
    // of it.
    SendMessageW(area, EM_SETSEL, start, end);
    SendMessageW(area, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TextArea::Append(const std::wstring &text) const {
    LRESULT end = End();
    SendMessageW(area, EM_SETSEL, end, end);
    SendMessageW(area, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TextArea::PutCaretOnLine(int line) const {
    LRESULT at = LineStart(line < 1 ? 1 : line);
    SendMessageW(area, EM_SETSEL, at, at);
    SendMessageW(area, EM_SCROLLCARET, 0, 0);
}

}  // namespace qv::dialog_editor
