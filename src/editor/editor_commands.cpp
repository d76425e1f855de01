// The command table's actions and the refresh of the command states. A command runs
// only when enabled (Save is the one exception); a command whose subsystem is not part
// of this build stays disabled and, if forced, reports that it is not available.
#include <windows.h>

#include <commdlg.h>
#include <richedit.h>

#include "editor/basic_editor.h"
#include "editor/browser/object_browser.h"
#include "editor/find/find_replace.h"
#include "editor/printing/print_job.h"
#include "editor/toolbar/toolbar.h"
#include "host/dialog_editor_entry.h"

namespace qv::editor {

namespace {

using Action = void (*)(BasicEditor &, int number);

// The string of the engine's "not implemented" error.
constexpr int kNotImplementedMessage = 10902;

HWND Focused(BasicEditor &e) {
    HWND child = e.Child(e.focusedChild);
    return child ? child : e.editWindow;
}

void SendFocused(BasicEditor &e, UINT message) { SendMessageW(Focused(e), message, 0, 0); }

void Exit(BasicEditor &e, int) { PostMessageW(e.window, WM_CLOSE, 0, 0); }
void Undo(BasicEditor &e, int) { SendFocused(e, WM_UNDO); }
void Cut(BasicEditor &e, int) { SendFocused(e, WM_CUT); }
void Copy(BasicEditor &e, int) { SendFocused(e, WM_COPY); }
void Paste(BasicEditor &e, int) { SendMessageW(e.window, WM_PASTE, 0, 0); }
void Delete(BasicEditor &e, int) { SendFocused(e, WM_CLEAR); }
void SelectAll(BasicEditor &e, int) { SendMessageW(Focused(e), EM_SETSEL, 0, -1); }

// Selects the whole caret line, with its line end, and cuts it.
void CutLine(BasicEditor &e, int) {
    HWND text = Focused(e);
    DWORD start = 0, end = 0;
    SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    LRESULT line = SendMessageW(text, EM_LINEFROMCHAR, start, 0);
    LRESULT first = SendMessageW(text, EM_LINEINDEX, line, 0);
    LRESULT next = SendMessageW(text, EM_LINEINDEX, line + 1, 0);
    if (next < 0) next = first + SendMessageW(text, EM_LINELENGTH, first, 0);
    SendMessageW(text, EM_SETSEL, first, next);
    SendMessageW(text, WM_CUT, 0, 0);
}

void Font(BasicEditor &e, int) { e.ChooseFontCommand(); }

void Immediate(BasicEditor &e, int) {
    if (e.Design()) {
        e.SetView(BES_ALWAYSSPLIT, e.Styles() ^ BES_ALWAYSSPLIT);
        return;
    }
    e.ShowPane(0, true);
}
void ShowPaneCommand(BasicEditor &e, int number) { e.ShowPane(number - 121, true); }

void ToggleStyle(BasicEditor &e, int number) {
    static const unsigned bits[] = {BES_TOOLBAR, BES_STATUSBAR, BES_EDITBUTTONS, BES_ALWAYSSPLIT};
    unsigned bit = bits[number - 125];
    e.SetView(bit, e.Styles() ^ bit);
}

void New(BasicEditor &e, int) { e.NewSheet(); }
void Open(BasicEditor &e, int) { e.OpenWithDialog(); }
void Close(BasicEditor &e, int) { e.CloseSheet(); }
void Save(BasicEditor &e, int) { e.SaveSheet(e.sheets.Current()); }
void SaveAs(BasicEditor &e, int) { e.SaveSheetAs(e.sheets.Current()); }
void SaveAll(BasicEditor &e, int) { e.SaveAllSheets(); }
void OpenUses(BasicEditor &e, int) { e.OpenUses(); }
void CloseAll(BasicEditor &e, int) { e.CloseAllSheets(); }

void Run(BasicEditor &e, int) { e.RunMacro(); }
void Pause(BasicEditor &e, int) { e.PauseMacro(); }
void End(BasicEditor &e, int) { e.EndMacro(); }
void StepInto(BasicEditor &e, int) { e.StepInto(); }
void StepOver(BasicEditor &e, int) { e.StepOver(); }
void StepOut(BasicEditor &e, int) { e.StepOut(); }
void StepToCursor(BasicEditor &e, int) { e.StepToCursor(); }
void ToggleBreak(BasicEditor &e, int) { e.ToggleBreakCommand(); }
void QuickWatch(BasicEditor &e, int) { e.AddWatch(true); }
void AddWatch(BasicEditor &e, int) { e.AddWatch(false); }
void SetNextStatement(BasicEditor &e, int) { e.SetNextStatement(); }
void ShowNextStatement(BasicEditor &e, int) { e.ShowNextStatement(); }
void ShowSheet(BasicEditor &e, int number) { e.MakeCurrent(number - 143); }

std::string HelpFileOfLibrary() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(EditorInstance(), path, MAX_PATH);
    std::string file(path, n);
    size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.resize(dot + 1);
    return file + "HLP";
}

std::string UnitHelpFile(BasicEditor &e) {
    return e.codeUnit ? Narrow(TakeAnsi(CU_HelpFile(e.codeUnit))) : std::string();
}

void HelpContents(BasicEditor &e, int) {
    WinHelpA(e.window, HelpFileOfLibrary().c_str(), HELP_CONTENTS, 0);
}

void LanguageHelp(BasicEditor &e, int) {
    std::string file = UnitHelpFile(e);
    if (!file.empty()) WinHelpA(e.window, file.c_str(), HELP_CONTENTS, 0);
}

// The caret line of the focused child (at most 1023 characters), the caret's and the
// selection end's columns in it.
struct CaretLine {
    std::wstring text;
    size_t caret = 0, end = 0;
};

CaretLine ReadCaretLine(BasicEditor &e) {
    HWND text = Focused(e);
    DWORD start = 0, end = 0;
    SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    LRESULT line = SendMessageW(text, EM_LINEFROMCHAR, start, 0);
    LRESULT first = SendMessageW(text, EM_LINEINDEX, line, 0);
    wchar_t buffer[1024];
    *reinterpret_cast<WORD *>(buffer) = 1023;
    LRESULT n = SendMessageW(text, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer));
    return {std::wstring(buffer, n > 0 ? n : 0), start - first, end - first};
}

