// The enabling rules of the command table. The rows follow the command numbers; a row
// without a rule leaves the command's bit as it was.
#include "editor/command_rules.h"

#include "quorvel.h"
#include "quorvel/editor.h"

namespace qv::editor {

namespace {

using Rule = bool (*)(const CommandContext &);

bool Has(const CommandContext &c, unsigned style) { return (c.styles & style) != 0; }
bool Unlocked(const CommandContext &c) { return !c.focusedLocked; }

bool FileRule(const CommandContext &c) { return !c.editLocked || Has(c, BES_MULTISHEET); }
bool Modified(const CommandContext &c) { return c.sheetModified; }
bool CanUndo(const CommandContext &c) { return Unlocked(c) && c.focusedCanUndo; }
bool Selection(const CommandContext &c) { return Unlocked(c) && c.focusedSelection; }
bool Always(const CommandContext &) { return true; }
bool Pasteable(const CommandContext &c) { return Unlocked(c) && c.clipboardText; }
bool UnlockedOnly(const CommandContext &c) { return Unlocked(c); }
bool FocusedText(const CommandContext &c) { return Unlocked(c) && c.focusedHasText; }
bool UnlockedEditorText(const CommandContext &c) { return Unlocked(c) && c.EditorText(); }
bool EditorText(const CommandContext &c) { return c.EditorText(); }
bool ImmediateRule(const CommandContext &c) { return !c.Design() || Has(c, BES_ALWAYSSPLIT); }
bool NotDesign(const CommandContext &c) { return !c.Design(); }
bool LoadedRule(const CommandContext &c) { return !c.Design() && Has(c, BES_MULTISHEET); }
bool ToolbarShown(const CommandContext &c) { return c.toolbarShown; }
bool RunRule(const CommandContext &c) { return c.codeUnit && (c.Design() || c.Break()); }
bool Executing(const CommandContext &c) { return c.codeUnit && c.executing; }
bool StepIntoRule(const CommandContext &c) {
    return c.Break() || (c.codeUnit && c.Design() && !c.loadMode);
}
bool Break(const CommandContext &c) { return c.Break(); }
bool StepToCursorRule(const CommandContext &c) { return c.EditorText() && StepIntoRule(c); }
bool RichEditArea(const CommandContext &c) { return c.richEdit; }
bool EvaluableText(const CommandContext &c) { return c.EditorText() && c.Evaluable(); }
bool BreakText(const CommandContext &c) { return c.EditorText() && c.Break(); }
bool NotListPane(const CommandContext &c) {
    return c.focusedChild != kStackId && c.focusedChild != kLoadedId;
}
bool BrowseRule(const CommandContext &c) { return NotListPane(c) && c.Evaluable(); }

struct Row {
    Rule rule;
    bool built;  // false: the command waits for its subsystem and stays disabled
};

// One row per command, 100 to 156 in order.
constexpr Row kRows[kCommandCount] = {
    {FileRule, true},             // 100 New
    {FileRule, true},             // 101 Open
    {nullptr, true},              // 102 Close
    {Modified, true},             // 103 Save
    {nullptr, true},              // 104 Save As
    {nullptr, true},              // 105 Save All
    {nullptr, true},              // 106 Print
    {nullptr, true},              // 107 Print Setup
    {nullptr, true},              // 108 Exit
    {CanUndo, true},              // 109 Undo
    {Selection, true},            // 110 Cut
    {Always, true},               // 111 Copy
    {Pasteable, true},            // 112 Paste
    {Selection, true},            // 113 Delete
    {UnlockedOnly, true},         // 114 cut the caret line
    {FocusedText, true},          // 115 Select All
    {UnlockedEditorText, true},   // 116 UserDialog
    {EditorText, true},           // 117 Find
    {UnlockedEditorText, true},   // 118 Replace
    {EditorText, true},           // 119 Again
    {nullptr, true},              // 120 Font
    {ImmediateRule, true},        // 121 Immediate
    {NotDesign, true},            // 122 Watch
    {NotDesign, true},            // 123 Stack
    {LoadedRule, true},           // 124 Loaded
    {nullptr, true},              // 125 Toolbar
    {nullptr, true},              // 126 Status Bar
    {ToolbarShown, true},         // 127 Edit Buttons
    {nullptr, true},              // 128 Always Split
    {RunRule, true},              // 129 Run
    {Executing, true},            // 130 Pause
    {NotDesign, true},            // 131 End
    {StepIntoRule, true},         // 132 Step Into
    {Break, true},                // 133 Step Over
    {Break, true},                // 134 Step Out
    {StepToCursorRule, true},     // 135 Step to Cursor
    {RichEditArea, true},         // 136 Toggle Break
    {EvaluableText, true},        // 137 Quick Watch
    {BreakText, true},            // 138 Add Watch
    {BrowseRule, true},           // 139 Browse
    {BreakText, true},            // 140 Set Next Statement
    {Break, true},                // 141 Show Next Statement
    {nullptr, true},              // 142 Open Uses
    {nullptr, true},              // 143 Close All
    {nullptr, true},              // 144 Sheet 1
    {nullptr, true},              // 145
    {nullptr, true},              // 146
    {nullptr, true},              // 147
    {nullptr, true},              // 148
    {nullptr, true},              // 149
    {nullptr, true},              // 150
    {nullptr, true},              // 151
    {nullptr, true},              // 152 Sheet 9
    {nullptr, true},              // 153 help contents
    {nullptr, true},              // 154 Language Help
    {NotListPane, true},          // 155 Topic Search
    {nullptr, true},              // 156 About
};

}  // namespace

bool HasRule(int number) { return IsCommand(number) && kRows[number - kFirstCommand].rule; }

bool IsBuilt(int number) { return IsCommand(number) && kRows[number - kFirstCommand].built; }

CommandSet RefreshCommands(const CommandContext &context, CommandSet previous) {
    CommandSet enabled = previous;
    for (int i = 0; i < kCommandCount; ++i) {
        CommandSet bit = CommandSet{1} << i;
        bool on = kRows[i].rule ? kRows[i].rule(context) : (previous & bit) != 0;
        if (!kRows[i].built) on = false;
        enabled = on ? enabled | bit : enabled & ~bit;
    }
    return enabled;
}

}  // namespace qv::editor
