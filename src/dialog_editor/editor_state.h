// The state of one open UserDialog editor and every edit it makes, without a window:
// the selection, the current tool, adding, deleting, copying, pasting, reordering,
// moving and sizing on the grid, and the properties of an element. The window only
// turns mouse, keys and commands into these calls and redraws what they changed.
#pragma once

#include <string>
#include <string_view>

#include "dialog_editor/source/dialog_source.h"

namespace qv::dialog_editor {

// The editor's commands: tools 201 to 212 and the command toolbar's 220 to 231.
enum EditorCommand : int {
    kHelpCommand = 200,
    kSelectTool = 201,
    kFirstAddTool = 202,
    kLastAddTool = 212,
    kPropertiesCommand = 220,
    kDeleteCommand = 222,
    kCutCommand = 223,
    kCopyCommand = 224,
    kPasteCommand = 225,
    kInFrontCommand = 226,
    kBehindCommand = 227,
    kSelectBehindCommand = 228,
    kSelectInFrontCommand = 229,
    kGridCommand = 230,
    kSaveCommand = 231,
};

// A rectangle in dialog units.
struct UnitRect {
    int x = 0, y = 0, width = 0, height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const UnitRect &) const = default;
};

// The edges a drag takes along: a move takes all four.
enum DragEdge : unsigned {
    kEdgeLeft = 1,
    kEdgeRight = 2,
    kEdgeTop = 4,
    kEdgeBottom = 8,
    kEdgeMove = 15,
};

// What the properties dialog shows and gives back for one element.
struct ElementProperties {
    int left = 0, top = 0, width = 0, height = 0;
    std::wstring caption;
    std::wstring arrayName;
    std::wstring field;  // the dialog-function name for the dialog
    std::wstring optionGroup;
    TextBoxKind textBoxKind = TextBoxKind::Single;
    bool centred = true;
    std::wstring comment;
};

class EditorState {
public:
    static constexpr int kDialog = DialogSource::kDialogSelected;
    // The least width and height of an item while it is sized.
    static constexpr int kLeastSize = 5;

    int Count() const { return static_cast<int>(source.items.size()); }
    int Selection() const { return source.selection; }
    bool IsItem(int element) const { return element >= 0 && element < Count(); }
    UnitRect RectOf(int element) const;

    // The status-bar description of an element: its number, a push button's number
    // among the push buttons, and its source line; the Begin line for the dialog.
    std::wstring Description(int element) const;
    // Whether a tool or command can be chosen now.
    bool Enabled(int command) const;
    // The 1-based macro line of the selected element, where the caret goes on closing.
    int SelectedLine() const;

    // Selecting: the index of the element now selected.
    void Select(int element);
    void SelectInFront();
    void SelectBehind();
    void SelectFirst() { Select(Count() ? 0 : kDialog); }
    void SelectLast() { Select(Count() - 1); }
    void TabStop(bool backwards);
    void NextOption(bool backwards);

    // Editing; each answers whether anything changed and sets the changed flag if so.
    bool Delete();
    // The clipboard text of the selection: its line, or the whole block for the dialog.
    std::wstring CopyText() const;
    bool Paste(std::wstring_view text);
    bool Reorder(bool inFront);
    // Adds an item of a kind with that rectangle (snapped) in front of the selection,
    // selects it and answers its index (kDialog when the kind cannot be added).
    int Add(ItemKind kind, UnitRect rect);
    // Gives an element the rectangle a drag or the keyboard left (snapped).
    bool Place(int element, UnitRect rect);

    // The rectangle while edges are dragged by (dx, dy) units from `start`, within the
    // limits: an item inside the dialog and at least kLeastSize wide and high, the
    // dialog no smaller than its items' extent.
    UnitRect Dragged(int element, UnitRect start, unsigned edges, int dx, int dy) const;
    // The rectangle of an item being added, from its pressed corner dragged by (dx, dy).
    UnitRect DraggedNew(UnitRect start, int dx, int dy) const {
        return DraggedItem(start, kEdgeRight | kEdgeBottom, dx, dy);
    }
    // The status line an element would have with another rectangle (or a new item of a
    // kind, for `element` past the items).
    std::wstring ProspectiveLine(int element, UnitRect rect, ItemKind kind = ItemKind::Text) const;
    UnitRect Snapped(UnitRect rect) const;

    ElementProperties PropertiesOf(int element) const;
    bool Apply(int element, const ElementProperties &properties);
    // The option group names in use, in item order, each once.
    std::vector<std::wstring> OptionGroups() const;

    void SetGrid(const Grid &grid);

    DialogSource source;
    int tool = kSelectTool;

private:
    UnitRect DraggedItem(UnitRect start, unsigned edges, int dx, int dy) const;
    std::vector<std::wstring_view> FieldsExcept(int element) const;
    void GiveUniqueField(ItemModel &item, int except) const;
    int Insert(ItemModel item, int at);
    void MoveItem(int from, int to);
    bool SameGroup(int a, int b) const;
    void ApplyGroup(int element, const std::wstring &name);
};

// A name cleaned as a field or function name: letters first, then letters, digits and
// "_", at most 31 characters; every other character is dropped.
std::wstring CleanName(std::wstring_view typed);

}  // namespace qv::dialog_editor
