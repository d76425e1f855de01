// The editor and its code unit: starting, pausing and ending the current sheet's macro,
// and the code unit's notifications, Debug.Print output and DoEvents as the editor's
// CallBack receives them.
#include <windows.h>

#include "editor/basic_editor.h"

namespace qv::editor {

namespace {

// The notification codes of the code unit that the editor reacts to.
enum Notification : short {
    kError = 0,
    kStarted = 1,
    kEnded = 2,
    kPaused = 3,
    kResumed = 4,
    kModalBegin = 6,
    kModalEnd = 7,
    kModalOther = 8,
    kLoaded = 9,
    kUnloaded = 10,
    kTopModalBegin = 11,
    kTopModalEnd = 12,
};

void CollapseSelectionToLineStart(BasicEditor &e) {
    DWORD start = 0;
    SendMessageW(e.editWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    LRESULT line = SendMessageW(e.editWindow, EM_LINEFROMCHAR, start, 0);
    LRESULT first = SendMessageW(e.editWindow, EM_LINEINDEX, line, 0);
    SendMessageW(e.editWindow, EM_SETSEL, first, first);
}

void CollapseSelection(BasicEditor &e) {
    DWORD start = 0;
    SendMessageW(e.editWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    SendMessageW(e.editWindow, EM_SETSEL, start, start);
}

void AppendToPane(HWND pane, const std::wstring &text) {
    int end = GetWindowTextLengthW(pane);
    SendMessageW(pane, EM_SETSEL, end, end);
    SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

bool BasicEditor::StartOrContinue() {
    if (!codeUnit || CU_IsPaused(codeUnit)) return false;
    if (CU_IsActive(codeUnit)) return true;
    CollapseSelectionToLineStart(*this);
    ClearStatusText();
    if (Break()) return CU_Continue(codeUnit) != 0;
    for (int i = 1; i <= sheets.Count(); ++i) sheets.At(i)->errorLine = 0;
    std::wstring quoted = panes::QuotedName(sheets.Current().name);
    std::string name = Narrow(quoted);
    bool started = loadMode ? CU_Load(codeUnit, name.c_str()) != 0 : CU_Start(codeUnit, name.c_str()) != 0;
    if (!started) return false;
    runningMacro = quoted;
    if (loadMode) {
        loadedNotRun = true;
        Notified(kStarted, true);
    }
    return SendBreakPoints();
}

void BasicEditor::RunMacro() {
    bool fromBreak = Break();
    if (!StartOrContinue()) return;
    if (fromBreak && !StepOffBreakPoint()) return RefreshCommands();
    if (!loadMode || !loadedNotRun) CU_Run(codeUnit, traceOn ? -1 : 0);
    RefreshCommands();
}

void BasicEditor::PauseMacro() {
    if (!codeUnit) return;
    if (CU_IsActive(codeUnit) || (loadedNotRun && !CU_IsStopped(codeUnit))) CU_Stop(codeUnit);
}

void BasicEditor::EndMacro() {
    if (!codeUnit) return;
    if (loadedNotRun && CU_IsIdle(codeUnit)) {
        CU_Unload(codeUnit, Narrow(runningMacro).c_str());
        loadedNotRun = false;
        Notified(kEnded, true);
        return;
    }
    CU_HaltAll(codeUnit);
}

void BasicEditor::Notified(short type, bool own) {
    RefreshCommands();
    // While a macro stays loaded, the engine's start and end belong to host calls into it.
    if (loadedNotRun && !own && (type == kStarted || type == kEnded)) return;
    bool modal = type == kModalBegin || type == kModalEnd || type == kModalOther ||
                 type == kTopModalBegin || type == kTopModalEnd;
    if (modal) {
        if (type == kModalBegin || type == kTopModalBegin) BringWindowToTop(OwnerWindow());
        if (callbacks.notify) callbacks.notify(window, type);
        return;
    }
    if (codeUnit && CU_Evaluating(codeUnit)) return;
    if (callbacks.notify) callbacks.notify(window, type);
    unsigned styles = Styles();
    switch (type) {
    case kError: ShowError(); break;
    case kStarted:
        if (loadedNotRun || (styles & BES_ALWAYSSPLIT)) ShowSplit(true);
        if (loadedNotRun) {
            RefreshStack();
            QueueUpdate(kUpdateLoaded | kUpdateWatchValues);
        }
        ShowStatus(loadedNotRun ? L"Loaded." : L"Running...");
        RecomposeCaption();
        break;
    case kEnded:
        if (traceOn) {
            AppendToPane(PaneWindow(0), L"TRACE OFF\r\n");
            traceOn = false;
        }
        if (!(styles & BES_ALWAYSSPLIT)) ShowSplit(false);
        RecomposeCaption();
        ShowStatus(L"Idle.");
        SetWindowTextW(PaneWindow(2), L"");
        CollapseSelection(*this);
        runningMacro.clear();
        break;
    case kPaused:
        // The status first: showing the stopped line may put its own message there.
        ShowSplit(true);
        RecomposeCaption();
        ShowStatus(L"Paused.");
        RefreshStack();
        QueueUpdate(kUpdateLoaded | kUpdateWatchValues);
        break;
    case kResumed:
        evalDepth = 0;
        RecomposeCaption();
        SetWindowTextW(PaneWindow(2), L"");
        ShowStatus(L"Running...");
        break;
    case kLoaded: case kUnloaded:
        if (styles & BES_MULTISHEET) QueueUpdate(kUpdateLoaded);
        break;
    }
    InvalidateRect(Child(kTabbarId), nullptr, FALSE);
}

// The error's macro becomes the current sheet with the caret at the error; a macro that
// cannot be shown gets a message box instead.
void BasicEditor::ShowError() {
    std::wstring macro = TakeAnsi(CU_ErrorMacroName(codeUnit));
    long line = CU_ErrorLineNum(codeUnit);
    long offset = CU_ErrorOffset(codeUnit);
    std::wstring description = TakeAnsi(CU_ErrorDesc(codeUnit));
    std::wstring unquoted = panes::UnquotedName(macro);
    Sheet *sheet = sheets.Named(StoredSheetName(unquoted));
    if (!sheet && (Styles() & BES_MULTISHEET) && OpenMacro(unquoted, false))
        sheet = &sheets.Current();
    if (sheet && line > 0) {
        MakeCurrent(sheets.PositionOf(sheet));
        LRESULT first = SendMessageW(editWindow, EM_LINEINDEX, line - 1, 0);
        if (first >= 0) {
            LRESULT length = SendMessageW(editWindow, EM_LINELENGTH, first, 0);
            if (offset < 0) SendMessageW(editWindow, EM_SETSEL, first, first + length);
            else SendMessageW(editWindow, EM_SETSEL, first + offset, first + offset);
            SendMessageW(editWindow, EM_SCROLLCARET, 0, 0);
        }
        sheet->errorLine = line;
        ShowStatus(description, true);
        return;
    }
    std::wstring text = TakeAnsi(CU_ErrorLine(codeUnit));
    if (offset >= 0 && static_cast<size_t>(offset) <= text.size()) text.insert(offset, L"<here>");
    ShowMessage(macro + L"#" + std::to_wstring(line) + L": " + text + L"\n" + description,
               MB_OK | MB_ICONSTOP);
}

void BasicEditor::DebugPrint(const std::wstring &text) {
    if (callbacks.debugPrint) callbacks.debugPrint(window, text.c_str());
    ShowPane(0, false);
    HWND pane = PaneWindow(0);
    panes::FittedPrint fitted = panes::FitDebugPrint(static_cast<size_t>(GetWindowTextLengthW(pane)), text);
    if (fitted.emptyPane) SetWindowTextW(pane, L"");
    AppendToPane(pane, fitted.text);
}

void BasicEditor::DoEvents() {
    if (callbacks.doEvents) callbacks.doEvents(window);
    else PumpMessages();
}

// Up to 100 waiting messages; a quit message is posted again and ends the loop.
void PumpMessages() {
    MSG msg;
    for (int i = 0; i < 100 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace qv::editor
