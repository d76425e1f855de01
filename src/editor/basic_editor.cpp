// The editor object: creation of the children, layout, view styles, caption, status
// texts and fonts.
#include "editor/basic_editor.h"

#include <richedit.h>

#include "editor/find/find_replace.h"
#include "editor/statusbar/statusbar.h"
#include "editor/toolbar/toolbar.h"

namespace qv::editor {

namespace {

// The toolbar's buttons in their order; the bitmap has one cell per button.
const short kToolbarButtons[] = {100, 101, 103, 105, 106, -1, 109, 110, 111, 112, -1, 139, -1,
                                 129, 130, 131, -1, 136, 137, 132, 133, 134, -1, 116, 0};

// One description serves all editor windows. It is not const because CreateChildren fills in the
// bitmap before sending its address to the toolbar.
ToolbarDescription toolbarDescription = {kToolbarButtons, nullptr};

// SetView changes these bits and no others; bits outside the set, such as BES_READONLY, keep their
// value whatever mask a caller gives.
constexpr unsigned kViewBits = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_EDITBUTTONS |
                               BES_ALWAYSSPLIT | BES_MULTISHEET | BES_NOCHANGEDIR |
                               BES_APPLICATION | BES_CONTEXTMENUS;

void ShowButton(HWND toolbar, int command, bool show) {
    SendMessageW(toolbar, TBM_SHOW, command, show);
}

}  // namespace

// The slot reads as 0 until an object is stored there, so the answer can be null for a live window
// too.
BasicEditor *BasicEditor::From(HWND window) {
    return window ? reinterpret_cast<BasicEditor *>(GetWindowLongW(window, 4)) : nullptr;
}

BasicEditor::BasicEditor(HWND window) : window(window) {
    // Taken first here and given back last in the destructor, so the shared font and bitmap last
    // as long as the object that uses them.
    AcquireShared();
    findReplace = qv::find::CreateFindState(*this);
}

BasicEditor::~BasicEditor() {
    // ReleaseCodeUnit leaves both pointers null, so these two lines act only when the object goes
    // away without that call.
    if (callBackObject) DetachEditorCallBack(callBackObject, callBackSink);
    if (codeUnit) codeUnit->Release();
    qv::find::DestroyFindState(static_cast<qv::find::FindState *>(findReplace));
    // A font applied as not owned, such as the shared default, is left to its owner.
    if (ownsFont && font) DeleteObject(font);
    ReleaseShared();
}

// The low 16 bits of a window style belong to the window class; WS_CHILD and the other general
// bits lie above them and are cut off.
unsigned BasicEditor::Styles() const {
    return static_cast<unsigned>(GetWindowLongW(window, GWL_STYLE)) & 0xFFFFu;
}

bool BasicEditor::TopLevel() const { return !(GetWindowLongW(window, GWL_STYLE) & WS_CHILD); }

// Break is asked first, because a stopped unit that is not idle would otherwise count as running.
RunState BasicEditor::State() const {
    if (Break()) return RunState::Break;
    return Design() ? RunState::Design : RunState::Run;
}

// An editor without a code unit is in design state. An idle unit is too, except while loadedNotRun
// is set.
bool BasicEditor::Design() const {
    return !codeUnit || (CU_IsIdle(codeUnit) && !loadedNotRun);
}

bool BasicEditor::Break() const { return codeUnit && CU_IsStopped(codeUnit); }

// The children come first, since the font, the view and the sheet's text all go to them. The
// callback is on the unit before the view is set and the first text is made.
bool BasicEditor::Create(const CREATESTRUCTW &create) {
    SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | WS_CLIPCHILDREN);
    if (!CreateChildren(create)) return false;
    unsigned style = static_cast<unsigned>(create.style) & 0xFFFFu;
    if (!(style & BES_HOSTFONT)) {
        // A child window gets its font by a posted message, which arrives when the message loop
        // next runs rather than during creation.
        if (TopLevel()) ApplyFont(Shared().defaultFont, false);
        else PostMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(Shared().defaultFont), 0);
    }
    if (codeUnit) {
        callBackObject = CreateEditorCallBack(this, &callBackSink);
        CU_SetCallBack(codeUnit, callBackObject);
    }
    SetView(0xFFFFu, style);
    NewMacroText(sheets.Current());
    // The name can be a resource number in place of a pointer, and reading that as text would
    // fault.
    if (create.lpszName && !IS_INTRESOURCE(create.lpszName)) SetTitle(create.lpszName);
    else RecomposeCaption();
    RefreshCommands();
    return true;
}

