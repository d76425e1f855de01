// The editing behaviour that belongs to a sheet's text: the editor's own one-line undo,
// the indent Enter carries over, block indent and outdent with Tab, copying the caret
// line when nothing is selected, and break points that follow inserted and deleted lines.
#include <windows.h>

#include <richedit.h>

#include "editor/basic_editor.h"
#include "editor/sheets/line_edits.h"

namespace qv::editor {

namespace {

struct Selection {
    DWORD start = 0, end = 0;
};

Selection SelectionOf(HWND text) {
    Selection s;
    SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&s.start), reinterpret_cast<LPARAM>(&s.end));
    return s;
}

long LineFromChar(HWND text, DWORD at) { return static_cast<long>(SendMessageW(text, EM_LINEFROMCHAR, at, 0)); }
long LineStart(HWND text, long line) { return static_cast<long>(SendMessageW(text, EM_LINEINDEX, line, 0)); }
long LineCount(HWND text) { return static_cast<long>(SendMessageW(text, EM_GETLINECOUNT, 0, 0)); }

// The text of a 0-based line without its line end; empty past the last line.
std::wstring LineText(HWND text, long line) {
    long start = LineStart(text, line);
    if (start < 0) return std::wstring();
    long length = static_cast<long>(SendMessageW(text, EM_LINELENGTH, start, 0));
    if (length <= 0) return std::wstring();
    // The first character of the buffer tells the control its size.
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    buffer[0] = static_cast<wchar_t>(length + 1 > 0xFFFF ? 0xFFFF : length + 1);
    LRESULT n = SendMessageW(text, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(n < 0 ? 0 : (n > length ? length : n));
    return buffer;
}

void Replace(HWND text, long from, long to, const std::wstring &with) {
    SendMessageW(text, EM_SETSEL, from, to);
    SendMessageW(text, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(with.c_str()));
}

bool PutOnClipboard(HWND owner, const std::wstring &text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    bool put = false;
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void *data = GlobalLock(memory)) {
            CopyMemory(data, text.c_str(), bytes);
            GlobalUnlock(memory);
            put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        if (!put) GlobalFree(memory);
    }
    CloseClipboard();
    return put;
}

}  // namespace

// A caret arriving on another line captures that line, so a change there can be undone.
void BasicEditor::SelectionChanged() {
    if (!richEdit || lineUndoActive || loadingText) return;
    Sheet &sheet = sheets.Current();
    long line = LineFromChar(editWindow, SelectionOf(editWindow).start) + 1;
    if (line == sheet.snapshotLine) return;
    sheet.snapshotLine = line;
    sheet.snapshotText = LineText(editWindow, line - 1);
    sheet.snapshotModified = sheet.modified;
}

// After a change of `delta` lines with the caret on `caretLine` (1-based): a change
// within one line can be undone; break points follow inserted and deleted lines.
void BasicEditor::FollowTextChange(long caretLine, long delta) {
    if (!richEdit) return;
    Sheet &sheet = sheets.Current();
    if (!lineUndoActive) {
        sheet.undoLine = delta == 0 ? sheet.snapshotLine : 0;
        sheet.undoText = sheet.snapshotText;
        sheet.undoModified = sheet.snapshotModified;
    }
    DWORD caret = SelectionOf(editWindow).start;
    bool atLineStart = LineStart(editWindow, caretLine - 1) == static_cast<long>(caret);
    FollowLineChange(sheet.breakPoints, FirstChangedLine(caretLine, atLineStart, delta), delta);
}

bool BasicEditor::CanUndoLine(const Sheet &sheet) const { return richEdit && sheet.undoLine != 0; }

// Puts the recorded line back and keeps what it replaced, so a second undo redoes.
bool BasicEditor::UndoLine() {
    Sheet &sheet = sheets.Current();
    if (!CanUndoLine(sheet) || (Styles() & BES_EDITLOCKED)) return false;
    long line = sheet.undoLine - 1;
    long start = LineStart(editWindow, line);
    if (start < 0) {
        sheet.undoLine = 0;
        return false;
    }
    std::wstring replaced = LineText(editWindow, line);
    bool modifiedNow = sheet.modified;
    lineUndoActive = true;
    Replace(editWindow, start, start + static_cast<long>(replaced.size()), sheet.undoText);
    SendMessageW(editWindow, EM_SETSEL, start, start + static_cast<long>(sheet.undoText.size()));
    lineUndoActive = false;
    sheet.snapshotLine = sheet.undoLine;
    sheet.snapshotText = sheet.undoText;
    sheet.undoText = std::move(replaced);
    sheet.modified = sheet.undoModified;
    sheet.undoModified = modifiedNow;
    sheet.snapshotModified = sheet.modified;
    SendMessageW(editWindow, EM_SETMODIFY, sheet.modified, 0);
    RecomposeCaption();
    QueueUpdate(kUpdateCommands);
    return true;
}

// Enter repeats the leading blanks and tabs of the line it ended.
void BasicEditor::IndentNewLine() {
    Selection s = SelectionOf(editWindow);
    long line = LineFromChar(editWindow, s.start);
    if (line < 1 || s.start != s.end || LineStart(editWindow, line) != static_cast<long>(s.start)) return;
    std::wstring previous = LineText(editWindow, line - 1);
    std::wstring indent(LeadingIndent(previous));
    if (!indent.empty()) SendMessageW(editWindow, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(indent.c_str()));
}

// Tab over a selection of several lines indents each of them by one tab; with Shift it
// outdents them. The lines stay selected and the view stays where it was.
void BasicEditor::IndentBlock(bool outdent) {
    if (Styles() & BES_EDITLOCKED) {
        MessageBeep(0);
        return;
    }
    Selection s = SelectionOf(editWindow);
    long endLine = LineFromChar(editWindow, s.end);
    LineRange lines = BlockLines(LineFromChar(editWindow, s.start), endLine,
                                 LineStart(editWindow, endLine) == static_cast<long>(s.end));
    long firstVisible = static_cast<long>(SendMessageW(editWindow, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(editWindow, WM_SETREDRAW, FALSE, 0);
    for (long line = lines.first; line <= lines.last; ++line) {
        long start = LineStart(editWindow, line);
        if (!outdent) {
            Replace(editWindow, start, start, L"\t");
            continue;
        }
        size_t width = OutdentWidth(LineText(editWindow, line));
        if (width) Replace(editWindow, start, start + static_cast<long>(width), L"");
    }
    long from = LineStart(editWindow, lines.first);
    long to = LineStart(editWindow, lines.last + 1);
    if (to < 0) to = GetWindowTextLengthW(editWindow);
    SendMessageW(editWindow, EM_SETSEL, from, to);
    long nowVisible = static_cast<long>(SendMessageW(editWindow, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(editWindow, EM_LINESCROLL, 0, firstVisible - nowVisible);
    SendMessageW(editWindow, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(editWindow, nullptr, TRUE);
}

// Copy with nothing selected copies the caret line and a line end.
bool BasicEditor::CopyCaretLine(HWND text) {
    Selection s = SelectionOf(text);
    if (s.start != s.end) return false;
    if (!PutOnClipboard(text, LineText(text, LineFromChar(text, s.start)) + L"\r\n")) MessageBeep(0);
    return true;
}

bool BasicEditor::TabOverLines() const {
    Selection s = SelectionOf(editWindow);
    return s.start != s.end && LineFromChar(editWindow, s.start) != LineFromChar(editWindow, s.end);
}

long BasicEditor::EditLineCount() const { return LineCount(editWindow); }

}  // namespace qv::editor
