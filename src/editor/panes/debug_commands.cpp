// The debugger's commands over the code unit's primitives: the four step commands,
// break points toggled from the editing area and sent at each start, and moving and
// showing the next statement. The engine steps one line per CU_Step; stepping over or
// out of a call is a loop of CU_Run down to a depth followed by CU_Step.
#include <windows.h>

#include <richedit.h>

#include <algorithm>

#include "editor/basic_editor.h"

namespace qv::editor {

namespace {

bool HasBreakPoint(const Sheet &sheet, long line) {
    return std::find(sheet.breakPoints.begin(), sheet.breakPoints.end(), line) != sheet.breakPoints.end();
}

void ToggleInList(Sheet &sheet, long line) {
    auto at = std::find(sheet.breakPoints.begin(), sheet.breakPoints.end(), line);
    if (at == sheet.breakPoints.end()) sheet.breakPoints.push_back(line);
    else sheet.breakPoints.erase(at);
}

// The macro the engine is in, quoted; the one last started while the engine names none.
std::string CurrentMacro(BasicEditor &e) {
    std::wstring name = TakeAnsi(CU_MacroName(e.codeUnit));
    if (name.empty()) name = e.runningMacro;
    return Narrow(panes::QuotedName(name));
}

bool InInternalMacro(BasicEditor &e) {
    return panes::InternalName(panes::UnquotedName(TakeAnsi(CU_MacroName(e.codeUnit))));
}

// Whether the engine holds that sheet's macro, so that its break points can be set.
bool Loaded(BasicEditor &e, const Sheet &sheet) {
    for (long i = 0; i < 10000; ++i) {
        std::wstring name = TakeAnsi(CU_LoadedMacroName(e.codeUnit, i));
        if (name.empty()) return false;
        std::wstring stored = StoredSheetName(panes::UnquotedName(name));
        if (CompareStringOrdinal(stored.c_str(), -1, sheet.name.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
    }
    return false;
}

// Step Into's remainder: out of the engine's own macros, each run to the current depth
// and one step, until the step lands in a macro of the user's.
void StepThroughInternal(BasicEditor &e, bool stepped) {
    while (stepped && InInternalMacro(e))
        stepped = CU_Run(e.codeUnit, CU_StackDepth(e.codeUnit)) && CU_Step(e.codeUnit);
    CU_Stop(e.codeUnit);
}

}  // namespace

// Every sheet's break points go to the engine; one it refuses is dropped from its sheet.
// A refusal leaves the started macro stopped before its first line and fails the start.
bool BasicEditor::SendBreakPoints() {
    if (!richEdit) return true;
    bool refused = false;
    for (int i = 1; i <= sheets.Count(); ++i) {
        Sheet &sheet = *sheets.At(i);
        // A sheet whose macro the engine does not hold keeps its break points for its own run.
        if (sheet.breakPoints.empty() || !Loaded(*this, sheet)) continue;
        std::string name = Narrow(panes::QuotedName(sheet.name));
        std::vector<long> sent = sheet.breakPoints;
        sheet.breakPoints.clear();
        for (long line : sent) {
            if (CU_ToggleBreak(codeUnit, name.c_str(), line)) sheet.breakPoints.push_back(line);
            else refused = true;
        }
        if (&sheet == &sheets.Current())
            for (long line : sent)
                if (!HasBreakPoint(sheet, line)) ShowMarkers(line);
    }
    if (!refused) return true;
    if (!loadMode) {
        CU_Step(codeUnit);
        CU_Stop(codeUnit);
    }
    ShowMessage(L"One or more invalid break points cleared.", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// The engine would stop again at a break point on the line it stands on, so that one is
// lifted for the step.
bool BasicEditor::StepOnce() {
    long line = CU_LineNum(codeUnit);
    if (!HasBreakPoint(sheets.Current(), line)) return CU_Step(codeUnit) != 0;
    std::string name = CurrentMacro(*this);
    CU_ToggleBreak(codeUnit, name.c_str(), line);
    bool stepped = CU_Step(codeUnit) != 0;
    CU_ToggleBreak(codeUnit, name.c_str(), line);
    return stepped;
}

// A macro a step left on a break-point line would stop there again at once when run on:
// that line is stepped past first, as a step from it would.
bool BasicEditor::StepOffBreakPoint() {
    if (!HasBreakPoint(sheets.Current(), CU_LineNum(codeUnit))) return true;
    return StepOnce();
}

void BasicEditor::StepInto() {
    if (!StartOrContinue()) return;
    StepThroughInternal(*this, StepOnce());
}

void BasicEditor::StepOver() {
    if (!StartOrContinue()) return;
    if (InInternalMacro(*this)) return StepThroughInternal(*this, StepOnce());
    long line = CU_LineNum(codeUnit), depth = CU_StackDepth(codeUnit);
    bool stepped = StepOnce();
    while (stepped) {
        long now = CU_StackDepth(codeUnit);
        if (now < depth || (now == depth && CU_LineNum(codeUnit) != line)) break;
        stepped = CU_Run(codeUnit, depth + 1) && CU_Step(codeUnit);
    }
    CU_Stop(codeUnit);
}

void BasicEditor::StepOut() {
    if (!StartOrContinue()) return;
    if (InInternalMacro(*this)) return StepThroughInternal(*this, StepOnce());
    long depth = CU_StackDepth(codeUnit);
    bool stepped = StepOnce();
    while (stepped && CU_StackDepth(codeUnit) >= depth)
        stepped = CU_Run(codeUnit, depth) && CU_Step(codeUnit);
    CU_Stop(codeUnit);
}

// A break point for the caret line lives only for this run to it.
void BasicEditor::StepToCursor() {
    if (!StartOrContinue()) return;
    long line = EditCaretLine();
    std::string name = CurrentMacro(*this);
    bool kept = HasBreakPoint(sheets.Current(), line);
    bool temporary = !kept && CU_ToggleBreak(codeUnit, name.c_str(), line) != 0;
    if (kept || temporary) {
        if (StepOnce()) CU_Run(codeUnit, 0);
        if (temporary) CU_ToggleBreak(codeUnit, name.c_str(), line);
    } else {
        ShowMessage(L"Unreachable line.", MB_OK | MB_ICONEXCLAMATION);
    }
    CU_Stop(codeUnit);
}

// In design state the sheet's list alone changes; otherwise the engine must agree first,
// so that the list and the running macro's break points stay the same.
void BasicEditor::ToggleBreakCommand() {
    if (!richEdit) return;
    long line = EditCaretLine();
    LRESULT first = SendMessageW(editWindow, EM_LINEINDEX, line - 1, 0);
    SendMessageW(editWindow, EM_SETSEL, first, first);
    Sheet &sheet = sheets.Current();
    bool toggled = Design() ||
                   CU_ToggleBreak(codeUnit, Narrow(panes::QuotedName(sheet.name)).c_str(), line) != 0;
    if (!toggled) {
        ShowStatus(L"Break point not set.", true);
        return;
    }
    ToggleInList(sheet, line);
    ShowMarkers(line);
}

void BasicEditor::SetNextStatement() {
    CU_LineNumPut(codeUnit, EditCaretLine());
    RefreshStack();
    ShowNextStatement();
}

void BasicEditor::ShowNextStatement() {
    SendMessageW(PaneWindow(2), EM_SETSEL, 0, 0);
    ShowStackLine();
}

// A bullet at the start of a break-point line; every other line keeps the marker indent.
// The paragraph format is set with notifications off and the view kept where it was.
void BasicEditor::ShowMarkers(long line) {
    if (!richEdit || line < 1) return;
    LRESULT first = SendMessageW(editWindow, EM_LINEINDEX, line - 1, 0);
    if (first < 0) return;
    bool bullet = HasBreakPoint(sheets.Current(), line);
    LRESULT mask = SendMessageW(editWindow, EM_GETEVENTMASK, 0, 0);
    SendMessageW(editWindow, EM_SETEVENTMASK, 0, 0);
    CHARRANGE kept = {};
    SendMessageW(editWindow, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    LRESULT top = SendMessageW(editWindow, EM_GETFIRSTVISIBLELINE, 0, 0);
    BOOL modified = static_cast<BOOL>(SendMessageW(editWindow, EM_GETMODIFY, 0, 0));
    SendMessageW(editWindow, WM_SETREDRAW, FALSE, 0);
    SendMessageW(editWindow, EM_SETSEL, first, first);
    PARAFORMAT format = {};
    format.cbSize = sizeof format;
    format.dwMask = PFM_NUMBERING | PFM_STARTINDENT;
    format.wNumbering = bullet ? PFN_BULLET : 0;
    format.dxStartIndent = bullet ? 0 : markerIndent;
    SendMessageW(editWindow, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    SendMessageW(editWindow, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    LRESULT nowTop = SendMessageW(editWindow, EM_GETFIRSTVISIBLELINE, 0, 0);
    if (nowTop != top) SendMessageW(editWindow, EM_LINESCROLL, 0, top - nowTop);
    SendMessageW(editWindow, EM_SETMODIFY, modified, 0);
    SendMessageW(editWindow, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(editWindow, nullptr, TRUE);
    SendMessageW(editWindow, EM_SETEVENTMASK, 0, mask);
}

// The whole line, scrolled into view.
void BasicEditor::SelectEditLine(long line) {
    LRESULT first = SendMessageW(editWindow, EM_LINEINDEX, line - 1, 0);
    if (first < 0) return;
    LRESULT length = SendMessageW(editWindow, EM_LINELENGTH, first, 0);
    SendMessageW(editWindow, EM_SETSEL, first, first + length);
    SendMessageW(editWindow, EM_SCROLLCARET, 0, 0);
}

long BasicEditor::EditCaretLine() const {
    DWORD start = 0;
    SendMessageW(editWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<long>(SendMessageW(editWindow, EM_LINEFROMCHAR, start, 0)) + 1;
}

}  // namespace qv::editor
