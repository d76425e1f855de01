// A sheet: one macro open in the editor. Only the current sheet's text lives in the
// editing area; the others keep it in savedText with their selection and scroll place.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qv::editor {

struct Sheet {
    std::vector<long> breakPoints;  // 1-based lines, in the order they were set
    long plainLine = 0;
    long errorLine = 0;
    std::wstring name = L"(untitled 0)";
    bool undoModified = false;
    bool snapshotModified = false;
    long undoLine = 0;
    std::wstring undoText;
    long snapshotLine = 0;
    std::wstring snapshotText;
    bool modified = false;
    unsigned short selStart = 0, selEnd = 0;
    long hScroll = 0, vScroll = 0;
    std::wstring savedText;

    bool Untitled() const { return name.compare(0, 9, L"(untitled") == 0; }
    bool Internal() const { return !name.empty() && name[0] == L'*'; }
};

// The sheets in the order they were opened; their 1-based position is their number in
// the "&Sheet" menu, in Ctrl+1 to Ctrl+9 and for the host's sheet queries.
class SheetList {
public:
    static constexpr int kMaxSheets = 9;

    SheetList();
    int Count() const { return static_cast<int>(sheets.size()); }
    Sheet &Current() { return *sheets[current]; }
    const Sheet &Current() const { return *sheets[current]; }
    int CurrentIndex() const { return current + 1; }
    Sheet *At(int position);  // 1-based; null outside the list
    // The sheet of that name (compared without regard to case); null when none is open.
    Sheet *Named(const std::wstring &name);
    int PositionOf(const Sheet *sheet) const;
    // Appends a sheet (null when nine are open); it does not become current.
    Sheet *Append();
    // Frees the sheet at a position other than the current one; the current sheet keeps
    // being current (its position moves down when an earlier sheet goes).
    void Remove(int position);
    void MakeCurrentIndex(int position) { current = position - 1; }

private:
    std::vector<std::unique_ptr<Sheet>> sheets;
    int current = 0;
};

// The new-macro text of a sheet.
const wchar_t *NewMacroText(bool unicodeWindow);

// A sheet name as it is stored: untitled and internal names as given, others as full path.
std::wstring StoredSheetName(const std::wstring &name);

}  // namespace qv::editor
