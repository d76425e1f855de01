// The editor's window-free parts: toolbar wrapping, tab geometry, the enabling rules of
// the command table, the shortcut tables, caption composition and the child layout.
#include <gtest/gtest.h>

#include "editor/caption.h"
#include "editor/command_rules.h"
#include "editor/editor_layout.h"
#include "editor/shortcuts.h"
#include "editor/tabbar/tab_geometry.h"
#include "editor/toolbar/toolbar_layout.h"
#include "quorvel.h"
#include "quorvel/editor.h"

namespace {

using namespace qv::editor;

// The editor's own button list.
const short kButtons[] = {100, 101, 103, 105, 106, -1, 109, 110, 111, 112, -1, 139, -1,
                          129, 130, 131, -1, 136, 137, 132, 133, 134, -1, 116, 0};

// At a width of 2000 nothing wraps, so the expected positions are the bare arithmetic: a left
// margin of 5, a button pitch of 23 and a gap of 7 for a separator. The all-ones mask shows every
// button.
TEST(ToolbarLayout, PlacesGroupsSeparatedBySevenPixelsInOneRowWhenWide) {
    ToolbarLayout layout = LayOutToolbar(kButtons, ~0u, 2000, ToolbarMetrics{});
    // The closing 0 ends the list and is not counted, while the five -1 separators do take a slot.
    // An index into layout.buttons is therefore the same as the index into kButtons.
    EXPECT_EQ(layout.count, 24);
    // The first row sets no bit; a bit appears for a slot where a later row begins.
    EXPECT_EQ(layout.rowStarts, 0u);
    EXPECT_EQ(layout.buttons[0].left, 5);
    EXPECT_EQ(layout.buttons[0].top, 3);
    EXPECT_EQ(layout.buttons[1].left, 28);
    // Slot 5 is the separator, so slot 6 is the first button of the second group: 5 + 115 + 7 =
    // 127.
    EXPECT_EQ(layout.buttons[6].left, 5 + 5 * 23 + 7);  // after the first separator
    EXPECT_EQ(layout.buttons[6].right - layout.buttons[6].left, 23);
    EXPECT_EQ(layout.buttons[6].bottom - layout.buttons[6].top, 22);
    // One row needs the 3 pixels above it, the button height of 22 and 3 more below.
    EXPECT_EQ(ToolbarNeededHeight(layout), 28);
    EXPECT_EQ(ToolbarNeededWidth(layout), layout.buttons[23].right + 5);
}

TEST(ToolbarLayout, EtchedStyleStartsOnePixelLower) {
    ToolbarMetrics etched;
    etched.etched = true;
    EXPECT_EQ(LayOutToolbar(kButtons, ~0u, 2000, etched).buttons[0].top, 4);
}

TEST(ToolbarLayout, WrapsAWholeGroupThatDoesNotFit) {
    // 5 buttons end at 120; the second group (from 127) needs 127 + 30 for its first.
    ToolbarLayout layout = LayOutToolbar(kButtons, ~0u, 150, ToolbarMetrics{});
    // Bit 6 stands for slot 6, the button after the separator in slot 5. The new row is charged to
    // the first button of the group, not to the separator.
    EXPECT_TRUE(layout.rowStarts & (1u << 6));
    EXPECT_EQ(layout.buttons[6].left, 5);
    EXPECT_EQ(layout.buttons[6].top, 3 + 22 + 3);  // a row break at a group start
    // The rest of the group follows on the new row at the normal pitch, 5 + 23 = 28.
    EXPECT_EQ(layout.buttons[7].left, 28);
}

TEST(ToolbarLayout, NarrowerThanTheFirstGroupPutsOneButtonPerRow) {
    ToolbarLayout layout = LayOutToolbar(kButtons, ~0u, kToolbarMinWidth, ToolbarMetrics{});
    // Starting from -1 lets the first button pass the same strictly-lower check as the later ones.
    int rows = 0, lastTop = -1;
    for (int i = 0; i < layout.count; ++i) {
        // Separators have slots in the result but are not buttons, so they are left out of the
        // position checks and the row count.
        if (kButtons[i] == -1) continue;
        EXPECT_EQ(layout.buttons[i].left, 5) << "button " << i;
        EXPECT_GT(layout.buttons[i].top, lastTop) << "button " << i;
        lastTop = layout.buttons[i].top;
        ++rows;
    }
    // 24 slots less 5 separators leaves 19 buttons, each on its own row.
    EXPECT_EQ(rows, 19);
}

TEST(ToolbarLayout, AHiddenButtonTakesNoRoom) {
    // The mask goes by slot, not by command number: bit 1 hides the second entry, command 101.
    DWORD visible = ~0u & ~(1u << 1);
    ToolbarLayout layout = LayOutToolbar(kButtons, visible, 2000, ToolbarMetrics{});
    // A hidden button keeps its slot with zero width, so later indices do not shift. Slot 2 then
    // moves to 28, where slot 1 would have stood.
    EXPECT_EQ(layout.buttons[1].right, layout.buttons[1].left);
    EXPECT_EQ(layout.buttons[2].left, 28);
}

TEST(ToolbarLayout, OlderSystemsStepRowsBy21) {
    ToolbarMetrics older;
    older.newerSystem = false;
    // Width 150 forces the same wrap at slot 6 as above, so the second row shows the smaller step:
    // 27 instead of 28.
    ToolbarLayout layout = LayOutToolbar(kButtons, ~0u, 150, older);
    EXPECT_EQ(layout.buttons[6].top, 3 + 21 + 3);
}

TEST(ToolbarLayout, WidthIsClampedTo50And28672) {
    // The values sit below, on and just above the lower limit; the last one lies beyond the upper
    // limit and is brought down to it.
    EXPECT_EQ(ClampToolbarWidth(10), 50);
    EXPECT_EQ(ClampToolbarWidth(50), 50);
    EXPECT_EQ(ClampToolbarWidth(51), 51);
    EXPECT_EQ(ClampToolbarWidth(40000), 28672);
}

// With a height of 16 neighbouring tabs overlap by 16 / 2 + 2 = 10. The left edges come to 8, 68,
// 108 and 146, and the tests below depend on these numbers.
TabMetrics SampleTabs() {
    TabMetrics m;
    m.height = 16;
    m.widths[0] = 70;
    m.widths[1] = 50;
    m.widths[2] = 48;
    m.widths[3] = 56;
    return m;
}

TEST(TabGeometry, NeighboursOverlapByHalfTheHeightPlusTwo) {
    TabMetrics m = SampleTabs();
    EXPECT_EQ(TabLeft(m, 0), 8);
    EXPECT_EQ(TabLeft(m, 1), 8 + 70 - 10);
    EXPECT_EQ(TabLeft(m, 2), 8 + 70 - 10 + 50 - 10);
    POINT corners[4];
    // The 20 is the y of the tabs' lower edge, so the upper edge lies at 20 - 16 = 4. The corners
    // run bottom left, top left, top right, bottom right, and each slanted side moves inward by 8,
    // half the height.
    TabPolygon(m, 1, 20, corners);
    EXPECT_EQ(corners[0].x, 68);
    EXPECT_EQ(corners[0].y, 20);
    EXPECT_EQ(corners[1].x, 76);
    EXPECT_EQ(corners[1].y, 4);
    EXPECT_EQ(corners[2].x, 68 + 50 - 8);
    EXPECT_EQ(corners[3].x, 118);
}

TEST(TabGeometry, HitTestFollowsTheSlantedEdges) {
    // On the baseline y = 20, tab 0 spans x 8 to 78 and tab 1 spans 68 to 118. At y = 19 the point
    // x = 72 lies inside both, and the lower index wins. At y = 5 tab 0 has shrunk to about 70 and
    // tab 1 begins at about 75, so x = 74 falls between them.
    TabMetrics m = SampleTabs();
    struct {
        POINT point;
        int shown, tab;
    } const cases[] = {
        {{20, 12}, 4, 0},   {{72, 19}, 4, 0},  // the overlap near the bottom: the first tab
        {{74, 5}, 4, -1},   {{90, 12}, 4, 1},  // above the second tab's slant: none
        {{90, 12}, 1, -1},  // a tab that is not shown
        {{20, 2}, 4, -1},   {{20, 25}, 4, -1},
    };
    // The shown count limits the search: the point (90, 12) hits tab 1 with four tabs but gives -1
    // with one. The last two points lie above y = 4 and below y = 20.
    for (const auto &c : cases)
        EXPECT_EQ(TabAt(m, c.shown, 20, c.point), c.tab) << c.point.x << "," << c.point.y;
}

// The base state for the command tests: an idle code unit with focus on text that is neither
// locked nor selected. Each test changes just the fields it is about, so a change here shifts many
// expectations.
CommandContext DesignContext() {
    CommandContext c;
    c.codeUnit = true;
    c.idle = true;
    c.focusedHasText = true;
    c.toolbarShown = true;
    c.richEdit = true;
    return c;
}

bool On(CommandSet set, int number) { return (set & CommandBit(number)) != 0; }

TEST(CommandRules, DesignRunningAndBreakStates) {
    CommandContext design = DesignContext();
    CommandContext running = design;
    // Idle must be cleared along with setting the new state, or the context would describe design
    // mode and a run at once. The stopped context below does the same.
    running.idle = false;
    running.executing = true;
    CommandContext stopped = design;
    stopped.idle = false;
    stopped.stopped = true;
    struct {
        int command;
        bool design, running, stopped;
    } const cases[] = {
        {129, true, false, true},    // Run
        {130, false, true, false},   // Pause
        {131, false, true, true},    // End
        {121, false, true, true},    // Immediate: in design only with the split kept
        {122, false, true, true},    // Watch
        {123, false, true, true},    // Stack
        {124, false, false, false},  // Loaded needs several sheets
        {111, true, true, true},     // Copy is always enabled
        {115, true, true, true},     // Select All: the focused child holds text
        {127, true, true, true},     // Edit Buttons: the toolbar is shown
        {155, true, true, true},     // Topic Search
        {139, true, false, true},    // Browse: evaluable
        {106, true, true, true},     // Print keeps its state
        {107, true, true, true},     // Print Setup keeps its state
        {132, true, false, true},    // Step Into also starts a macro
        {133, false, false, true},   // Step Over
        {134, false, false, true},   // Step Out
        {135, true, false, true},    // Step to Cursor: editor text
        {136, true, true, true},     // Toggle Break: a RichEdit area
        {137, true, false, true},    // Quick Watch: editor text, evaluable
        {138, false, false, true},   // Add Watch: editor text in break state
        {140, false, false, true},   // Set Next Statement
        {141, false, false, true},   // Show Next Statement
    };
    // Starting with every bit set means an expected false proves that a rule cleared the bit. It
    // also makes commands that keep their state, such as Print, read true in all three columns.
    CommandSet all = ~CommandSet{0};
    for (const auto &c : cases) {
        EXPECT_EQ(On(RefreshCommands(design, all), c.command), c.design) << c.command << " design";
        EXPECT_EQ(On(RefreshCommands(running, all), c.command), c.running) << c.command << " run";
        EXPECT_EQ(On(RefreshCommands(stopped, all), c.command), c.stopped) << c.command << " break";
    }
}

// No command waits for a subsystem any more.
TEST(CommandRules, EveryCommandIsBuilt) {
    for (int number = kFirstCommand; number < kFirstCommand + kCommandCount; ++number)
        EXPECT_TRUE(IsBuilt(number)) << number;
}

// The UserDialog editor opens on unlocked text of the editing area only.
TEST(CommandRules, UserDialogNeedsUnlockedEditorText) {
    EXPECT_TRUE(IsBuilt(116));
    CommandContext c = DesignContext();
    c.focusedHasText = true;
    // The empty starting set shows that the rule itself turns the command on. The checks below
    // start from a full set for the opposite reason, to show that it is turned off.
    EXPECT_TRUE(On(RefreshCommands(c, 0), 116));
    c.focusedLocked = true;
    EXPECT_FALSE(On(RefreshCommands(c, ~CommandSet{0}), 116));
    c.focusedLocked = false;
    c.focusedHasText = false;
    EXPECT_FALSE(On(RefreshCommands(c, ~CommandSet{0}), 116));
    c.focusedHasText = true;
    // The text is unlocked again here, so the focus being in the Immediate pane is what disables
    // the command.
    c.focusedChild = kImmediateId;
    EXPECT_FALSE(On(RefreshCommands(c, ~CommandSet{0}), 116));
}

// New and Open wait while the only sheet is locked; Save needs a change; the other file
// commands keep their state.
TEST(CommandRules, FileCommandsFollowTheLockAndTheModifiedFlag) {
    // A lock disables New and Open just in the second row, where there is a single sheet. The
    // third row has the same lock with BES_MULTISHEET set and leaves them enabled.
    struct {
        bool locked, multiSheet, modified;
        bool newOpen, save;
    } const cases[] = {
        {false, false, false, true, false},
        {true, false, true, false, true},
        {true, true, false, true, false},
        {false, true, true, true, true},
    };
    for (const auto &c : cases) {
        CommandContext context = DesignContext();
        context.editLocked = c.locked;
        context.styles = c.multiSheet ? BES_MULTISHEET : 0;
        context.sheetModified = c.modified;
        CommandSet set = RefreshCommands(context, ~CommandSet{0});
        EXPECT_EQ(On(set, 100), c.newOpen) << c.locked << c.multiSheet;
        EXPECT_EQ(On(set, 101), c.newOpen) << c.locked << c.multiSheet;
        EXPECT_EQ(On(set, 103), c.modified) << c.modified;
        for (int number : {102, 104, 105, 142, 143}) {
            EXPECT_TRUE(IsBuilt(number)) << number;
            EXPECT_FALSE(HasRule(number)) << number;
            EXPECT_TRUE(On(set, number)) << number;
            // Keeping state takes two checks: a set bit stays set above, and a cleared bit stays
            // cleared here. A rule that simply enabled the command would pass the first and fail
            // this one.
            EXPECT_FALSE(On(RefreshCommands(context, ~CommandBit(number)), number)) << number;
        }
    }
}

TEST(CommandRules, LocksSelectionUndoAndClipboard) {
    CommandContext c = DesignContext();
    // The base context has no undo, no selection and no clipboard text, so 109, 110 and 112 are
    // cleared even though they were passed in as set.
    CommandSet set = RefreshCommands(c, ~CommandSet{0});
    EXPECT_FALSE(On(set, 109));
    EXPECT_FALSE(On(set, 110));
    EXPECT_FALSE(On(set, 112));
    c.focusedCanUndo = c.focusedSelection = c.clipboardText = true;
    // The previous result is fed back in, as in repeated refreshes. The bits were off, so finding
    // them on shows that the rules set as well as clear.
    set = RefreshCommands(c, set);
    EXPECT_TRUE(On(set, 109));
    EXPECT_TRUE(On(set, 110));
    EXPECT_TRUE(On(set, 113));
    EXPECT_TRUE(On(set, 112));
    c.focusedLocked = true;
    set = RefreshCommands(c, set);
    // Locked text overrides undo, selection and clipboard, which are all still true here. Copy
    // (111) stays enabled because it changes nothing.
    for (int number : {109, 110, 112, 113, 114, 115}) EXPECT_FALSE(On(set, number)) << number;
    EXPECT_TRUE(On(set, 111));
    c.focusedChild = kStackId;
    EXPECT_FALSE(On(RefreshCommands(c, set), 155));
}

TEST(CommandRules, CommandsWithoutARuleKeepTheirState) {
    CommandContext c = DesignContext();
    EXPECT_FALSE(HasRule(125));
    // Passing in both a cleared and a set bit shows that the refresh carries the old state through
    // untouched.
    EXPECT_FALSE(On(RefreshCommands(c, ~CommandBit(125)), 125));
    EXPECT_TRUE(On(RefreshCommands(c, ~CommandSet{0}), 125));
}

TEST(CommandRules, LoadModeAndNoCodeUnit) {
    CommandContext c = DesignContext();
    c.codeUnit = false;
    CommandSet set = RefreshCommands(c, ~CommandSet{0});
    EXPECT_FALSE(On(set, 129));
    EXPECT_FALSE(On(set, 130));
    // Design() does not look at codeUnit: without one the state still counts as design, yet Run is
    // disabled.
    EXPECT_TRUE(c.Design());
    c = DesignContext();
    c.loadedNotRun = true;
    // A loaded macro takes the context out of design mode although idle is still true. End stays
    // available to leave that state.
    EXPECT_FALSE(c.Design());
    set = RefreshCommands(c, ~CommandSet{0});
    EXPECT_FALSE(On(set, 129));  // a loaded macro runs only through the host
    EXPECT_TRUE(On(set, 131));
}

TEST(Shortcuts, EditKeysAlwaysAndTheRestOnlyInAFullEditor) {
    // Both style sets carry the file commands; the context menu style is what marks the embedded
    // case. F5 gives 129 with the first set and 0 with the second, until BES_APPLICATION is added.
    const unsigned full = BES_FILECOMMANDS;
    const unsigned embedded = BES_FILECOMMANDS | BES_CONTEXTMENUS;
    // A key is a virtual key code combined with modifier flags, and a result of 0 means no
    // shortcut. Modifiers must match exactly: Ctrl+Z gives 109, but Ctrl+Shift+Z gives 0.
    struct {
        int key;
        unsigned styles;
        int command;
    } const cases[] = {
        {kCtrl | 'Z', embedded, 109},  {kAlt | VK_BACK, embedded, 109}, {kCtrl | VK_DELETE, 0, 110},
        {kCtrl | VK_INSERT, 0, 111},   {kShift | VK_INSERT, 0, 112},    {kCtrl | 'Y', 0, 114},
        {kCtrl | 'N', full, 100},      {kCtrl | 'N', 0, 0},             {kCtrl | 'S', full, 103},
        {kCtrl | 'P', full, 106},      {VK_F5, full, 129},              {VK_F5, embedded, 0},
        {VK_F5, embedded | BES_APPLICATION, 129},
        {VK_F5, BES_HOSTFONT | 0x0100, 0}, {VK_F5, BES_HOSTFONT, 129},
        {VK_ESCAPE, 0, 130},           {kShift | VK_F8, 0, 133},        {kCtrl | VK_F8, 0, 134},
        {VK_F8, 0, 132},               {kShift | VK_F9, 0, 137},        {kCtrl | '5', 0, 148},
        {kCtrl | 'L', 0, 124},         {VK_F3, 0, 119},                 {VK_F2, 0, kContextMenuShortcut},
        {'A', 0, 0},                   {kCtrl | kShift | 'Z', 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortcutCommand(c.key, c.styles), c.command) << std::hex << c.key << " " << c.styles;
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL, VK_NUMLOCK}) EXPECT_TRUE(IsModifierKey(key));
    EXPECT_FALSE(IsModifierKey(VK_F1));
}

