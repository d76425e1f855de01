// Reading the Begin Dialog UserDialog ... End Dialog block around the caret into the
// editor's model, and writing the model back as source.
//
// The reader never rejects a line: unknown lines are skipped (and so are not written
// back), missing numbers read as 0, missing captions stay empty. The writer's form is
// fixed, so a block it wrote reads back to the same model and writes the same text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialog_editor/source/dialog_model.h"

namespace qv::dialog_editor {

// The question asked before a new dialog function's skeleton is appended, and the
// title of the editor's message boxes.
inline constexpr const wchar_t *kSkeletonQuestion = L"Create the skelton dialog function?";
inline constexpr const wchar_t *kEditorTitle = L"UserDialog Editor";

// The 1-based lines of a macro text; line ends are CR LF, LF or a bare CR.
std::vector<std::wstring_view> MacroLines(std::wstring_view text);

class DialogSource {
public:
    static constexpr int kDialogSelected = -1;

    // Finds the block around the 1-based caret line and reads it, or starts a new
    // dialog (400 by 200, snapped) to be inserted before the caret line.
    void ReadBlock(const std::vector<std::wstring_view> &lines, int caretLine);

    // One source line: sets the dialog from a Begin line or adds at most one item.
    // Answers the index of the item added, or kDialogSelected when none was.
    int ParseLine(std::wstring_view line);
    // Forgets the option group of the lines parsed before, as a new paste starts.
    void ResetGroup() { currentGroup.clear(); }
    static bool IsBeginLine(std::wstring_view line);
    // The items of a kind; at most one OKButton and one CancelButton are ever added.
    int CountOf(ItemKind kind) const;

    std::wstring ItemLine(const ItemModel &item) const;
    std::wstring BeginLine() const;
    std::wstring WriteBlock() const;

    // The text that replaces the block's lines: the block, and for a new block the two
    // lines that declare and show the dialog.
    std::wstring SaveText() const;
    // Whether saving asks kSkeletonQuestion: a function name set that was not read.
    bool AsksForSkeleton() const { return !dialog.function.empty() && !dialog.hadFunction; }
    std::wstring Skeleton() const;

    // The macro text with the block replaced; `withSkeleton` answers the question Yes.
    // The block's lines run from the start of the first to the start of the line after
    // the last; a new block is inserted at the start of the caret line.
    std::wstring SaveIntoMacro(std::wstring_view macro, bool withSkeleton) const;

    // The character range of `macro` that the block text replaces (empty for a new
    // block), as the editing area selects it before replacing the selection.
    void BlockRange(std::wstring_view macro, size_t *start, size_t *end) const;

    // The item's line offset after the Begin line, OptionGroup lines counted.
    int ItemNumber(int index) const;
    // "Group1" made unique against the option groups in use.
    std::wstring NewGroupName() const;

    DialogModel dialog;
    std::vector<ItemModel> items;
    Grid grid;
    int firstLine = 0;
    int lastLine = -1;  // first - 1 for a new block
    bool isNew = true;
    // False for a Begin line without its End Dialog line: writing that block back would
    // swallow the statements after it, so the block is left as it stands.
    bool complete = true;
    int selection = kDialogSelected;
    bool changed = false;

private:
    void StartNew(int caretLine);
    void ParseBegin(class SourceTokens &tokens);
    bool ParseItem(const ItemKindRow &row, SourceTokens &tokens);

    std::wstring currentGroup;
};

}  // namespace qv::dialog_editor