// The window starts hidden and without size unless extraStyle holds WS_VISIBLE; Layout places and
// shows it later. It gets either a client edge or a plain border, not both.
HWND BasicEditor::CreateTextWindow(int id, DWORD extraStyle, bool rich) {
    DWORD style = WS_CHILD | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL |
                  WS_VSCROLL | extraStyle | (NewShell() ? 0 : WS_BORDER);
    HWND text = CreateWindowExW(NewShell() ? WS_EX_CLIENTEDGE : 0, rich ? L"RICHEDIT" : L"EDIT",
                                L"", style, 0, 0, 0, 0, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                EditorInstance(), nullptr);
    return text;
}

bool BasicEditor::CreateChildren(const CREATESTRUCTW &create) {
    unsigned style = static_cast<unsigned>(create.style) & 0xFFFFu;
    HINSTANCE module = EditorInstance();
    auto id = [](int n) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(n)); };
    HWND toolbar = CreateWindowExW(0, QV_TOOLBAR_CLASS, L"", WS_CHILD | (NewShell() ? 1 : WS_BORDER),
                                   0, 0, 0, 0, window, id(kToolbarId), module, nullptr);
    if (!toolbar) return false;
    toolbarDescription.bitmap = Shared().buttons;
    SendMessageW(toolbar, TBM_SETDESCRIPTION, 0, reinterpret_cast<LPARAM>(&toolbarDescription));
    // The creation parameter travels as a void pointer, so the conversion to TabOwner has to
    // happen here, where the compiler still knows both types.
    HWND tabs = CreateWindowExW(0, QV_TABBAR_CLASS, L"", WS_CHILD, 0, 0, 0, 0, window,
                                id(kTabbarId), module, static_cast<TabOwner *>(this));
    if (!tabs) return false;
    // The RICHEDIT class exists only while its library is loaded; without it the editor falls back
    // on a plain EDIT control.
    richEdit = !(style & BES_PLAINEDIT) && Shared().richEditLibrary;
    DWORD editStyle = ES_NOHIDESEL | WS_TABSTOP | (style & BES_WANTRETURN ? ES_WANTRETURN : 0) |
                      (style & BES_EDITLOCKED ? ES_READONLY : 0);
    editWindow = CreateTextWindow(kEditId, editStyle | WS_VISIBLE, richEdit);
    if (!editWindow) return false;
    // The old procedure is kept because, after the swap, the control's own behaviour can be
    // reached only through it.
    editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(editWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditAreaProc)));
    if (richEdit) {
        SendMessageW(editWindow, EM_EXLIMITTEXT, 0, 65534);
        // A rich edit control sends these notifications only when its event mask asks for them,
        // while a plain EDIT control needs no such request.
        SendMessageW(editWindow, EM_SETEVENTMASK, 0,
                     ENM_CHANGE | ENM_UPDATE | ENM_SCROLL | ENM_SELCHANGE);
    } else {
        SendMessageW(editWindow, EM_SETLIMITTEXT, 60000, 0);
        ShowButton(toolbar, 136, false);
    }
    for (int pane = 0; pane < kPaneCount; ++pane) {
        int paneId = kImmediateId + pane;
        // Pane ids follow one another from kImmediateId, so the comparison makes kStackId and the
        // panes after it read-only and leaves those before it open to typing.
        DWORD paneStyle = (paneId >= kStackId ? ES_NOHIDESEL | ES_READONLY : 0);
        HWND text = CreateTextWindow(paneId, paneStyle, false);
        if (!text) return false;
        paneProcs[pane] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaneProc)));
        RECT wide = {0, 0, 32767, 32767};
        SendMessageW(text, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&wide));
    }
    HWND status = CreateWindowExW(0, QV_STATUSBAR_CLASS, L"", WS_CHILD, 0, 0, 0, 0, window,
                                  id(kStatusId), module, nullptr);
    if (!status) return false;
    // Create calls SetView later with the creation style, but this bit lies outside kViewBits and
    // so survives.
    if (style & BES_EDITLOCKED)
        SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | BES_READONLY);
    if (TopLevel()) BuildMenuBar();
    return true;
}