// The run of `partChar` characters around column `caret` of `line`.
template <typename Pred>
std::wstring RunAround(const std::wstring &line, size_t caret, Pred partChar) {
    size_t from = caret, to = caret;
    while (from > 0 && partChar(line[from - 1])) --from;
    while (to < line.size() && partChar(line[to])) ++to;
    return line.substr(from, to - from);
}

// The word at the caret: letters, digits and "_" on both sides of it.
std::wstring WordAtCaret(BasicEditor &e) {
    CaretLine line = ReadCaretLine(e);
    if (line.caret > line.text.size()) return L"";
    return RunAround(line.text, line.caret, [](wchar_t c) { return IsCharAlphaNumericW(c) || c == L'_'; });
}

std::wstring ExpressionAtCaret(BasicEditor &e) {
    CaretLine line = ReadCaretLine(e);
    return panes::ExpressionAt(line.text, line.caret, line.end);
}

void Browse(BasicEditor &e, int) {
    std::string expression = Narrow(ExpressionAtCaret(e));
    e.BeginModal();
    std::string paste = qv::browser::BrowseObjects(e.codeUnit, expression.c_str(), e.evalDepth, e.window);
    e.EndModal();
    // A paused macro's text stays as it runs: nothing is pasted into a locked sheet.
    if (paste.empty() || (e.Styles() & BES_EDITLOCKED)) return;
    std::wstring wide = Widen(paste.c_str());
    SetFocus(e.editWindow);
    SendMessageW(e.editWindow, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
}

void BeginModalOf(void *editor) { static_cast<BasicEditor *>(editor)->BeginModal(); }
void EndModalOf(void *editor) { static_cast<BasicEditor *>(editor)->EndModal(); }

qv::printing::ModalBracket Bracket(BasicEditor &e) { return {BeginModalOf, EndModalOf, &e}; }

void Print(BasicEditor &e, int) {
    qv::printing::PrintRequest request;
    request.owner = e.OwnerWindow();
    request.title = Narrow(e.title);
    request.sheetName = Narrow(e.sheets.Current().name);
    request.text = Narrow(e.EditText());
    request.font = e.font;
    request.modal = Bracket(e);
    qv::printing::PrintSheet(request);
}

void PrintSetup(BasicEditor &e, int) { qv::printing::PrintSetup(e.OwnerWindow(), Bracket(e)); }

void TopicSearch(BasicEditor &e, int) {
    std::wstring word = WordAtCaret(e);
    if (e.callbacks.help && e.callbacks.help(e.window, word.c_str())) return;
    std::string file = UnitHelpFile(e);
    std::string key = Narrow(word);
    if (!file.empty())
        WinHelpA(e.window, file.c_str(), HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(key.c_str()));
}

void Find(BasicEditor &e, int) { qv::find::OpenDialog(e, false); }
void Replace(BasicEditor &e, int) { qv::find::OpenDialog(e, true); }
void Again(BasicEditor &e, int) { qv::find::Again(e); }

void About(BasicEditor &e, int) {
    if (e.callbacks.about) {
        e.callbacks.about(e.window);
        return;
    }
    e.BeginModal();
    OA_QuorvelAboutBox(e.OwnerWindow(), Narrow(e.title).c_str(), 0);
    e.EndModal();
}

// The commands whose subsystems are not part of this build yet; they stay disabled.
void NotAvailable(BasicEditor &e, int) {
    e.ShowStatus(e.HelpText(kNotImplementedMessage), true);
}

// The UserDialog editor edits the editing area modally; the library installs it.
void UserDialog(BasicEditor &e, int) {
    DialogEditorEntry run = InstalledDialogEditor();
    if (!run) {
        NotAvailable(e, 0);
        return;
    }
    e.BeginModal();
    run(e.editWindow);
    e.EndModal();
}

// The actions, one per command from 100 to 156.
constexpr Action kActions[kCommandCount] = {
    New, Open, Close, Save,                                  // 100 to 103
    SaveAs, SaveAll, Print, PrintSetup,                      // 104 to 107
    Exit, Undo, Cut, Copy, Paste, Delete, CutLine, SelectAll,  // 108 to 115
    UserDialog, Find, Replace, Again,                        // 116 to 119
    Font, Immediate, ShowPaneCommand, ShowPaneCommand, ShowPaneCommand,  // 120 to 124
    ToggleStyle, ToggleStyle, ToggleStyle, ToggleStyle,      // 125 to 128
    Run, Pause, End,                                         // 129 to 131
    StepInto, StepOver, StepOut, StepToCursor,               // 132 to 135
    ToggleBreak, QuickWatch, AddWatch, Browse,               // 136 to 139
    SetNextStatement, ShowNextStatement, OpenUses, CloseAll,  // 140 to 143
    ShowSheet, ShowSheet, ShowSheet, ShowSheet, ShowSheet,   // 144 to 148
    ShowSheet, ShowSheet, ShowSheet, ShowSheet,              // 149 to 152
    HelpContents, LanguageHelp, TopicSearch, About,          // 153 to 156
};

bool ClipboardHasText() {
    return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT);
}

}  // namespace

