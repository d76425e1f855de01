// The file commands of the sheets: New, Open, Close, Save, Save As, Save All, Close All
// and Open Uses, the save prompt that guards every discarded change, and the system's
// Open and Save As dialogs.
#include <windows.h>

#include <commdlg.h>

#include "editor/basic_editor.h"
#include "editor/sheets/macro_files.h"

namespace qv::editor {

namespace {

constexpr UINT kFailureBox = MB_OK | MB_ICONEXCLAMATION;

// The bytes of a file as the engine reads it back: the system's 8-bit code page. Answers
// false when a character has no byte there, as writing it would lose that character.
bool FileBytes(const std::wstring &text, std::string &bytes) {
    bytes.clear();
    if (text.empty()) return true;
    int length = static_cast<int>(text.size());
    BOOL lost = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0,
                                nullptr, &lost);
    if (n <= 0 || lost) return false;
    bytes.resize(n);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, bytes.data(), n, nullptr,
                        &lost);
    return !lost;
}

}  // namespace

std::wstring BasicEditor::SheetText(const Sheet &sheet) const {
    return &sheet == &sheets.Current() ? EditText() : sheet.savedText;
}

// Asked before the current sheet's changes would be discarded; false stops the operation.
bool BasicEditor::SavePrompt() {
    Sheet &sheet = sheets.Current();
    if (!sheet.modified || !(Styles() & BES_FILECOMMANDS)) return true;
    int answer = ShowMessage(L"Would you like to save the changes made in '" + sheet.name + L"'?",
                             MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDNO) {
        SetSheetModified(sheet, false);
        return true;
    }
    return answer == IDYES && SaveSheet(sheet);
}

bool BasicEditor::SaveSheet(Sheet &sheet) {
    if (sheet.Untitled()) return SaveSheetAs(sheet);
    return WriteSheet(sheet, sheet.name);
}

bool BasicEditor::SaveSheetAs(Sheet &sheet) {
    std::wstring name = sheet.name;
    return FileDialog(true, name) && WriteSheet(sheet, name);
}

// The text goes to the file exactly as the editing area holds it; a failure keeps the
// sheet's text, name and modified flag as they were.
bool BasicEditor::WriteSheet(Sheet &sheet, const std::wstring &path) {
    std::string bytes;
    std::wstring full = StoredSheetName(path);
    if (!FileBytes(SheetText(sheet), bytes) || WriteFileSafely(full, bytes) != WriteResult::Written) {
        ShowMessage(L"Macro was not saved.", kFailureBox);
        return false;
    }
    sheet.name = full;
    SetSheetModified(sheet, false);
    return true;
}

bool BasicEditor::SaveAllSheets() {
    for (int position = 1; position <= sheets.Count(); ++position)
        if (!SaveSheet(*sheets.At(position))) return false;
    return true;
}

bool BasicEditor::NewSheet() {
    if (Styles() & BES_MULTISHEET) {
        if (!AddSheet(true)) return false;
    } else if (!SavePrompt()) {
        return false;
    }
    NewMacroText(sheets.Current());
    RefreshCommands();
    return true;
}

bool BasicEditor::OpenWithDialog() {
    std::wstring name;
    return FileDialog(false, name) && OpenMacro(name, true);
}

// The only sheet is not removed but gets the new-macro text.
BasicEditor::Closed BasicEditor::CloseSheet() {
    if (!SavePrompt()) return Closed::Cancelled;
    if (sheets.Count() == 1) {
        NewMacroText(sheets.Current());
        RefreshCommands();
        return Closed::Emptied;
    }
    int position = sheets.CurrentIndex();
    MakeCurrent(position < sheets.Count() ? position + 1 : position - 1);
    sheets.Remove(position);
    RefreshCommands();
    RecomposeCaption();
    return Closed::Removed;
}

bool BasicEditor::CloseAllSheets() {
    while (sheets.Count() > 1)
        if (CloseSheet() == Closed::Cancelled) return false;
    if (!SavePrompt()) return false;
    NewMacroText(sheets.Current());
    RefreshCommands();
    return true;
}

// Relative names are taken from the folder of the sheet that holds the comments, even
// after opening the first of them made another sheet current.
bool BasicEditor::OpenUses() {
    std::vector<std::wstring> names = UsesNames(EditText());
    if (names.empty()) {
        ShowMessage(L"No '#Uses statements found.", kFailureBox);
        return false;
    }
    std::wstring from = sheets.Current().name;
    for (const std::wstring &name : names)
        if (!OpenMacro(UsesPath(name, from), true)) return false;
    return true;
}

// The Open or Save As dialog; `name` gives the initial file name and receives the chosen
// one. False when the user cancelled.
bool BasicEditor::FileDialog(bool save, std::wstring &name) {
    std::wstring filter = FileDialogFilter(fileTypeNames, fileExtensions);
    std::wstring extension = DefaultExtension(fileExtensions);
    wchar_t file[MAX_PATH] = L"";
    std::wstring initial = name.empty() ? L"*." + extension : name;
    lstrcpynW(file, initial.c_str(), MAX_PATH);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = OwnerWindow();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = extension.c_str();
    if (Styles() & BES_NOCHANGEDIR) dialog.Flags = OFN_NOCHANGEDIR;
    else if (save) dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    else dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    BeginModal();
    BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    EndModal();
    if (!chosen) return false;
    name = file;
    return true;
}

}  // namespace qv::editor
