// The UserDialog editor's model of a dialog block: the dialog and its items in item
// order (the order of their source lines, which is also the runtime's numbering).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::dialog_editor {

// The kinds by their tool commands; OptionGroup names the group of the option buttons
// after it and is a source line, never an item.
enum class ItemKind {
    Text = 202,
    TextBox = 203,
    GroupBox = 204,
    CheckBox = 205,
    OptionButton = 206,
    ComboBox = 207,
    ListBox = 208,
    DropListBox = 209,
    PushButton = 210,
    OKButton = 211,
    CancelButton = 212,
    OptionGroup = 213,
};

enum class TextBoxKind { Single = 0, Multiple = 1, Password = 2 };

// What the source form of a kind carries besides its rectangle and field.
struct ItemKindRow {
    ItemKind kind;
    const wchar_t *keyword;
    bool captioned;     // a quoted caption follows the rectangle
    bool writesCaption;  // OK and Cancel are captioned but write none
    bool listed;        // an array name follows the rectangle
};

// The row of a keyword (compared without case), or null.
const ItemKindRow *FindItemKind(std::wstring_view keyword);
const ItemKindRow &KindRow(ItemKind kind);

struct ItemModel {
    ItemKind kind = ItemKind::Text;
    int x = 0, y = 0, width = 0, height = 0;
    std::wstring field;
    std::wstring comment;
    std::wstring caption;      // captioned kinds
    std::wstring arrayName;    // ComboBox, ListBox, DropListBox
    std::wstring optionGroup;  // OptionButton
    TextBoxKind textBoxKind = TextBoxKind::Single;
};

struct DialogModel {
    int width = 0, height = 0;
    int left = 0, top = 0;  // only when not centred
    bool centred = true;
    std::wstring caption;
    std::wstring function;
    bool hadFunction = false;  // the function name was in the block when it was read
    std::wstring beginComment;
    std::wstring endComment;
};

// The editor's grid; snapping rounds to the nearest multiple of a step.
struct Grid {
    int stepX = 10;
    int stepY = 7;
    bool shown = true;
    bool snap = true;
};

int SnapToStep(int value, int step);

// A name made unique against `used`: its trailing number n (0 when none) becomes n + 1
// (2 when there was none) until no entry of `used` equals it.
std::wstring UniqueName(std::wstring name, const std::vector<std::wstring_view> &used);

}  // namespace qv::dialog_editor
