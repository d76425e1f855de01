// The editing area's text and the sheets behind it: loading a macro into a sheet,
// switching sheets, the modified flag, the edit lock, and the text the engine reads.
#include <windows.h>

#include "editor/basic_editor.h"

namespace qv::editor {

std::string Narrow(const std::wstring &text) {
    if (text.empty()) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::wstring WidenLength(const char *text, int length) {
    if (!text || length <= 0) return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, out.data(), n);
    return out;
}

std::wstring Widen(const char *text) { return text ? WidenLength(text, lstrlenA(text)) : std::wstring(); }

std::wstring TakeAnsi(BSTRA text) {
    if (!text) return std::wstring();
    std::wstring out = WidenLength(text, static_cast<int>(OA_SysStringLenA(text)));
    OA_SysFreeStringA(text);
    return out;
}

LRESULT CopyTextOut(HWND window, const std::wstring &text, WPARAM size, LPARAM buffer) {
    if (!buffer || size == 0) return static_cast<LRESULT>(text.size());
    if (IsWindowUnicode(window)) {
        size_t n = text.size() < size - 1 ? text.size() : size - 1;
        text.copy(reinterpret_cast<wchar_t *>(buffer), n);
        reinterpret_cast<wchar_t *>(buffer)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    std::string narrow = Narrow(text);
    size_t n = narrow.size() < size - 1 ? narrow.size() : size - 1;
    narrow.copy(reinterpret_cast<char *>(buffer), n);
    reinterpret_cast<char *>(buffer)[n] = 0;
    return static_cast<LRESULT>(n);
}

std::wstring TextIn(HWND window, LPARAM text) {
    if (!text) return std::wstring();
    if (IsWindowUnicode(window)) return reinterpret_cast<const wchar_t *>(text);
    return Widen(reinterpret_cast<const char *>(text));
}

// The editing area holds lines ended by CR LF; a file written with bare LFs or bare CRs
// gets them as it is loaded, or the control would show and hand the engine one line.
std::wstring WithCrLf(const std::wstring &text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r') {
            out += L"\r\n";
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else if (c == L'\n') {
            out += L"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring BasicEditor::EditText() const {
    int n = GetWindowTextLengthW(editWindow);
    std::wstring text(n + 1, L'\0');
    n = GetWindowTextW(editWindow, text.data(), n + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

// Loading text is no edit: the sheet stays unmodified and the host hears of no change.
void BasicEditor::LoadSheetText(const std::wstring &text) {
    loadingText = true;
    SetWindowTextW(editWindow, text.c_str());
    // Formatting counts as a change to the control, so the flag is cleared after it.
    if (richEdit && font) ApplyFont(font, ownsFont);
    SendMessageW(editWindow, EM_SETMODIFY, FALSE, 0);
    SendMessageW(editWindow, EM_EMPTYUNDOBUFFER, 0, 0);
    loadingText = false;
    lastLineCount = static_cast<int>(SendMessageW(editWindow, EM_GETLINECOUNT, 0, 0));
    // The line snapshot belonged to the old text; the caret's line is taken anew.
    sheets.Current().snapshotLine = 0;
    SelectionChanged();
}

Sheet *BasicEditor::AddressedSheet() {
    if (sheetOverride) {
        Sheet *sheet = sheets.At(sheetOverride);
        sheetOverride = 0;
        if (sheet) return sheet;
    }
    return &sheets.Current();
}

void BasicEditor::NewMacroText(Sheet &sheet) {
    bool otherUntitled = false;
    for (int i = 1; i <= sheets.Count(); ++i)
        if (sheets.At(i) != &sheet && sheets.At(i)->Untitled()) otherUntitled = true;
    if (Design() && !otherUntitled) nextUntitled = 1;
    sheet.name = L"(untitled " + std::to_wstring(nextUntitled++) + L")";
    sheet.breakPoints.clear();
    sheet.errorLine = sheet.plainLine = 0;
    sheet.modified = false;
    sheet.undoLine = sheet.snapshotLine = 0;
    if (&sheet == &sheets.Current()) {
        LoadSheetText(qv::editor::NewMacroText(IsWindowUnicode(window)));
        LRESULT second = SendMessageW(editWindow, EM_LINEINDEX, 1, 0);
        SendMessageW(editWindow, EM_SETSEL, second + 1, second + 1);
    } else {
        sheet.savedText = qv::editor::NewMacroText(IsWindowUnicode(window));
    }
    RecomposeCaption();
}

void BasicEditor::MakeCurrent(int position) {
    Sheet *next = sheets.At(position);
    if (!next || next == &sheets.Current()) return;
    Sheet &old = sheets.Current();
    DWORD start = 0, end = 0;
    SendMessageW(editWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    old.selStart = static_cast<unsigned short>(start);
    old.selEnd = static_cast<unsigned short>(end);
    old.vScroll = static_cast<long>(SendMessageW(editWindow, EM_GETFIRSTVISIBLELINE, 0, 0));
    old.hScroll = GetScrollPos(editWindow, SB_HORZ);
    old.modified = old.modified || SendMessageW(editWindow, EM_GETMODIFY, 0, 0);
    old.savedText = EditText();
    sheets.MakeCurrentIndex(position);
    LoadSheetText(next->savedText);
    next->savedText.clear();
    for (long line : next->breakPoints) ShowMarkers(line);
    SendMessageW(editWindow, EM_SETSEL, next->selStart, next->selEnd);
    // The selection scrolled the caret into view; the view goes back to where it was.
    long shown = static_cast<long>(SendMessageW(editWindow, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(editWindow, EM_LINESCROLL, 0, next->vScroll - shown);
    SendMessageW(editWindow, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, next->hScroll), 0);
    RefreshCommands();
    RecomposeCaption();
}

// With several sheets, a file is opened into the current sheet when that is an unchanged
// untitled sheet whose macro does not run, else into a sheet added at the end.
bool BasicEditor::OpenAnotherSheet(bool report) {
    Sheet &current = sheets.Current();
    if (current.Untitled() && !current.modified && !CurrentSheetRunning()) return true;
    return AddSheet(report);
}

bool BasicEditor::AddSheet(bool report) {
    if (!sheets.Append()) {
        if (report) ShowMessage(L"Can't open another sheet.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    MakeCurrent(sheets.Count());
    return true;
}

// Opens a macro by name: with several sheets an open sheet of that name is only made
// current; otherwise the text replaces the current sheet's, after the save prompt.
bool BasicEditor::OpenMacro(const std::wstring &given, bool report) {
    std::wstring name = StoredSheetName(given);
    if (Styles() & BES_MULTISHEET) {
        if (Sheet *open = sheets.Named(name)) {
            MakeCurrent(sheets.PositionOf(open));
            return true;
        }
        if (!OpenAnotherSheet(report)) return false;
    }
    if (CurrentSheetRunning()) EndMacro();
    if (CurrentSheetRunning()) {
        if (report) ShowMessage(L"Can't load, macro is in use.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!SavePrompt()) return false;
    Sheet &sheet = sheets.Current();
    if (name.compare(0, 9, L"(untitled") == 0) {
        NewMacroText(sheet);
        return true;
    }
    bool found = false;
    std::wstring text = ReadMacro(name, found);
    if (!found) {
        if (report) ShowMessage(L"Can't open macro file.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    size_t eof = text.find(wchar_t(26));
    if (eof != std::wstring::npos) text.resize(eof);
    LoadSheetText(WithCrLf(text));
    sheet.breakPoints.clear();
    sheet.errorLine = sheet.plainLine = 0;
    sheet.name = name;
    SetSheetModified(sheet, false);
    SendMessageW(editWindow, EM_SETSEL, 0, 0);
    return true;
}

// Open sheets answer with their current text, so unsaved edits are what runs; other
// names go to the code unit's default callback, which reads the file.
std::wstring BasicEditor::ReadMacro(const std::wstring &given, bool &found) {
    std::wstring name = given;
    if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"') name = name.substr(1, name.size() - 2);
    found = false;
    if (Sheet *sheet = sheets.Named(StoredSheetName(name))) {
        found = true;
        return sheet == &sheets.Current() ? EditText() : sheet->savedText;
    }
    if (!name.empty() && name[0] == L'*') return std::wstring();
    if (!codeUnit) return std::wstring();
    IDispatch *fallback = CU_DefaultCallBack(codeUnit);
    if (!fallback) return std::wstring();
    BSTRA text = CB_ReadMacroA(fallback, codeUnit, Narrow(name).c_str());
    fallback->Release();
    found = text != nullptr;
    return TakeAnsi(text);
}

void BasicEditor::SetSheetModified(Sheet &sheet, bool modified) {
    if (!modified) sheet.undoLine = 0;
    sheet.modified = modified;
    if (&sheet == &sheets.Current()) SendMessageW(editWindow, EM_SETMODIFY, modified, 0);
    RefreshCommands();
    RecomposeCaption();
}

// The control reports the change of a text the editor loaded itself after the load, so
// the control's own modified flag, cleared by the load, tells an edit from a load.
void BasicEditor::TextChanged() {
    if (loadingText || !SendMessageW(editWindow, EM_GETMODIFY, 0, 0)) return;
    long lineCount = EditLineCount();
    FollowTextChange(EditCaretLine(), lineCount - lastLineCount);
    lastLineCount = static_cast<int>(lineCount);
    Sheet &sheet = sheets.Current();
    bool wasModified = sheet.modified;
    sheet.modified = true;
    if (!wasModified) RecomposeCaption();
    HWND parent = GetParent(window);
    if (parent && parent != GetDesktopWindow())
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), EN_CHANGE),
                     reinterpret_cast<LPARAM>(window));
    QueueUpdate(kUpdateCommands);
}

// The editing area is read-only while the host made it so or the current sheet's macro
// runs.
bool BasicEditor::CurrentSheetRunning() const {
    return codeUnit && !Design() && !runningMacro.empty() &&
           CompareStringOrdinal(runningMacro.c_str(), -1, (L"\"" + sheets.Current().name + L"\"").c_str(),
                                -1, TRUE) == CSTR_EQUAL;
}

void BasicEditor::UpdateEditLock() {
    unsigned styles = Styles();
    bool locked = (styles & BES_READONLY) || CurrentSheetRunning();
    if (locked == ((styles & BES_EDITLOCKED) != 0)) return;
    LONG style = GetWindowLongW(window, GWL_STYLE);
    SetWindowLongW(window, GWL_STYLE, locked ? style | BES_EDITLOCKED : style & ~BES_EDITLOCKED);
    SendMessageW(editWindow, EM_SETREADONLY, locked, 0);
}

}  // namespace qv::editor