// The unit is shut down first, then asked for its help file while it is still held, and only then
// released. A failed shutdown is reported but does not stop the rest.
void BasicEditor::Destroy() {
    if (codeUnit && !CU_Shutdown(codeUnit)) {
        std::wstring text = title + L" was not properly terminated.\n" +
                            L"Some system resources may not be released.\n" +
                            L"Please correct your QueryUnload event(s).";
        // The box has no owner because the editor's window is itself being destroyed.
        MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
    }
    if (codeUnit) {
        std::string help = Narrow(TakeAnsi(CU_HelpFile(codeUnit)));
        if (!help.empty()) WinHelpA(window, help.c_str(), HELP_QUIT, 0);
    }
    ReleaseCodeUnit();
    // This ends the thread's message loop, so it is kept to top-level windows with
    // BES_APPLICATION; an embedded editor would otherwise take its host down with it.
    if (TopLevel() && (Styles() & BES_APPLICATION)) PostQuitMessage(0);
}

// A closed control lets its code unit go; the callback object stays with the unit until
// the unit lets go of it, answering nothing from then on.
void BasicEditor::ReleaseCodeUnit() {
    if (!codeUnit) return;
    // The unit drops the callback before the callback is detached, and the reference to the unit
    // goes last.
    CU_SetCallBack(codeUnit, nullptr);
    if (callBackObject) DetachEditorCallBack(callBackObject, callBackSink);
    callBackObject = nullptr;
    callBackSink = nullptr;
    codeUnit->Release();
    // From here on Design answers true and a second call returns at once.
    codeUnit = nullptr;
}

LayoutInput BasicEditor::LayoutNow() const {
    RECT client;
    GetClientRect(window, &client);
    LayoutInput in;
    in.width = client.right;
    in.height = client.bottom;
    in.newShell = NewShell();
    in.border = (GetWindowLongW(window, GWL_STYLE) & WS_BORDER) != 0;
    unsigned style = Styles();
    if (style & BES_TOOLBAR) {
        HWND toolbar = Child(kToolbarId);
        // The width goes in before the height is asked for, so that the height fits the current
        // client width.
        SendMessageW(toolbar, TBM_SETWIDTH, 0, in.width);
        in.toolbarHeight = static_cast<int>(SendMessageW(toolbar, TBM_NEEDEDHEIGHT, 0, 0));
    }
    if (style & BES_STATUSBAR) in.statusHeight = StatusbarHeight();
    in.tabHeight = Tabs().height;
    in.splitShown = splitShown;
    in.splitHeight = splitHeight;
    return in;
}

// Works everything out afresh from the client size, the style bits and the split fields, so a
// change to one of these shows only after a call. All panes share one rectangle, and at most one
// of them is visible.
void BasicEditor::Layout() {
    LayoutResult at = LayOutEditor(LayoutNow());
    auto place = [&](int id, const RECT &r, bool show) {
        HWND child = Child(id);
        if (!child) return;
        SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    };
    unsigned style = Styles();
    place(kToolbarId, at.toolbar, (style & BES_TOOLBAR) != 0);
    place(kStatusId, at.status, (style & BES_STATUSBAR) != 0);
    place(kTabbarId, at.tabbar, splitShown);
    for (int pane = 0; pane < kPaneCount; ++pane)
        place(kImmediateId + pane, at.panes, splitShown && pane == visiblePane);
    place(kEditId, at.edit, true);
    // The splitter is no child window; its strip belongs to the editor and has to be repainted
    // separately.
    InvalidateRect(window, &at.splitter, TRUE);
}

bool BasicEditor::OverSplitter(POINT point) const {
    if (!splitShown) return false;
    LayoutResult at = LayOutEditor(LayoutNow());
    return PtInRect(&at.splitter, point) != 0;
}

void BasicEditor::SetView(unsigned mask, unsigned values) {
    unsigned old = Styles();
    mask &= kViewBits;
    // Bits outside the mask stay as they were: old 0110, mask 0011 and values 1001 give 0101.
    unsigned wanted = (old & ~mask) | (values & mask);
    // Leaving several-sheet mode first closes the sheets; a cancel keeps the mode.
    if ((mask & BES_MULTISHEET) && (old & BES_MULTISHEET) && !(wanted & BES_MULTISHEET) &&
        !CloseAllSheets())
        wanted |= BES_MULTISHEET;
    LONG style = GetWindowLongW(window, GWL_STYLE);
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFL) | wanted));
    // On the first call the window already carries its creation style, so a comparison would find
    // no change and the buttons and menus would not be set up. Every bit therefore counts as
    // changed once.
    unsigned changed = viewApplied ? wanted ^ old : 0xFFFFu;
    viewApplied = true;
    HWND toolbar = Child(kToolbarId);
    if (changed & BES_EDITBUTTONS)
        for (int command : {109, 110, 111, 112}) ShowButton(toolbar, command, wanted & BES_EDITBUTTONS);
    if (changed & (BES_FILECOMMANDS | BES_MULTISHEET | BES_APPLICATION)) {
        if (TopLevel()) BuildMenuBar();
        bool files = wanted & BES_FILECOMMANDS;
        for (int command : {100, 101, 103, 106}) ShowButton(toolbar, command, files);
        ShowButton(toolbar, 105, files && (wanted & BES_MULTISHEET));
    }
    // Clearing BES_ALWAYSSPLIT hides the panes in design state only; a running or stopped macro
    // keeps them.
    if (changed & BES_ALWAYSSPLIT) ShowSplit(!Design() || (wanted & BES_ALWAYSSPLIT));
    // ShowSplit lays out only when the split really changes, so the bars need this call of their
    // own.
    Layout();
    RefreshCommands();
    RecomposeCaption();
}

