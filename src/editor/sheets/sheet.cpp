// The sheet list; see sheet.h.
#include "editor/sheets/sheet.h"

#include <windows.h>

namespace qv::editor {

SheetList::SheetList() { sheets.push_back(std::make_unique<Sheet>()); }

Sheet *SheetList::At(int position) {
    return position >= 1 && position <= Count() ? sheets[position - 1].get() : nullptr;
}

Sheet *SheetList::Named(const std::wstring &name) {
    for (auto &sheet : sheets)
        if (CompareStringOrdinal(sheet->name.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL)
            return sheet.get();
    return nullptr;
}

int SheetList::PositionOf(const Sheet *sheet) const {
    for (int i = 0; i < Count(); ++i)
        if (sheets[i].get() == sheet) return i + 1;
    return 0;
}

Sheet *SheetList::Append() {
    if (Count() >= kMaxSheets) return nullptr;
    sheets.push_back(std::make_unique<Sheet>());
    return sheets.back().get();
}

void SheetList::Remove(int position) {
    int index = position - 1;
    if (index < 0 || index >= Count() || index == current) return;
    sheets.erase(sheets.begin() + index);
    if (index < current) --current;
}

const wchar_t *NewMacroText(bool unicodeWindow) {
    return unicodeWindow ? L"Sub Main 'Unicode\r\n\t\r\nEnd Sub\r\n" : L"Sub Main\r\n\t\r\nEnd Sub\r\n";
}

std::wstring StoredSheetName(const std::wstring &name) {
    if (name.compare(0, 9, L"(untitled") == 0 || (!name.empty() && name[0] == L'*')) return name;
    wchar_t full[MAX_PATH];
    DWORD n = GetFullPathNameW(name.c_str(), MAX_PATH, full, nullptr);
    return n > 0 && n < MAX_PATH ? std::wstring(full, n) : name;
}

}  // namespace qv::editor
