// Find, Replace and Again of the editor: the platform's find and replace dialogs, owned
// by the editing area, whose requests arrive there as the registered "commdlg_FindReplace"
// message. One find state per editor control holds the options and texts between uses.
#pragma once

#include <windows.h>

#include <commdlg.h>

// Exported: the dialogs' hook, which centres a dialog on the screen when it starts.
extern "C" UINT_PTR CALLBACK FindReplaceHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

namespace qv::editor {
class BasicEditor;
}

namespace qv::find {

constexpr int kTextSize = 80;

// The fields of the find state, in their documented order, and the record the open
// dialog works on.
struct FindState {
    qv::editor::BasicEditor *editor = nullptr;
    HWND dialog = nullptr;
    bool lastWasFind = true;
    bool searchDown = true;
    bool matchCase = false;
    wchar_t findText[kTextSize] = {};
    wchar_t replaceText[kTextSize] = {};
    FINDREPLACEW *request = nullptr;

    FINDREPLACEW record = {};
};

extern const wchar_t kNotFoundText[];

FindState *CreateFindState(qv::editor::BasicEditor &editor);
// Closes an open dialog first, so that it never works on a freed record.
void DestroyFindState(FindState *state);

// Find (replace false) and Replace: brings an open dialog to the top, or creates one and
// runs a message loop until it is gone.
void OpenDialog(qv::editor::BasicEditor &editor, bool replace);
// Again: the Find dialog when nothing was searched yet, else the next search or replace.
void Again(qv::editor::BasicEditor &editor);
// A request of the dialog: the registered message's record. The message can come from
// anywhere, so only the record of the editor's own open dialog is read.
void DialogRequest(qv::editor::BasicEditor &editor, LPARAM record);

}  // namespace qv::find