void BasicEditor::ShowSplit(bool show) {
    if (show == splitShown) return;
    splitShown = show;
    // The recorded focus must not name a pane that is now hidden. Only the record changes here,
    // not the focus itself.
    if (!show && focusedChild != kEditId) focusedChild = kEditId;
    Layout();
}

// ShowPane turns a pane without a tab into pane 0 by the same two conditions, so the two methods
// must change together.
int BasicEditor::ShownTabs() const {
    if (Design()) return 1;
    return (Styles() & BES_MULTISHEET) ? 4 : 3;
}

// Only while the pane area is shown; in design state (and for Loaded with one sheet)
// the Immediate pane stands in.
void BasicEditor::ShowPane(int pane, bool focus) {
    if (pane < 0 || pane >= kPaneCount || !splitShown) return;
    if (Design() || (pane == 3 && !(Styles() & BES_MULTISHEET))) pane = 0;
    bool changed = visiblePane != pane;
    visiblePane = pane;
    if (changed) Layout();
    // A Watch refresh asked for while the pane was hidden is done once it shows.
    if (pane == 1 && (pendingUpdates & kUpdateWatchValues)) QueueUpdate(0);
    InvalidateRect(Child(kTabbarId), nullptr, FALSE);
    if (focus) {
        focusedChild = kImmediateId + pane;
        // Posted, so that the focus moves after the message now being handled, such as a click on
        // a tab, is finished.
        PostMessageW(window, BEM_SETCHILDFOCUS, 0, 0);
    }
}

void BasicEditor::BeginSplitterDrag(POINT point) {
    dragging = true;
    SetCapture(window);
    // A value of -1 says that no bar is on the screen yet, so the first TrackSplitter call draws
    // one without erasing.
    dragY = -1;
    TrackSplitter(point);
}

void BasicEditor::TrackSplitter(POINT point) {
    if (!dragging) return;
    LayoutInput in = LayoutNow();
    LayoutResult at = LayOutEditor(in);
    int top = at.panes.top + SplitHeightAt(in, point.y);
    HDC dc = GetDC(window);
    HBRUSH grey = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    HGDIOBJ old = SelectObject(dc, grey);
    // Inverting the same strip twice restores its pixels, so this removes the bar drawn by the
    // previous move. It works only if dragY still holds exactly where that bar was drawn.
    if (dragY >= 0) PatBlt(dc, 0, dragY, in.width, kSplitterHeight, PATINVERT);
    dragY = top;
    PatBlt(dc, 0, dragY, in.width, kSplitterHeight, PATINVERT);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
}

void BasicEditor::EndSplitterDrag(POINT point) {
    if (!dragging) return;
    TrackSplitter(point);
    LayoutInput in = LayoutNow();
    splitHeight = SplitHeightAt(in, point.y);
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a call back into this
    // method then finds the drag over.
    dragging = false;
    dragY = -1;
    ReleaseCapture();
    // The last inverted bar is still on the screen, and repainting the whole window removes it.
    InvalidateRect(window, nullptr, TRUE);
    Layout();
}

void BasicEditor::SetTitle(const std::wstring &text) {
    title = text;
    if (codeUnit) CU_CaptionPut(codeUnit, Narrow(title).c_str());
    RecomposeCaption();
}

std::wstring BasicEditor::Caption() const {
    const Sheet &sheet = const_cast<BasicEditor *>(this)->sheets.Current();
    return ComposeCaption(title, ShortSheetName(sheet.name, sheet.modified, fileExtensions), State(),
                          NewShell());
}

