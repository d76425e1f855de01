// The editor control's object: one per "_QuorvelBasicEditor" window. It owns the code
// unit it runs macros on (it is that unit's CallBack), the sheets, the child windows
// and the command states. The window procedure only routes messages to it.
#pragma once

#include <windows.h>

#include <string>

#include "editor/caption.h"
#include "editor/command_rules.h"
#include "editor/editor_layout.h"
#include "editor/panes/pane_text.h"
#include "editor/sheets/sheet.h"
#include "editor/tabbar/tabbar.h"
#include "quorvel.h"
#include "quorvel/editor.h"

namespace qv::editor {

// The host's function pointers (set with BEM_SET...CALLBACK).
struct HostCallbacks {
    QV_ABOUTCALLBACK about = nullptr;
    QV_DEBUGPRINTCALLBACK debugPrint = nullptr;
    QV_DOEVENTSCALLBACK doEvents = nullptr;
    QV_HELPCALLBACK help = nullptr;
    QV_NOTIFYCALLBACK notify = nullptr;
    QV_WINDOWCALLBACK window = nullptr;
    QV_STATUSCALLBACK status = nullptr;
};

// Work queued for the deferred-update message, as bits of pendingUpdates.
enum PendingUpdate : unsigned short {
    kUpdateCommands = 1,
    kUpdateImmediateEnter = 2,
    kUpdateWatchEnter = 4,
    kUpdateWatchValues = 8,
    kUpdateLoaded = 16,
    kUpdatePosted = 0x8000,
};

class BasicEditor final : public TabOwner {
public:
    // The object of a control window (the second 32-bit slot of its window data).
    static BasicEditor *From(HWND window);

    explicit BasicEditor(HWND window);
    ~BasicEditor();
    BasicEditor(const BasicEditor &) = delete;
    BasicEditor &operator=(const BasicEditor &) = delete;

    bool Create(const CREATESTRUCTW &create);  // the children; false fails the creation
    void Destroy();                            // WM_DESTROY

    // State.
    unsigned Styles() const;
    bool TopLevel() const;
    RunState State() const;
    bool Design() const;
    bool Break() const;
    CommandContext Context() const;
    bool CommandEnabled(int number) const;

    // Commands (editor_commands.cpp).
    bool RunCommand(int number, bool evenWhenDisabled = false);
    void RefreshCommands();
    void QueueUpdate(unsigned short bits);
    void PerformUpdates();

    // Layout and view.
    void Layout();
    void SetView(unsigned mask, unsigned values);
    void ShowSplit(bool show);
    void ShowPane(int pane, bool focus);
    HWND Child(int id) const { return GetDlgItem(window, id); }
    HWND PaneWindow(int pane) const { return Child(kImmediateId + pane); }
    int VisiblePane() const { return visiblePane; }
    void BeginSplitterDrag(POINT point);
    void TrackSplitter(POINT point);
    void EndSplitterDrag(POINT point);
    bool OverSplitter(POINT point) const;

    // Caption and status.
    void SetTitle(const std::wstring &text);
    void RecomposeCaption();
    std::wstring Caption() const;
    std::wstring HelpText(int number) const;
    long ShowStatus(const std::wstring &text, bool beep = false);
    void ClearStatusText() { ShowStatus(L""); }
    int ShowMessage(const std::wstring &text, UINT flags, const wchar_t *caption = nullptr);
    HWND OwnerWindow() const;
    void BeginModal();
    void EndModal();

    // Menus (editor_menus.cpp).
    void BuildMenuBar();
    void InitMenu(HMENU menu);
    void InitPopup(HMENU popup, bool menuBar);
    void ShowContextMenu(POINT screenPoint, bool fromMouse);
    void MenuSelect(UINT item, UINT flags, HMENU menu);

    // Keys and focus (editor_keys.cpp).
    bool ShortcutKey(int virtualKey, bool execute);
    void ChildFocused(int id);
    void ChildLostFocus();
    void SetChildFocus();

