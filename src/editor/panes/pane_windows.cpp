// The four debug panes as windows: Enter in the Immediate and Watch panes, watches, the
// Stack pane and the line it shows, the Loaded pane. The texts come from pane_text; this
// file only moves them in and out of the edit controls and calls the code unit.
#include <windows.h>

#include "editor/basic_editor.h"
#include "editor/shortcuts.h"

namespace qv::editor {

namespace {

enum Pane : int { kImmediate = 0, kWatch = 1, kStack = 2, kLoaded = 3 };

int LineCount(HWND pane) { return static_cast<int>(SendMessageW(pane, EM_GETLINECOUNT, 0, 0)); }

int CaretLine(HWND pane) {
    DWORD start = 0;
    SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(SendMessageW(pane, EM_LINEFROMCHAR, start, 0));
}

LRESULT LineStart(HWND pane, int line) { return SendMessageW(pane, EM_LINEINDEX, line, 0); }

std::wstring LineText(HWND pane, int line) {
    LRESULT first = LineStart(pane, line);
    if (first < 0) return L"";
    LRESULT length = SendMessageW(pane, EM_LINELENGTH, first, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    *reinterpret_cast<WORD *>(text.data()) = static_cast<WORD>(length + 1 < 0xFFFF ? length + 1 : 0xFFFF);
    LRESULT n = SendMessageW(pane, EM_GETLINE, line, reinterpret_cast<LPARAM>(text.data()));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

void PutCaret(HWND pane, LRESULT at) { SendMessageW(pane, EM_SETSEL, at, at); }

void ReplaceSelection(HWND pane, const std::wstring &text) {
    SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void Append(HWND pane, const std::wstring &text) {
    PutCaret(pane, GetWindowTextLengthW(pane));
    ReplaceSelection(pane, text);
}

// The caret's line of a list pane: the line before it when the caret is on the empty
// last line; -1 when the pane is empty.
int ChosenLine(HWND pane) {
    int line = CaretLine(pane);
    if (line > 0 && line == LineCount(pane) - 1 && LineText(pane, line).empty()) --line;
    return GetWindowTextLengthW(pane) == 0 ? -1 : line;
}

void SelectPaneLine(HWND pane, int line) {
    LRESULT first = LineStart(pane, line);
    if (first < 0) return;
    SendMessageW(pane, EM_SETSEL, first, first + SendMessageW(pane, EM_LINELENGTH, first, 0));
}

// The n-th (0-based) CR-ended name of stackLines.
std::wstring NthName(const std::wstring &names, int n) {
    size_t from = 0;
    for (int i = 0; i < n; ++i) {
        size_t cr = names.find(L'\r', from);
        if (cr == std::wstring::npos) return L"";
        from = cr + 1;
    }
    size_t cr = names.find(L'\r', from);
    return names.substr(from, cr == std::wstring::npos ? std::wstring::npos : cr - from);
}

std::wstring TextOf(HWND pane) {
    int length = GetWindowTextLengthW(pane);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int n = GetWindowTextW(pane, text.data(), length + 1);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

void ShowEvaluationError(BasicEditor &e) {
    std::wstring error = TakeAnsi(CU_ErrorDesc(e.codeUnit));
    if (!error.empty()) e.ShowStatus(error, true);
}

}  // namespace

panes::Evaluation BasicEditor::Evaluate(const std::wstring &expression, int depth) {
    if (!codeUnit) return {true, L""};
    std::wstring value = TakeAnsi(CU_Evaluate(codeUnit, Narrow(expression).c_str(), depth));
    std::wstring error = TakeAnsi(CU_ErrorDesc(codeUnit));
    if (!error.empty()) return {true, error};
    return {false, value};
}

// Add Watch evaluates in the innermost procedure, Quick Watch where the Stack pane points.
void BasicEditor::AddWatch(bool quick) {
    DWORD start = 0, end = 0;
    SendMessageW(editWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    int line = static_cast<int>(SendMessageW(editWindow, EM_LINEFROMCHAR, start, 0));
    LRESULT first = LineStart(editWindow, line);
    std::wstring expression = panes::ExpressionAt(LineText(editWindow, line), start - first, end - first);
    if (expression.empty()) return;
    panes::Evaluation value = Evaluate(expression, quick ? evalDepth : 0);
    if (!splitShown) {
        std::wstring shown = panes::ValueText(value, panes::ValuePlace::Box);
        ShowMessage(panes::WatchLine(expression, shown), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (quick && value.failed) ShowStatus(value.text, true);
    int pane = quick ? kImmediate : kWatch;
    HWND text = PaneWindow(pane);
    std::wstring shown = panes::ValueText(value, quick ? panes::ValuePlace::Immediate : panes::ValuePlace::Watch);
    SendMessageW(text, EM_SETSEL, LineStart(text, LineCount(text) - 1), -1);
    ReplaceSelection(text, panes::WatchLine(expression, shown) + L"\r\n");
    ShowPane(pane, true);
}

void BasicEditor::RefreshWatch() {
    HWND pane = PaneWindow(kWatch);
    std::wstring text = panes::RefreshedWatchText(
        TextOf(pane), [this](const std::wstring &expression) { return Evaluate(expression, 0); });
    SetWindowTextW(pane, text.c_str());
}

// The stack from the innermost procedure out; a full path shows as its file name.
void BasicEditor::RefreshStack() {
    stackLines.clear();
    std::wstring text;
    long depth = codeUnit ? CU_StackDepth(codeUnit) : 0;
    for (long i = 0; i < depth; ++i) {
        std::wstring entry = TakeAnsi(CU_CallersLine(codeUnit, i));
        if (entry.empty()) break;
        stackLines += panes::StackMacroName(entry) + L"\r";
        text += panes::StackPaneLine(entry) + L"\r\n";
    }
    HWND pane = PaneWindow(kStack);
    SetWindowTextW(pane, text.c_str());
    SelectPaneLine(pane, 0);
    ShowStackLine();
}

// The chosen Stack line's procedure becomes the place of evaluation and its line is
// selected in its macro's sheet.
void BasicEditor::ShowStackLine() {
    if (!Break()) return;
    HWND pane = PaneWindow(kStack);
    int line = ChosenLine(pane);
    if (line < 0) return;
    SelectPaneLine(pane, line);
    evalDepth = static_cast<short>(line);
    std::wstring name = panes::UnquotedName(NthName(stackLines, line));
    Sheet *sheet = name.empty() ? nullptr : sheets.Named(StoredSheetName(name));
    if (!sheet && !name.empty() && (Styles() & BES_MULTISHEET) && OpenMacro(name, false))
        sheet = &sheets.Current();
    long number = panes::StackLineNumber(LineText(pane, line));
    if (!sheet || number <= 0) {
        ShowPane(kStack, false);
        DWORD start = 0;
        SendMessageW(editWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
        SendMessageW(editWindow, EM_SETSEL, start, start);
        ShowStatus(L"Can't show a line in another macro.");
        return;
    }
    if (sheet != &sheets.Current()) MakeCurrent(sheets.PositionOf(sheet));
    SelectEditLine(number);
}

void BasicEditor::RefreshLoaded() {
    std::wstring text;
    for (long i = 0; codeUnit && i < 10000; ++i) {
        std::wstring name = TakeAnsi(CU_LoadedMacroName(codeUnit, i));
        if (name.empty()) break;
        if (!panes::InternalName(name)) text += name + L"\r\n";
    }
    HWND pane = PaneWindow(kLoaded);
    SetWindowTextW(pane, text.c_str());
    PutCaret(pane, 0);
}

void BasicEditor::OpenLoadedLine() {
    HWND pane = PaneWindow(kLoaded);
    int line = ChosenLine(pane);
    std::wstring name = line < 0 ? L"" : LineText(pane, line);
    if (name.empty()) {
        MessageBeep(0);
        return;
    }
    OpenMacro(panes::UnquotedName(name), true);
}

// Enter never splits the line: the work of the line is queued and the caret waits at its
// start, with an empty line below when it was the last.
void BasicEditor::PaneEnter(int pane) {
    HWND text = PaneWindow(pane);
    int line = CaretLine(text);
    if (line == LineCount(text) - 1) Append(text, L"\r\n");
    PutCaret(text, LineStart(text, line));
    QueueUpdate(pane == kImmediate ? kUpdateImmediateEnter : kUpdateWatchEnter);
}

void BasicEditor::ImmediateEnter() {
    HWND pane = PaneWindow(kImmediate);
    int line = CaretLine(pane);
    panes::ImmediateWork work = panes::ReadImmediateLine(LineText(pane, line));
    if (work.kind == panes::LineKind::Nothing) return;
    ClearStatusText();
    switch (work.kind) {
    case panes::LineKind::Evaluate: {
        panes::Evaluation value = Evaluate(work.text, evalDepth);
        if (line + 1 >= LineCount(pane)) Append(pane, L"\r\n");
        bool last = line + 2 >= LineCount(pane);
        LRESULT next = LineStart(pane, line + 1);
        SendMessageW(pane, EM_SETSEL, next, next + SendMessageW(pane, EM_LINELENGTH, next, 0));
        ReplaceSelection(pane, panes::ValueText(value, panes::ValuePlace::Immediate) + (last ? L"\r\n" : L""));
        PutCaret(pane, LineStart(pane, line + 2));
        if (value.failed) ShowStatus(value.text, true);
        return;
    }
    case panes::LineKind::Trace:
        traceOn = !traceOn;
        Append(pane, traceOn ? L"TRACE ON\r\n" : L"TRACE OFF\r\n");
        return;
    case panes::LineKind::Assign:
        PutCaret(pane, LineStart(pane, line + 1));
        CU_EvaluatePut(codeUnit, Narrow(work.text).c_str(), evalDepth, Narrow(work.value).c_str());
        break;
    default:
        // Debug.Print output of the call lands after everything else.
        PutCaret(pane, GetWindowTextLengthW(pane));
        TakeAnsi(CU_Evaluate(codeUnit, Narrow(L"Call " + work.text).c_str(), evalDepth));
        break;
    }
    ShowEvaluationError(*this);
}

void BasicEditor::WatchEnter() {
    HWND pane = PaneWindow(kWatch);
    int line = CaretLine(pane);
    RefreshWatch();
    LRESULT next = LineStart(pane, line + 1);
    PutCaret(pane, next >= 0 ? next : GetWindowTextLengthW(pane));
}

// Before the pane's own procedure: Enter in Immediate and Watch, pasting into the list
// panes (ignored).
bool BasicEditor::PaneMessageBefore(int pane, UINT message, WPARAM wParam) {
    if (message == WM_CHAR && (wParam == L'\r' || wParam == L'\n') && (pane == kImmediate || pane == kWatch)) {
        PaneEnter(pane);
        return true;
    }
    return message == WM_PASTE && (pane == kStack || pane == kLoaded);
}

// After the pane's own procedure has moved the caret: a click or key in the Stack pane
// shows its line, in the Loaded pane opens its macro.
// Shortcut keys never get here: the shortcut handler has taken them before.
void BasicEditor::PaneMessageAfter(int pane, UINT message, WPARAM wParam) {
    bool chosen = message == WM_LBUTTONUP ||
                  (message == WM_KEYDOWN && !IsModifierKey(static_cast<int>(wParam)));
    if (!chosen) return;
    if (pane == kStack) ShowStackLine();
    else if (pane == kLoaded) OpenLoadedLine();
}

}  // namespace qv::editor
