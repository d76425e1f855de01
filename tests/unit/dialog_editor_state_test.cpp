// The UserDialog editor's edits on its model: selection, tab stops, adding, deleting,
// pasting, reordering, dragging on the grid, properties and the mock-up's geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_editor/editor_state.h"
#include "dialog_editor/mockup_geometry.h"

namespace {

using namespace qv::dialog_editor;

// A state read from a block; the caret on the Begin line selects the dialog.
EditorState Read(const std::wstring &text, int caretLine = 1) {
    // A caretLine of 1 is the Begin line, so the tests start with the dialog selected. The lines
    // are views that do not own their characters, so they are read while text is alive.
    EditorState state;
    std::vector<std::wstring_view> lines = MacroLines(text);
    state.source.ReadBlock(lines, caretLine);
    return state;
}

// The eight items have the indexes 0 Label, 1 to 3 the option buttons A to C, 4 Check, 5 Go, 6
// Stop and 7 the OKButton. The OptionGroup line is no item but still takes a source line, so from
// A on an item's line is its index plus 3. The tests below use these indexes as plain numbers.
const wchar_t kOptions[] =
    L"Begin Dialog UserDialog 400,203\r\n"
    L"Text 10,7,90,14,\"Name\",.Label\r\n"
    L"OptionGroup .Opt1\r\n"
    L"OptionButton 10,21,90,14,\"A\",.A\r\n"
    L"OptionButton 10,35,90,14,\"B\",.B\r\n"
    L"OptionButton 10,49,90,14,\"C\",.C\r\n"
    L"CheckBox 10,63,90,14,\"Check\",.Check\r\n"
    L"PushButton 10,77,90,21,\"Go\",.Go\r\n"
    L"PushButton 110,77,90,21,\"Stop\",.Stop\r\n"
    L"OKButton 210,77,90,21\r\n"
    L"End Dialog\r\n";

// The field names in item order serve as a compact picture of the order. An OKButton has no field
// and shows up as an empty string.
std::vector<std::wstring> Fields(const EditorState &state) {
    std::vector<std::wstring> fields;
    for (const ItemModel &item : state.source.items) fields.push_back(item.field);
    return fields;
}

TEST(DialogEditorState, SelectionWalksItemsAndTabStops) {
    EditorState state = Read(kOptions);
    ASSERT_EQ(state.Count(), 8);
    ASSERT_EQ(state.Selection(), EditorState::kDialog);
    // The steps share one state, so each expected selection is also the starting point of the next
    // step; inserting or moving a row changes the meaning of those after it.
    struct Step {
        void (*move)(EditorState &);
        int expected;
    };
    // In front means a higher index, and the dialog lies between the last item and the first, so
    // walking past either end goes through it. Tabbing back from Check at 4 lands on 1, the
    // group's first button, not on the nearer C at 3. NextOption does not wrap at the end of the
    // group.
    const Step steps[] = {
        {[](EditorState &s) { s.SelectInFront(); }, 0},
        {[](EditorState &s) { s.TabStop(false); }, 1},  // the option group is one stop
        {[](EditorState &s) { s.NextOption(false); }, 2},
        {[](EditorState &s) { s.NextOption(false); }, 3},
        {[](EditorState &s) { s.NextOption(false); }, 3},  // the group's last button
        {[](EditorState &s) { s.TabStop(false); }, 4},
        {[](EditorState &s) { s.TabStop(true); }, 1},
        {[](EditorState &s) { s.TabStop(true); }, 0},
        {[](EditorState &s) { s.TabStop(true); }, EditorState::kDialog},
        {[](EditorState &s) { s.TabStop(true); }, 7},
        {[](EditorState &s) { s.TabStop(false); }, EditorState::kDialog},
        {[](EditorState &s) { s.SelectBehind(); }, 7},
        {[](EditorState &s) { s.SelectInFront(); }, EditorState::kDialog},
        {[](EditorState &s) { s.SelectLast(); }, 7},
        {[](EditorState &s) { s.SelectFirst(); }, 0},
        {[](EditorState &s) { s.NextOption(false); }, 0},  // not an option button
    };
    int n = 0;
    for (const Step &step : steps) {
        step.move(state);
        EXPECT_EQ(state.Selection(), step.expected) << "step " << n;
        ++n;
    }
}

// The leading number counts the OptionGroup line too, so A at index 1 is shown as 2 and Stop at
// index 6 as 7. The number in brackets counts push buttons alone: Stop is the second after Go.
TEST(DialogEditorState, DescriptionsNumberItemsGroupLinesAndPushButtons) {
    EditorState state = Read(kOptions);
    EXPECT_EQ(state.Description(EditorState::kDialog), L"Begin Dialog UserDialog 400,203");
    EXPECT_EQ(state.Description(0), L"0: Text 10,7,90,14,\"Name\",.Label");
    EXPECT_EQ(state.Description(1), L"2: OptionButton 10,21,90,14,\"A\",.A");
    EXPECT_EQ(state.Description(4), L"5: CheckBox 10,63,90,14,\"Check\",.Check");
    EXPECT_EQ(state.Description(6), L"7: [2] PushButton 110,77,90,21,\"Stop\",.Stop");
    state.Select(6);
    EXPECT_EQ(state.SelectedLine(), 9);  // the Begin line is line 1
}

TEST(DialogEditorState, CommandsFollowTheSelectionAndTheButtonsPresent) {
    EditorState state = Read(kOptions);
    // With the dialog selected there is nothing to delete, cut or reorder.
    EXPECT_FALSE(state.Enabled(kDeleteCommand));
    EXPECT_FALSE(state.Enabled(kCutCommand));
    EXPECT_FALSE(state.Enabled(kInFrontCommand));
    // The tool of a kind is asked for by the kind's own number. The block already has an OKButton
    // but no CancelButton, so just the second tool is available.
    EXPECT_FALSE(state.Enabled(static_cast<int>(ItemKind::OKButton)));
    EXPECT_TRUE(state.Enabled(static_cast<int>(ItemKind::CancelButton)));
    state.SelectFirst();
    EXPECT_TRUE(state.Enabled(kDeleteCommand));
    EXPECT_TRUE(state.Enabled(kInFrontCommand));
    // Item 0 has nothing behind it, just as the last item below has nothing in front.
    EXPECT_FALSE(state.Enabled(kBehindCommand));
    state.SelectLast();
    EXPECT_FALSE(state.Enabled(kInFrontCommand));
    EXPECT_TRUE(state.Enabled(kBehindCommand));
    // A second OKButton is never added, neither by its tool nor by paste.
    EXPECT_EQ(state.Add(ItemKind::OKButton, {0, 0, 40, 14}), EditorState::kDialog);
    // A refused paste reports false and leaves the count at 8, as the refused Add before it does
    // by returning kDialog.
    EXPECT_FALSE(state.Paste(L"OKButton 300,150,90,21\r\n"));
    EXPECT_EQ(state.Count(), 8);
}

TEST(DialogEditorState, AddingEachKindGivesItsNamesInFrontOfTheSelection) {
    struct Case {
        ItemKind kind;
        const wchar_t *line;
    };
    // The rectangle 12,5,86,16 added below runs from 12 to 98 across and from 5 to 21 down. Its
    // edges snap to 10, 100, 7 and 21, which gives the 10,7,90,14 in these lines. The edges are
    // rounded, not the width and height. Lists get ListArray() where other kinds have a caption,
    // and OKButton and CancelButton get no names.
    const Case cases[] = {
        {ItemKind::Text, L"Text 10,7,90,14,\"Field1\",.Field1"},
        {ItemKind::TextBox, L"TextBox 10,7,90,14,.Field1"},
        {ItemKind::GroupBox, L"GroupBox 10,7,90,14,\"Field1\",.Field1"},
        {ItemKind::CheckBox, L"CheckBox 10,7,90,14,\"Field1\",.Field1"},
        {ItemKind::OptionButton, L"OptionButton 10,7,90,14,\"Field1\",.Field1"},
        {ItemKind::ComboBox, L"ComboBox 10,7,90,14,ListArray(),.Field1"},
        {ItemKind::ListBox, L"ListBox 10,7,90,14,ListArray(),.Field1"},
        {ItemKind::DropListBox, L"DropListBox 10,7,90,14,ListArray(),.Field1"},
        {ItemKind::PushButton, L"PushButton 10,7,90,14,\"Field1\",.Field1"},
        {ItemKind::OKButton, L"OKButton 10,7,90,14"},
        {ItemKind::CancelButton, L"CancelButton 10,7,90,14"},
    };
    for (const Case &c : cases) {
        // A new empty dialog for each kind keeps the generated name at Field1 and the new item at
        // index 0.
        EditorState state = Read(L"Begin Dialog UserDialog 400,203\r\nEnd Dialog\r\n");
        state.tool = static_cast<int>(c.kind);
        // Every edge snaps to the grid of 10 by 7.
        int added = state.Add(c.kind, {12, 5, 86, 16});
        ASSERT_EQ(added, 0);
        EXPECT_EQ(state.source.ItemLine(state.source.items[0]), c.line);
        // A tool is good for one item; after adding, the editor is back to selecting.
        EXPECT_EQ(state.tool, kSelectTool);
        EXPECT_TRUE(state.source.changed);
    }
    EditorState state = Read(kOptions);
    state.Select(2);  // option button B
    // The new button takes index 3, directly in front of B, and joins B's group. C moves to 4 and
    // the CheckBox to 5, which is why 5 is selected next.
    int added = state.Add(ItemKind::OptionButton, {200, 21, 90, 14});
    EXPECT_EQ(added, 3);
    EXPECT_EQ(state.source.items[3].optionGroup, L"Opt1");
    EXPECT_EQ(state.source.items[3].field, L"Field1");
    state.Select(5);  // the CheckBox: a new option button starts a group of its own
    added = state.Add(ItemKind::OptionButton, {200, 63, 90, 14});
    EXPECT_EQ(state.source.items[added].optionGroup, L"Group1");
    // Field1 was used by the button added before, so the next free number is taken. The caption
    // follows the field name.
    EXPECT_EQ(state.source.items[added].field, L"Field2");
    EXPECT_EQ(state.source.items[added].caption, L"Field2");
}

TEST(DialogEditorState, DeleteSelectsTheItemBehind) {
    EditorState state = Read(kOptions);
    // Behind item 0 there is only the dialog, so the selection falls back to it.
    state.Select(0);
    EXPECT_TRUE(state.Delete());
    EXPECT_EQ(state.Selection(), EditorState::kDialog);
    EXPECT_FALSE(state.Delete());  // the dialog itself stays
    // With Label gone the indexes have moved down by one: 3 is now Check, and after its deletion C
    // at 2 is selected. Six of the eight items remain.
    state.Select(3);
    EXPECT_TRUE(state.Delete());
    EXPECT_EQ(state.Selection(), 2);
    EXPECT_EQ(state.Count(), 6);
    EXPECT_TRUE(state.source.changed);
}

TEST(DialogEditorState, CopyAndPasteMakeRectanglesAndFieldsUnique) {
    EditorState state = Read(kOptions);
    state.Select(4);
    std::wstring copied = state.CopyText();
    EXPECT_EQ(copied, L"CheckBox 10,63,90,14,\"Check\",.Check\r\n");
    EXPECT_TRUE(state.Paste(copied));
    ASSERT_EQ(state.Selection(), 5);
    const ItemModel &pasted = state.source.items[5];
    // The original still occupies 10,63,90,14, so the copy moves one grid step, 10 across and 7
    // down. The field gets the first free number.
    EXPECT_EQ(state.source.ItemLine(pasted), L"CheckBox 20,70,90,14,\"Check2\",.Check2");
    // A caption equal to the field changes with it; a bare CR ends a line too.
    EXPECT_TRUE(state.Paste(L"Text 20,70,90,14,\"Label\",.Label\rText 0,0,9,9,\"x\",.x"));
    // This rectangle equals that of the CheckBox pasted just before, so it moves on to 30,77.
    // Occupied rectangles count across kinds of item.
    EXPECT_EQ(state.source.ItemLine(state.source.items[6]), L"Text 30,77,90,14,\"Label2\",.Label2");
    // Both pasted texts went in, at 6 and 7, and the last one stays selected.
    EXPECT_EQ(state.Selection(), 7);
    // A pasted option button joins the group of the selected one.
    state.Select(1);
    // The pasted line carries no OptionGroup of its own; the group comes from A at index 1, and
    // the button goes in directly in front of it.
    EXPECT_TRUE(state.Paste(L"OptionButton 300,21,90,14,\"D\",.D\r\n"));
    EXPECT_EQ(state.source.items[2].optionGroup, L"Opt1");
    // The whole block, copied with the dialog selected, replaces the dialog.
    state.Select(EditorState::kDialog);
    std::wstring block = state.CopyText();
    EditorState other = Read(L"Begin Dialog UserDialog 100,70,\"Other\"\r\nText 1,1,5,5,\"t\"\r\nEnd Dialog\r\n");
    EXPECT_TRUE(other.Paste(block));
    // Writing the replaced dialog gives back the copied text exactly, so neither the old title nor
    // the old item survives.
    EXPECT_EQ(other.source.WriteBlock(), block);
}

TEST(DialogEditorState, ReorderKeepsOptionGroupsTogether) {
    // moves is both the expected result of Reorder and the expected changed flag: an order that
    // stays the same must not mark the dialog as changed.
    struct Case {
        int selected;
        bool inFront;
        bool moves;
        std::vector<std::wstring> fields;
    };
    const std::vector<std::wstring> unchanged = {L"Label", L"A", L"B", L"C", L"Check", L"Go", L"Stop", L""};
    // An item outside a group passes the whole group in one move: Label goes from 0 to 3, behind
    // A, B and C in the list. Inside a group a button trades places with its neighbour, but cannot
    // leave the group at either end. Pushing the last item further in front does nothing.
    const Case cases[] = {
        {0, true, true, {L"A", L"B", L"C", L"Label", L"Check", L"Go", L"Stop", L""}},
        {4, false, true, {L"Label", L"Check", L"A", L"B", L"C", L"Go", L"Stop", L""}},
        {1, true, true, {L"Label", L"B", L"A", L"C", L"Check", L"Go", L"Stop", L""}},
        {3, true, false, unchanged},  // at the group's edge
        {1, false, false, unchanged},
        {7, true, false, unchanged},
        {5, true, true, {L"Label", L"A", L"B", L"C", L"Check", L"Stop", L"Go", L""}},
    };
    for (const Case &c : cases) {
        // Reorder changes the state, so each case reads the block again.
        EditorState state = Read(kOptions);
        state.Select(c.selected);
        EXPECT_EQ(state.Reorder(c.inFront), c.moves) << c.selected;
        EXPECT_EQ(Fields(state), c.fields) << c.selected;
        EXPECT_EQ(state.source.changed, c.moves);
    }
}

TEST(DialogEditorState, DraggingKeepsItemsInsideAndSnapsOnRelease) {
    EditorState state = Read(kOptions);
    UnitRect check = state.RectOf(4);  // 10,63,90,14
    struct Case {
        unsigned edges;
        int dx, dy;
        UnitRect expected;
    };
    // The dialog is 400 by 203, so an item of 90 by 14 can move to 310,189 at most. A side drag
    // moves one edge and leaves the opposite one: with the right edge fixed at 100 and a least
    // width of 5, the left edge stops at 95. Dragging the top up to 0 keeps the bottom at 77. The
    // first case shows that 23,67 is not snapped while the drag goes on.
    const Case cases[] = {
        {kEdgeMove, 13, 4, {23, 67, 90, 14}},
        {kEdgeMove, -50, -100, {0, 0, 90, 14}},
        {kEdgeMove, 500, 500, {310, 189, 90, 14}},
        {kEdgeRight, -200, 0, {10, 63, 5, 14}},    // the dragged edge gives way
        {kEdgeLeft, 200, 0, {95, 63, 5, 14}},
        {kEdgeBottom | kEdgeRight, 1000, 1000, {10, 63, 390, 140}},
        {kEdgeTop, -100, -100, {10, 0, 90, 77}},
    };
    for (const Case &c : cases) {
        // The offsets count from the rectangle at the start of the drag, so check is passed
        // unchanged in each case.
        UnitRect got = state.Dragged(4, check, c.edges, c.dx, c.dy);
        EXPECT_EQ(got, c.expected) << c.edges << " " << c.dx << "," << c.dy << ": " << got.x << ","
                                   << got.y << "," << got.width << "," << got.height;
    }
    // The dialog grows right and down only and never hides an item.
    UnitRect dialog = state.Dragged(EditorState::kDialog, state.RectOf(EditorState::kDialog),
                                    kEdgeRight | kEdgeBottom, -1000, -1000);
    // The OKButton sets both limits: it ends at 210 + 90 = 300 across and 77 + 21 = 98 down.
    EXPECT_EQ(dialog, (UnitRect{0, 0, 300, 98}));
    // Release snaps every edge; a small item keeps one step.
    EXPECT_TRUE(state.Place(4, {23, 67, 94, 12}));
    // The edges 23, 67, 117 and 79 snap to 20, 70, 120 and 77, which makes the size 100 by 7.
    EXPECT_EQ(state.RectOf(4), (UnitRect{20, 70, 100, 7}));
    EXPECT_TRUE(state.Place(4, {20, 70, 4, 3}));
    // The edges 24 and 73 snap back onto 20 and 70; the size would be zero, so one step each way
    // is kept.
    EXPECT_EQ(state.RectOf(4), (UnitRect{20, 70, 10, 7}));
    // Placing an item where it already lies reports no change.
    EXPECT_FALSE(state.Place(4, {20, 70, 10, 7}));
    // Steps outside the range are brought to its ends: 1 becomes 2 and 100 becomes 50.
    state.SetGrid({1, 100, true, false});
    EXPECT_EQ(state.source.grid.stepX, 2);
    EXPECT_EQ(state.source.grid.stepY, 50);
    EXPECT_TRUE(state.Place(4, {23, 67, 94, 12}));
    EXPECT_EQ(state.RectOf(4), (UnitRect{23, 67, 94, 12}));  // snapping off
}

TEST(DialogEditorState, PropertiesAreCleanedAndLimited) {
    EditorState state = Read(kOptions);
    ElementProperties p = state.PropertiesOf(4);
    EXPECT_EQ(p.field, L"Check");
    p.left = -3;
    p.width = 1;
    p.field = L"1st Name!";
    p.caption = L"Say \"hi\"";
    EXPECT_TRUE(state.Apply(4, p));
    // The left position is raised to 0 and the width to 10. The name loses its leading digit, the
    // blank and the exclamation mark. The quotes in the caption are doubled in the written line,
    // as the macro language needs inside a string.
    EXPECT_EQ(state.source.ItemLine(state.source.items[4]), L"CheckBox 0,63,10,14,\"Say \"\"hi\"\"\",.stName");
    // The leading underscore goes first, then the rest is cut to 31 characters; underscores and
    // digits further in are kept.
    EXPECT_EQ(CleanName(L"_a1_b234567890123456789012345678901"), L"a1_b234567890123456789012345678");
    // The earlier Apply has set the flag, so it is cleared here to show that applying unchanged
    // properties leaves it alone.
    state.source.changed = false;
    EXPECT_FALSE(state.Apply(4, state.PropertiesOf(4)));
    EXPECT_FALSE(state.source.changed);
    // The dialog: centred drops Left and Top; a function name is cleaned.
    ElementProperties d = state.PropertiesOf(EditorState::kDialog);
    d.centred = false;
    d.left = 30;
    d.top = 40;
    d.field = L"Dlg Func";
    d.caption = L"Hello";
    EXPECT_TRUE(state.Apply(EditorState::kDialog, d));
    // Four numbers are written when the dialog is not centred: left, top, width and height. The
    // blank in "Dlg Func" is dropped.
    EXPECT_EQ(state.source.BeginLine(), L"Begin Dialog UserDialog 30,40,400,203,\"Hello\",.DlgFunc");
    EXPECT_TRUE(state.source.AsksForSkeleton());
    d.centred = true;
    EXPECT_TRUE(state.Apply(EditorState::kDialog, d));
    // d still holds 30 and 40, but a centred dialog is written with its width and height alone.
    EXPECT_EQ(state.source.BeginLine(), L"Begin Dialog UserDialog 400,203,\"Hello\",.DlgFunc");
}

TEST(DialogEditorState, OptionGroupNamesRenameOrMoveButtons) {
    const wchar_t text[] =
        L"Begin Dialog UserDialog 400,203\r\n"
        L"OptionGroup .One\r\n"
        L"OptionButton 10,7,90,14,\"A\",.A\r\n"
        L"OptionButton 10,21,90,14,\"B\",.B\r\n"
        L"CheckBox 10,35,90,14,\"Check\",.Check\r\n"
        L"OptionGroup .Two\r\n"
        L"OptionButton 10,49,90,14,\"C\",.C\r\n"
        L"OptionButton 10,63,90,14,\"D\",.D\r\n"
        L"End Dialog\r\n";
    // A new name renames the whole group.
    EditorState state = Read(text);
    ElementProperties p = state.PropertiesOf(0);
    p.optionGroup = L"First";
    state.Select(0);
    EXPECT_TRUE(state.Apply(0, p));
    // B was not edited itself; it follows because no group named First exists, which makes the new
    // name a rename and not a move.
    EXPECT_EQ(state.source.items[1].optionGroup, L"First");
    EXPECT_EQ(state.OptionGroups(), (std::vector<std::wstring>{L"First", L"Two"}));
    // A button in front of a group it joins goes directly in front of that group.
    state = Read(text);
    // D is selected before the change so that the selection can be seen to follow it from 4 to 2.
    state.Select(4);
    p = state.PropertiesOf(4);
    p.optionGroup = L"One";
    EXPECT_TRUE(state.Apply(4, p));
    // One already exists, so D moves instead of renaming its group. It goes in next to B, since
    // the buttons of a group have to stay together in the item order.
    EXPECT_EQ(Fields(state), (std::vector<std::wstring>{L"A", L"B", L"D", L"Check", L"C"}));
    EXPECT_EQ(state.Selection(), 2);
    // A button behind the group it joins goes directly behind the group's last button.
    state = Read(text);
    state.Select(0);
    p = state.PropertiesOf(0);
    p.optionGroup = L"Two";
    EXPECT_TRUE(state.Apply(0, p));
    EXPECT_EQ(Fields(state), (std::vector<std::wstring>{L"B", L"Check", L"C", L"A", L"D"}));
    EXPECT_EQ(state.Selection(), 3);
    // The group lines are not items but are written from the buttons' group names, one before each
    // run of buttons. Option buttons are indented one tab deeper than other items.
    EXPECT_EQ(state.source.WriteBlock(),
              L"\tBegin Dialog UserDialog 400,203\r\n"
              L"\t\tOptionGroup .One\r\n"
              L"\t\t\tOptionButton 10,21,90,14,\"B\",.B\r\n"
              L"\t\tCheckBox 10,35,90,14,\"Check\",.Check\r\n"
              L"\t\tOptionGroup .Two\r\n"
              L"\t\t\tOptionButton 10,49,90,14,\"C\",.C\r\n"
              L"\t\t\tOptionButton 10,7,90,14,\"A\",.A\r\n"
              L"\t\t\tOptionButton 10,63,90,14,\"D\",.D\r\n"
              L"\tEnd Dialog\r\n");
}

TEST(DialogEditorGeometry, UnitsAndPixelsAndHits) {
    // With these sizes 12 units down are 16 pixels, and the conversion back gives 12 again.
    UnitScale scale(8, 16);  // one unit across and four thirds down
    EXPECT_EQ(scale.PixelsX(400), 400);
    EXPECT_EQ(scale.PixelsY(12), 16);
    EXPECT_EQ(scale.UnitsX(401), 401);
    EXPECT_EQ(scale.UnitsY(16), 12);
    // The input holds a width and height, while a RECT holds edges: the bottom is 12 + 24 = 36
    // units, or 48 pixels.
    RECT r = scale.Pixels({10, 12, 90, 24});
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 16);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 48);

    RECT dialog{0, 0, 400, 300};
    // The two items overlap from 50 to 100 across and 20 to 40 down, which is where the point
    // 60,30 lies.
    std::vector<RECT> items = {{10, 10, 100, 40}, {50, 20, 150, 60}};
    struct Case {
        POINT point;
        int selected;
        int element;
        unsigned edges;
    };
    // Edges are caught slightly outside the rectangle too: 152,62 lies 2 pixels beyond the right
    // and bottom of item 1 and takes both edges. The points inside an item move it. Inside the
    // dialog no edge is reported, since the dialog itself cannot be moved, and its left edge
    // cannot be dragged either.
    const Case cases[] = {
        {{60, 30}, EditorState::kDialog, 1, kEdgeMove},  // the topmost in item order
        {{60, 30}, 0, 0, kEdgeMove},                     // the selection wins inside it
        {{20, 20}, EditorState::kDialog, 0, kEdgeMove},
        {{300, 200}, 1, EditorState::kDialog, 0},
        {{152, 62}, 1, 1, kEdgeRight | kEdgeBottom},
        {{7, 20}, 0, 0, kEdgeLeft},
        {{7, 7}, 0, 0, kEdgeLeft | kEdgeTop},
        {{402, 100}, EditorState::kDialog, EditorState::kDialog, kEdgeRight},
        {{-3, 100}, EditorState::kDialog, EditorState::kDialog, 0},  // no left edge
    };
    for (const Case &c : cases) {
        HitResult hit = HitTest(c.point, dialog, items, c.selected);
        EXPECT_EQ(hit.element, c.element) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.edges, c.edges) << c.point.x << "," << c.point.y;
    }
    // The dialog has handles for its right edge, its bottom edge and the corner between them,
    // matching the directions in which it can grow. An item has four edges and four corners.
    EXPECT_EQ(HandlesOf(dialog, true).size(), 3u);
    EXPECT_EQ(HandlesOf(items[0], false).size(), 8u);
}

}  // namespace