    // Sheets and text.
    std::wstring EditText() const;
    void LoadSheetText(const std::wstring &text);
    Sheet *AddressedSheet();
    bool OpenMacro(const std::wstring &name, bool report);
    bool OpenAnotherSheet(bool report);
    bool AddSheet(bool report);
    bool CurrentSheetRunning() const;
    void MakeCurrent(int position);
    void NewMacroText(Sheet &sheet);
    std::wstring ReadMacro(const std::wstring &name, bool &found);
    void SetSheetModified(Sheet &sheet, bool modified);
    void TextChanged();
    void UpdateEditLock();

    // Editing the text (editor_line_edits.cpp).
    void SelectionChanged();
    void FollowTextChange(long caretLine, long delta);
    bool CanUndoLine(const Sheet &sheet) const;
    bool UndoLine();
    void IndentNewLine();
    void IndentBlock(bool outdent);
    bool CopyCaretLine(HWND text);
    bool TabOverLines() const;
    long EditLineCount() const;

    // Macro files (editor_files.cpp). Each answers false when the operation stopped:
    // cancelled by the user or failed (after its message).
    std::wstring SheetText(const Sheet &sheet) const;
    bool SavePrompt();
    bool SaveSheet(Sheet &sheet);
    bool SaveSheetAs(Sheet &sheet);
    bool WriteSheet(Sheet &sheet, const std::wstring &path);
    bool SaveAllSheets();
    bool NewSheet();
    bool OpenWithDialog();
    enum class Closed { Cancelled, Removed, Emptied };
    Closed CloseSheet();
    bool CloseAllSheets();
    bool OpenUses();
    bool FileDialog(bool save, std::wstring &name);

    // The engine (editor_run.cpp).
    bool StartOrContinue();
    void RunMacro();
    void PauseMacro();
    void EndMacro();
    void Notified(short type, bool own = false);
    void DebugPrint(const std::wstring &text);
    void DoEvents();
    void ShowError();

    // Debugging (panes/debug_commands.cpp): stepping, break points, the next statement.
    bool SendBreakPoints();
    bool StepOnce();
    bool StepOffBreakPoint();
    void StepInto();
    void StepOver();
    void StepOut();
    void StepToCursor();
    void ToggleBreakCommand();
    void SetNextStatement();
    void ShowNextStatement();
    void ShowMarkers(long line);  // the break-point bullet of one line of the current sheet
    void SelectEditLine(long line);
    long EditCaretLine() const;  // 1-based

    // The debug panes (panes/pane_windows.cpp).
    panes::Evaluation Evaluate(const std::wstring &expression, int depth);
    void AddWatch(bool quick);
    void RefreshWatch();
    void RefreshStack();
    void ShowStackLine();
    void RefreshLoaded();
    void OpenLoadedLine();
    void PaneEnter(int pane);
    void ImmediateEnter();
    void WatchEnter();
    bool PaneMessageBefore(int pane, UINT message, WPARAM wParam);
    void PaneMessageAfter(int pane, UINT message, WPARAM wParam);

    // Closing (editor_window.cpp).
    bool CanClose();
    void Close();
    void ReleaseCodeUnit();

    // Fonts.
    void ApplyFont(HFONT newFont, bool owned);
    void ChooseFontCommand();

    // TabOwner.
    int ShownTabs() const override;
    int VisibleTab() const override { return visiblePane; }
    void SelectTab(int pane) override { ShowPane(pane, true); }
    void ClearStatus() override { ClearStatusText(); }

