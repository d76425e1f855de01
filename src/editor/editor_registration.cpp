// The editor's process-wide state: its four window classes and the registered messages,
// registered at library load, and the resources all instances share from the first
// instance to the last.
#include <windows.h>

#include "editor/basic_editor.h"
#include "editor/statusbar/statusbar.h"
#include "editor/toolbar/toolbar.h"

namespace qv::editor {

namespace {

constexpr int kEditorIcon = 105;
constexpr int kSplitterCursor = 106;
constexpr int kButtonBitmap = 100;

HINSTANCE instance = nullptr;
bool newShell = true;
bool nonNt = false;
UINT findReplaceMessage = 0;
SharedResources shared;
long instances = 0;

}  // namespace

HINSTANCE EditorInstance() { return instance; }
bool NewShell() { return newShell; }
bool NonNtSystem() { return nonNt; }
UINT FindReplaceMessage() { return findReplaceMessage; }
const SharedResources &Shared() { return shared; }

bool RegisterEditorClasses(HINSTANCE library) {
    instance = library;
    DWORD version = GetVersion();
    newShell = LOBYTE(LOWORD(version)) > 3;
    nonNt = (version & 0x80000000u) != 0;
    WNDCLASSW type = {};
    type.style = CS_GLOBALCLASS | CS_PARENTDC | CS_DBLCLKS;
    type.lpfnWndProc = BasicEditorWndProc;
    type.cbWndExtra = 8;
    type.hInstance = library;
    type.hIcon = LoadIconW(library, MAKEINTRESOURCEW(kEditorIcon));
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.lpszClassName = QV_EDITOR_CLASS;
    findReplaceMessage = RegisterWindowMessageW(L"commdlg_FindReplace");
    return RegisterClassW(&type) && RegisterStatusbarClass(library) &&
           RegisterTabbarClass(library) && RegisterToolbarClass(library);
}

void UnregisterEditorClasses(HINSTANCE library) {
    UnregisterClassW(QV_EDITOR_CLASS, library);
    UnregisterStatusbarClass(library);
    UnregisterTabbarClass(library);
    UnregisterToolbarClass(library);
}

const SharedResources &AcquireShared() {
    if (instances++ > 0) return shared;
    shared.splitterCursor = LoadCursorW(instance, MAKEINTRESOURCEW(kSplitterCursor));
    shared.defaultFont = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                                     FIXED_PITCH | FF_MODERN, L"Courier New");
    shared.buttons = static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(kButtonBitmap), IMAGE_BITMAP, 0, 0, 0));
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    shared.richEditLibrary = LoadLibraryW(L"RICHED32.DLL");
    SetErrorMode(oldMode);
    return shared;
}

void ReleaseShared() {
    if (--instances > 0) return;
    if (shared.defaultFont) DeleteObject(shared.defaultFont);
    if (shared.buttons) DeleteObject(shared.buttons);
    if (shared.richEditLibrary) FreeLibrary(shared.richEditLibrary);
    shared = SharedResources{};
}

}  // namespace qv::editor
