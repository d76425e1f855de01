// User dialogs as the language sees them: the item kinds of a Begin Dialog block, the
// dialog type the block defines and the description its execution leaves in the frame.
// Dialog shows the description through the engine's showDialog hook.
//
// A block compiles to one statement per line, so it runs line by line: the Begin line
// puts a new description into the running frame, each item line appends its item. The
// type keeps what does not change between runs (names, field types, identifiers,
// classes and styles, the list arrays and the dialog function); the description keeps
// what the line arguments computed (rectangles, captions, the group flags).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <stdint.h>

#include <vector>

#include "engine/expr_node.h"
#include "engine/frame.h"
#include "engine/compiler_symbols.h"
#include "language/expression_scope.h"
#include "language/keyword_registry.h"
#include "core/tokens.h"

namespace qv {

// The item kinds in the order of their kind names (DlgType).
enum class DialogItemKind : uint8_t {
    Text, GroupBox, CheckBox, OptionGroup, TextBox, ListBox, ComboBox, DropListBox,
    OptionButton, PushButton, OKButton, CancelButton,
};

enum class FieldRule : uint8_t { None, Optional, Required };

// One row per item keyword. arguments: 'r' the rectangle (four Integer expressions),
// 'c' a String caption, 'a' a String array written with empty parentheses.
struct DialogItemKindRow {
    Token token;
    DialogItemKind kind;
    const char *arguments;
    FieldRule field;
    TypeCode fieldType;          // 0: the item has no value
    const wchar_t *windowClass;  // null: no window of its own
    DWORD style;                 // besides child and visible
    int inflation;               // pixels added on every side on newer systems
    const wchar_t *fixedText;    // the text of kinds without caption argument
    const wchar_t *defaultName;
};

// The row of a kind (every kind has one).
const DialogItemKindRow &KindRow(DialogItemKind kind);
const wchar_t *KindName(DialogItemKind kind);

constexpr DWORD kGroupFlags = WS_GROUP | WS_TABSTOP;   // 0x30000
constexpr int kFirstItemIdentifier = 1001;

// An item as compiled.
struct DialogItemDefinition {
    const DialogItemKindRow *row;
    const wchar_t *name;     // field name, default name, or null
    int identifier;          // control identifier
    int element;             // index of its element in the type's layout, -1 for none
    int group;               // option buttons: index of their OptionGroup item, else -1
    ExprNode *array;         // the list array of list kinds
    int textBoxKind;         // TextBox: < 0 password, > 0 multi-line, 0 plain
};

// The type of a block: the UserTypeDefinition the values layer reads (one element per
// item with a value) and the items.
struct DialogType {
    UserTypeDefinition *definition = nullptr;
    ProcedureSymbol *function = nullptr;     // the dialog function, or null
    PoolList<DialogItemDefinition> items;
};

// One item of a description.
struct DialogItem {
    const DialogItemDefinition *definition;
    int x, y, width, height;
    DWORD style;
    BSTR text;
};

// The description the execution of a block builds; the frame owns it.
class DialogDescription final : public FrameAttachment {
public:
    explicit DialogDescription(const DialogType *type) : type(type) {}
    ~DialogDescription() override;
    void Release() override { delete this; }

    const DialogType *type;
    int x = -1, y = -1, width = 0, height = 0;
    BSTR caption = nullptr;
    bool centred = true;
    DWORD pendingGroup = 0;
    std::vector<DialogItem> items;
};

// The description in the running frame, or null.
DialogDescription *FrameDialog();

class ExpressionParser;
// `Dialog` `(` variable [`,` default] `)` in an expression, the lexer after `Dialog`.
Lookup ParseDialogFactor(ExpressionParser &parser, ExprNode **factor);

}  // namespace qv