TEST(Caption, NameTitleAndStateInTheShellsOrder) {
    // The folder and the extension are dropped, the rest is put in lower case, and the true flag
    // appends " *". The extension goes because it matches the first entry of the filter list; the
    // Lib.Txt case below keeps its own, so the "*" entry does not strip everything.
    std::wstring name = ShortSheetName(L"C:\\Macros\\Report.QVB", true, L"QVB|*");
    EXPECT_EQ(name, L"report *");
    // The last argument picks the layout: true puts the sheet name first and the state last, false
    // starts with the title and puts the state before the name.
    EXPECT_EQ(ComposeCaption(L"Quorvel Basic", name, RunState::Design, true),
              L"report * - Quorvel Basic [design]");
    EXPECT_EQ(ComposeCaption(L"Quorvel Basic", name, RunState::Design, false),
              L"Quorvel Basic - [design] report *");
    EXPECT_EQ(ComposeCaption(L"T", L"a", RunState::Run, true), L"a - T [run]");
    EXPECT_EQ(ComposeCaption(L"T", L"a", RunState::Break, true), L"a - T [break]");
    EXPECT_EQ(ShortSheetName(L"C:\\x\\Lib.Txt", false, L"QVB|*"), L"lib.txt");
    EXPECT_EQ(ShortSheetName(L"(untitled 1)", false, L"QVB|*"), L"(untitled 1)");
    EXPECT_EQ(ShortSheetName(L"D:\\m\\A.bas", false, L"bas|qvb"), L"a");
}

