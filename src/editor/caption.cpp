// Caption composition; see caption.h.
#include "editor/caption.h"

#include <windows.h>

namespace qv::editor {

// Builds the caption in one of two orders and takes the title back out of it. ShortSheetName cuts
// the sheet name down through FileNamePart, ComposeCaption joins it with the title and run state,
// and TitleFromCaption splits at the separators ComposeCaption wrote, so both must get the same
// newShell.
const wchar_t *RunStateWord(RunState state) {
    static const wchar_t *const words[] = {L"design", L"run", L"break"};
    return words[static_cast<int>(state)];
}

std::wstring FileNamePart(const std::wstring &path) {
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring ShortSheetName(const std::wstring &sheetName, bool modified,
                            const std::wstring &fileExtensions) {
    std::wstring name = FileNamePart(sheetName);
    std::wstring first = fileExtensions.substr(0, fileExtensions.find(L'|'));
    size_t dot = name.rfind(L'.');
    // Only the first extension is cut: with "qvs|bas", "Main.QVS" becomes "main", but "Main.bas"
    // stays "main.bas".
    if (dot != std::wstring::npos && !first.empty() &&
        CompareStringOrdinal(name.c_str() + dot + 1, -1, first.c_str(), -1, TRUE) == CSTR_EQUAL)
        name.resize(dot);
    if (!name.empty()) CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    if (modified) name += L" *";
    return name;
}

std::wstring ComposeCaption(const std::wstring &title, const std::wstring &shortName,
                            RunState state, bool newShell) {
    std::wstring word = RunStateWord(state);
    if (newShell) return shortName + L" - " + title + L" [" + word + L"]";
    return title + L" - [" + word + L"] " + shortName;
}

std::wstring TitleFromCaption(const std::wstring &caption, bool newShell) {
    size_t dash = caption.find(L" - ");
    if (dash == std::wstring::npos) return caption;
    if (!newShell) return caption.substr(0, dash);
    // In "main * - Title [run]" the dash is at 6, so the title starts at 9 and ends before " [".
    size_t start = dash + 3;
    size_t bracket = caption.find(L" [", start);
    return caption.substr(start, bracket == std::wstring::npos ? std::wstring::npos : bracket - start);
}

}  // namespace qv::editor