bool BasicEditor::CommandEnabled(int number) const {
    return IsCommand(number) && (enabledCommands & CommandBit(number));
}

bool BasicEditor::RunCommand(int number, bool evenWhenDisabled) {
    if (!IsCommand(number)) return false;
    bool save = number == CommandNumber(Command::Save);
    if (!CommandEnabled(number) && !save && !evenWhenDisabled) return false;
    // An action that runs a message loop may see the control destroyed.
    HWND self = window;
    kActions[number - kFirstCommand](*this, number);
    if (From(self) != this) return IsBuilt(number);
    QueueUpdate(kUpdateCommands);
    return IsBuilt(number);
}

CommandContext BasicEditor::Context() const {
    CommandContext c;
    c.styles = Styles();
    c.codeUnit = codeUnit != nullptr;
    if (codeUnit) {
        c.idle = CU_IsIdle(codeUnit) != 0;
        c.executing = CU_IsActive(codeUnit) != 0;
        c.stopped = CU_IsStopped(codeUnit) != 0;
    }
    c.loadedNotRun = loadedNotRun;
    c.loadMode = loadMode;
    c.focusedChild = focusedChild;
    HWND focused = Child(focusedChild);
    if (!focused) focused = editWindow;
    c.editLocked = (c.styles & BES_EDITLOCKED) != 0;
    c.focusedLocked = focused == editWindow ? c.editLocked
                                            : (GetWindowLongW(focused, GWL_STYLE) & ES_READONLY) != 0;
    c.focusedCanUndo = SendMessageW(focused, EM_CANUNDO, 0, 0) != 0;
    DWORD start = 0, end = 0;
    SendMessageW(focused, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    c.focusedSelection = start != end;
    c.focusedHasText = GetWindowTextLengthW(focused) > 0;
    c.clipboardText = ClipboardHasText();
    c.toolbarShown = (c.styles & BES_TOOLBAR) != 0;
    c.sheetModified = sheets.Current().modified;
    c.richEdit = richEdit;
    return c;
}

void BasicEditor::RefreshCommands() {
    UpdateEditLock();
    CommandSet old = enabledCommands;
    enabledCommands = qv::editor::RefreshCommands(Context(), old);
    CommandSet changed = old ^ enabledCommands;
    HWND toolbar = Child(kToolbarId);
    for (int number = kFirstCommand; number <= kLastCommand; ++number)
        if (changed & CommandBit(number))
            SendMessageW(toolbar, TBM_ENABLE, number, (enabledCommands & CommandBit(number)) != 0);
    if (changed) RecomposeCaption();
}

void BasicEditor::QueueUpdate(unsigned short bits) {
    pendingUpdates |= bits;
    if (pendingUpdates & kUpdatePosted) return;
    pendingUpdates |= kUpdatePosted;
    PostMessageW(window, BEM_UPDATE, 0, 0);
}

// In the documented order: Immediate Enter, Watch Enter, Watch values (while the Watch
// pane shows; otherwise the request waits), the Loaded list, the command states.
void BasicEditor::PerformUpdates() {
    unsigned short work = pendingUpdates;
    pendingUpdates = work & kUpdateWatchValues && visiblePane != 1 ? kUpdateWatchValues : 0;
    if (work & kUpdateImmediateEnter) ImmediateEnter();
    if (work & kUpdateWatchEnter) WatchEnter();
    else if ((work & kUpdateWatchValues) && visiblePane == 1) RefreshWatch();
    if (work & kUpdateLoaded) RefreshLoaded();
    if (work & kUpdateCommands) RefreshCommands();
}

void BasicEditor::ChooseFontCommand() {
    LOGFONTW logical = {};
    if (font) GetObjectW(font, sizeof logical, &logical);
    CHOOSEFONTW choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = OwnerWindow();
    choose.lpLogFont = &logical;
    choose.Flags = CF_FIXEDPITCHONLY | CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    BeginModal();
    BOOL chosen = ChooseFontW(&choose);
    EndModal();
    if (!chosen) return;
    logical.lfItalic = FALSE;
    if (HFONT made = CreateFontIndirectW(&logical)) ApplyFont(made, true);
}

}  // namespace qv::editor