TEST(Caption, TitleRecoveredFromEitherLayout) {
    // The flag must be the one the caption was composed with, since the title sits in the middle
    // of one layout and at the front of the other. These strings are the results from the test
    // above, so the two functions are checked as a round trip.
    EXPECT_EQ(TitleFromCaption(L"report * - Quorvel Basic [design]", true), L"Quorvel Basic");
    EXPECT_EQ(TitleFromCaption(L"Quorvel Basic - [design] report *", false), L"Quorvel Basic");
    // Text that fits neither layout comes back whole, so a plain caption serves as the title.
    EXPECT_EQ(TitleFromCaption(L"plain", true), L"plain");
}

// The split fields keep their defaults, so no panes are shown until a test asks for them. The bar
// heights lead to the edges used below: 27 under the toolbar and 383 above the status bar.
LayoutInput SampleLayout(int width, int height) {
    LayoutInput in;
    in.width = width;
    in.height = height;
    in.toolbarHeight = 28;
    in.statusHeight = 19;
    in.tabHeight = 18;
    return in;
}

TEST(EditorLayout, BarsAndEditingAreaWithoutPanes) {
    LayoutResult at = LayOutEditor(SampleLayout(600, 400));
    EXPECT_EQ(at.toolbar.top, 0);
    // The toolbar's height of 28 ends at 27, one pixel less, and the editing area starts on that
    // same edge.
    EXPECT_EQ(at.toolbar.bottom, 27);
    EXPECT_EQ(at.toolbar.right, 600);
    // The status bar reaches 2 pixels past the window at the left, right and bottom, which is why
    // its top is 383 and not 381.
    EXPECT_EQ(at.status.left, -2);
    EXPECT_EQ(at.status.right, 602);
    EXPECT_EQ(at.status.top, 400 - 19 + 2);
    EXPECT_EQ(at.edit.top, 27);
    EXPECT_EQ(at.edit.bottom, at.status.top);
    EXPECT_EQ(at.panes.bottom, 0);
}