    // The fields of the control, in their documented order.
    HWND window;
    HWND editWindow = nullptr;
    void *keywordSets[3] = {nullptr, nullptr, nullptr};
    COLORREF colours[5] = {0x00C00000, 0x00800000, 0x00808000, 0x00008000, 0x000000FF};
    CommandSet enabledCommands = ~CommandSet{0};
    SheetList sheets;
    bool richEdit = false;
    bool lineUndoActive = false;
    bool ownsFont = false;
    HFONT font = nullptr;
    unsigned short markerIndent = 72;
    unsigned short pendingUpdates = 0;
    int splitHeight = 0;
    bool traceOn = false;
    bool loadMode = false;
    bool loadedNotRun = false;
    int nextUntitled = 1;
    int sheetOverride = 0;
    std::wstring title = L"Quorvel Basic";
    std::wstring extensionPrefix = L"App.";
    std::wstring fileTypeNames = L"Quorvel Basic|All Files";
    std::wstring fileExtensions = L"QVB|*";
    std::wstring stackLines;
    std::wstring runningMacro;
    CODEUNIT codeUnit = nullptr;
    short evalDepth = 0;
    bool splitShown = false;
    bool focusRestore = false;
    int focusedChild = kEditId;
    int lastLineCount = 0;
    HostCallbacks callbacks;
    void *findReplace = nullptr;

    // Beside the documented fields: the window-side state.
    int visiblePane = 0;
    bool swallowChar = false;   // the character of a consumed shortcut key follows
    bool dragging = false;
    int dragY = -1;
    bool closing = false;
    IDispatch *callBackObject = nullptr;
    void *callBackSink = nullptr;
    WNDPROC editProc = nullptr;
    WNDPROC paneProcs[4] = {};
    bool loadingText = false;   // the editor itself is replacing the text
    bool inContextMenu = false; // a context menu is being tracked
    bool viewApplied = false;   // the first view change applies every bit

private:
    bool CreateChildren(const CREATESTRUCTW &create);
    HWND CreateTextWindow(int id, DWORD extraStyle, bool rich);
    LayoutInput LayoutNow() const;
};

// The window classes and shared resources (editor_registration.cpp).
bool RegisterEditorClasses(HINSTANCE instance);
void UnregisterEditorClasses(HINSTANCE instance);
HINSTANCE EditorInstance();
bool NewShell();
bool NonNtSystem();
UINT FindReplaceMessage();

// Shared by all instances from the first to the last (editor_registration.cpp).
struct SharedResources {
    HCURSOR splitterCursor = nullptr;
    HFONT defaultFont = nullptr;
    HBITMAP buttons = nullptr;
    HMODULE richEditLibrary = nullptr;
};
const SharedResources &AcquireShared();
void ReleaseShared();
const SharedResources &Shared();

// The subclass procedures of the editing area and the panes (editor_keys.cpp).
LRESULT CALLBACK EditAreaProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PaneProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam);

// Text crossing the host messages: 8-bit for an ANSI window, UTF-16 for a Unicode one.
LRESULT CopyTextOut(HWND window, const std::wstring &text, WPARAM size, LPARAM buffer);
std::wstring TextIn(HWND window, LPARAM text);
std::string Narrow(const std::wstring &text);
std::wstring Widen(const char *text);
std::wstring WidenLength(const char *text, int length);
std::wstring TakeAnsi(BSTRA text);  // converts and frees an engine string

// The editor's own DoEvents: up to 100 waiting messages (editor_run.cpp).
void PumpMessages();

// The callback object the editor installs on its code unit (editor_callback.cpp).
// The sink is the implementation object, which outlives the editor while the engine
// still holds the callback; detaching makes it answer nothing.
IDispatch *CreateEditorCallBack(BasicEditor *editor, void **sink);
void DetachEditorCallBack(IDispatch *callback, void *sink);

// The host messages (editor_host_messages.cpp): true when the message is one of them.
bool HostMessage(BasicEditor &editor, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);

// The control's image in a device context (editor_image.cpp): WM_PAINT with a context
// and WM_PRINTCLIENT paint the client area; WM_PRINT also the frame, as its flags ask.
void PaintImage(BasicEditor &editor, HDC dc);
void PrintImage(BasicEditor &editor, HDC dc, LPARAM flags);

// The text of a toolbar tool tip (TTN_GETDISPINFOW); false for other notifications.
bool ToolTipText(BasicEditor &editor, NMHDR *header);

// The report-error box of BEM_REPORTERROR.
LRESULT ReportError(BasicEditor &editor, const QV_ERRORRECORD *record);

}  // namespace qv::editor