void BasicEditor::RecomposeCaption() {
    std::wstring caption = Caption();
    // Goes past the editor's own window procedure, which SetWindowTextW would enter, so the
    // composed caption does not arrive there as newly set text.
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
}

std::wstring BasicEditor::HelpText(int number) const {
    wchar_t buffer[512];
    // The buffer also holds the null, so a string is cut after 511 characters.
    int n = LoadStringW(EditorInstance(), static_cast<UINT>(number), buffer, 512);
    if (n <= 0) return L"String not defined.";
    std::wstring text(buffer, n);
    for (size_t at; (at = text.find(L"%TITLE%")) != std::wstring::npos;) text.replace(at, 7, title);
    return text;
}

// The text goes to the status bar if it is shown, otherwise to the host's callback, whose answer
// is returned. With beep, a message box follows when neither is there to show the text or the
// window is minimized.
long BasicEditor::ShowStatus(const std::wstring &text, bool beep) {
    if (beep) MessageBeep(MB_ICONASTERISK);
    bool barShown = (Styles() & BES_STATUSBAR) != 0;
    long result = 0;
    if (barShown) SetWindowTextW(Child(kStatusId), text.c_str());
    else if (callbacks.status) result = callbacks.status(window, text.c_str(), beep);
    if (beep && !text.empty() && ((!barShown && !callbacks.status) || IsIconic(window)))
        ShowMessage(text, MB_OK | MB_ICONINFORMATION);
    return result;
}

// The host's callback has the first say. If it is missing or answers null, the last active popup
// of the root window is used, so a box opens above a dialog that is already up.
HWND BasicEditor::OwnerWindow() const {
    if (callbacks.window)
        if (HWND owner = callbacks.window(window)) return owner;
    HWND top = GetAncestor(window, GA_ROOT);
    return top ? GetLastActivePopup(top) : window;
}

// Each call needs a matching EndModal, because the host is notified in pairs: 11 and 12 for a
// top-level window, 6 and 7 for a child.
void BasicEditor::BeginModal() {
    HWND top = GetAncestor(window, GA_ROOT);
    if (TopLevel() && (IsIconic(window) || !IsWindowVisible(window))) ShowWindow(window, SW_RESTORE);
    if (callbacks.notify) callbacks.notify(window, TopLevel() ? 11 : 6);
    BringWindowToTop(TopLevel() ? GetLastActivePopup(top) : OwnerWindow());
}

void BasicEditor::EndModal() {
    if (callbacks.notify) callbacks.notify(window, TopLevel() ? 12 : 7);
}

int BasicEditor::ShowMessage(const std::wstring &text, UINT flags, const wchar_t *caption) {
    BeginModal();
    int answer = MessageBoxW(OwnerWindow(), text.c_str(), caption ? caption : title.c_str(),
                             flags | MB_TASKMODAL);
    EndModal();
    return answer;
}

void BasicEditor::ApplyFont(HFONT newFont, bool owned) {
    if (!newFont) return;
    // The same handle may be applied again, and deleting it then would leave the windows with a
    // dead font. With owned true, the editor takes over the new handle and deletes it here or in
    // the destructor.
    if (ownsFont && font && font != newFont) DeleteObject(font);
    font = newFont;
    ownsFont = owned;
    for (int pane = 0; pane < kPaneCount; ++pane)
        SendMessageW(PaneWindow(pane), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (!richEdit) {
        SendMessageW(editWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        // Tab stops count in quarters of the average character width, so 16 makes a tab four
        // characters wide.
        int tabStop = 16;
        SendMessageW(editWindow, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
        return;
    }
    LOGFONTW logical = {};
    GetObjectW(font, sizeof logical, &logical);
    CHARFORMATW format = {};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC;
    HDC dc = GetDC(window);
    int height = logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight;
    // Twips are 1440 to the inch: a height of 13 pixels at 96 per inch gives 13 * 1440 / 96 = 195,
    // or 9.75 points.
    format.yHeight = MulDiv(height, 1440, GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(window, dc);
    format.bCharSet = logical.lfCharSet;
    format.bPitchAndFamily = logical.lfPitchAndFamily;
    lstrcpynW(format.szFaceName, logical.lfFaceName, LF_FACESIZE);
    if (logical.lfWeight >= FW_BOLD) format.dwEffects |= CFE_BOLD;
    // SCF_ALL formats the text already there; the 0 in the next call sets the default format for
    // text to come.
    SendMessageW(editWindow, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(editWindow, EM_SETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&format));
}

}  // namespace qv::editor