TEST(EditorLayout, PanesTakeAThirdUnlessASplitWasChosen) {
    LayoutInput in = SampleLayout(600, 400);
    in.splitShown = true;
    LayoutResult at = LayOutEditor(in);
    EXPECT_EQ(at.tabbar.top, 27);
    EXPECT_EQ(at.tabbar.bottom, 27 + 22);
    // The panes share 383 - 49 less the splitter with the editing area, and get a third of it,
    // rounded down, while splitHeight has its default. A chosen height, 150 below, replaces the
    // third.
    int remaining = at.status.top - at.tabbar.bottom - kSplitterHeight;
    EXPECT_EQ(at.panes.bottom - at.panes.top, remaining / 3);
    EXPECT_EQ(at.splitter.top, at.panes.bottom);
    EXPECT_EQ(at.edit.top, at.splitter.bottom);
    in.splitHeight = 150;
    at = LayOutEditor(in);
    EXPECT_EQ(at.panes.bottom - at.panes.top, 150);
}

TEST(EditorLayout, SplitterKeepsSixtyPixelsOnBothSides) {
    LayoutInput in = SampleLayout(600, 400);
    in.splitShown = true;
    int top = 27 + 22;
    // The second argument is a y position in the window, not a height. The panes start at 27 + 22
    // = 49, so y = 0 would give a negative height and is raised to the minimum.
    EXPECT_EQ(SplitHeightAt(in, 0), kMinPaneHeight);
    EXPECT_EQ(SplitHeightAt(in, top + 100), 100);
    int bottom = 400 - 19 + 2;
    // y = 399 would ask for 350 pixels, more than the 334 between the tab bar and the status bar.
    // The result is cut so that the splitter and a minimum editing area still fit below.
    EXPECT_EQ(SplitHeightAt(in, 399), bottom - top - kSplitterHeight - kMinPaneHeight);
}

}  // namespace
