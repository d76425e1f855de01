#include "editor/find/find_replace.h"

#include <richedit.h>

#include <new>
#include <string>

#include "editor/basic_editor.h"
#include "editor/centre_on_screen.h"
#include "editor/find/find_search.h"

namespace qv::find {

using qv::editor::BasicEditor;

const wchar_t kNotFoundText[] = L"Search string not found.";

namespace {

FindState &StateOf(BasicEditor &e) { return *static_cast<FindState *>(e.findReplace); }

void CloseDialog(FindState &s) {
    HWND dialog = s.dialog;
    s.dialog = nullptr;
    s.request = nullptr;
    if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
}

bool Locked(BasicEditor &e) { return (e.Styles() & BES_EDITLOCKED) != 0; }

// Selects the next match; when there is none and the search is not quiet, closes the
// dialog and says so.
bool SearchNext(BasicEditor &e, bool quiet) {
    FindState &s = StateOf(e);
    std::wstring text = e.EditText();
    DWORD start = 0, end = 0;
    SendMessageW(e.editWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SearchRequest request;
    request.text = text;
    request.selStart = start;
    request.selEnd = end;
    request.pattern = s.findText;
    request.down = s.searchDown;
    request.matchCase = s.matchCase;
    std::size_t at = Search(request);
    if (at == kNotFound) {
        if (!quiet) {
            CloseDialog(s);
            e.ShowMessage(kNotFoundText, MB_OK | MB_ICONINFORMATION);
        }
        return false;
    }
    std::size_t length = request.pattern.size();
    SendMessageW(e.editWindow, EM_SETSEL, at, at + length);
    if (!quiet) SendMessageW(e.editWindow, EM_SCROLLCARET, 0, 0);
    return true;
}

// The next match replaced through the editing area's own replace-selection, so that the
// change counts like typing. The new text stays selected: the next search starts beyond
// it in either direction, so a replacement that holds the searched text is not found
// again.
bool ReplaceNext(BasicEditor &e, bool quiet) {
    if (!SearchNext(e, quiet)) return false;
    FindState &s = StateOf(e);
    DWORD start = 0, end = 0;
    SendMessageW(e.editWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SendMessageW(e.editWindow, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(s.replaceText));
    DWORD after = 0;
    SendMessageW(e.editWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&after), 0);
    SendMessageW(e.editWindow, EM_SETSEL, start, after);
    return true;
}

// The editor's own loop while a dialog is open. The editor may be destroyed by a
// message it dispatches; the window's object is looked up again after each one.
void RunDialogLoop(HWND editorWindow) {
    MSG msg;
    for (;;) {
        BasicEditor *e = BasicEditor::From(editorWindow);
        if (!e || !e->findReplace) return;
        HWND dialog = StateOf(*e).dialog;
        if (!dialog || !IsWindow(dialog)) return;
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) {
                if ((e = BasicEditor::From(editorWindow)) && e->findReplace) CloseDialog(StateOf(*e));
                PostQuitMessage(static_cast<int>(msg.wParam));
            }
            return;
        }
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace

FindState *CreateFindState(BasicEditor &editor) {
    auto *state = new (std::nothrow) FindState;
    if (state) state->editor = &editor;
    return state;
}

void DestroyFindState(FindState *state) {
    if (!state) return;
    CloseDialog(*state);
    delete state;
}

void OpenDialog(BasicEditor &e, bool replace) {
    if (!e.findReplace) return;
    FindState &s = StateOf(e);
    if (s.dialog && IsWindow(s.dialog)) {
        BringWindowToTop(s.dialog);
        return;
    }
    FINDREPLACEW &r = s.record;
    r = FINDREPLACEW{};
    r.lStructSize = sizeof r;
    r.hwndOwner = e.editWindow;
    r.Flags = FR_ENABLEHOOK | FR_HIDEWHOLEWORD | (s.searchDown ? FR_DOWN : 0) |
              (s.matchCase ? FR_MATCHCASE : 0);
    r.lpstrFindWhat = s.findText;
    r.wFindWhatLen = kTextSize;
    r.lpstrReplaceWith = s.replaceText;
    r.wReplaceWithLen = kTextSize;
    r.lpfnHook = FindReplaceHook;
    s.request = &r;
    s.lastWasFind = true;
    s.dialog = replace ? ReplaceTextW(&r) : FindTextW(&r);
    if (!s.dialog) {
        s.request = nullptr;
        return;
    }
    RunDialogLoop(e.window);
}

void Again(BasicEditor &e) {
    if (!e.findReplace) return;
    FindState &s = StateOf(e);
    if (!s.findText[0]) {
        OpenDialog(e, false);
        return;
    }
    if (s.lastWasFind || Locked(e)) SearchNext(e, false);
    else ReplaceNext(e, false);
}

void DialogRequest(BasicEditor &e, LPARAM record) {
    if (!e.findReplace) return;
    FindState &s = StateOf(e);
    if (!s.request || record != reinterpret_cast<LPARAM>(s.request)) return;
    const FINDREPLACEW &request = *s.request;
    if (request.Flags & FR_DIALOGTERM) {
        s.dialog = nullptr;
        s.request = nullptr;
        return;
    }
    s.lastWasFind = (request.Flags & FR_FINDNEXT) != 0;
    s.searchDown = (request.Flags & FR_DOWN) != 0;
    s.matchCase = (request.Flags & FR_MATCHCASE) != 0;
    bool done = false;
    // A sheet whose macro runs keeps its text: a replace there only searches.
    if (s.lastWasFind || Locked(e)) {
        done = SearchNext(e, false);
    } else if (request.Flags & FR_REPLACEALL) {
        done = ReplaceNext(e, false);
        if (done)
            while (ReplaceNext(e, true)) {}
    } else if (request.Flags & FR_REPLACE) {
        done = ReplaceNext(e, false);
    }
    if (done) CloseDialog(s);
}

}  // namespace qv::find

extern "C" UINT_PTR CALLBACK FindReplaceHook(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    qv::editor::CentreOnScreen(dialog);
    return TRUE;
}
