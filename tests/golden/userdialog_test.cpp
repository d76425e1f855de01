// Dialog source tests. Every tests/userdialog/NAME.qvb starts with "' caret N" (and
// optionally "' function NAME", set on the dialog after it is read); the block around
// line N is read and saved back, and NAME.dlg holds what was read and the macro text
// after saving (with the skeleton function when the save asks for it). The saved text
// must read back to the same block and save unchanged, and the bare CR form of the
// source must read the same. A difference writes NAME.dlg.new beside the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_editor/source/dialog_source.h"
#include "dialog_editor/source/source_tokens.h"
#include "golden_files.h"

namespace {

using namespace qv::dialog_editor;

struct Directives {
    int caret = 1;
    std::wstring function;
};

// Directives count only while they lead the macro: the first line of another kind ends the search.
// They may come in either order and a repeated one overrides the earlier. Without a caret line the
// caret stays at 1, and a caret line without a number makes std::stoi throw. The offsets 8 and 11
// are the lengths of the two prefixes, including the closing space.
Directives ReadDirectives(const std::vector<std::wstring_view> &lines) {
    Directives directives;
    for (std::wstring_view line : lines) {
        if (line.starts_with(L"' caret ")) directives.caret = std::stoi(std::wstring(line.substr(8)));
        else if (line.starts_with(L"' function ")) directives.function = line.substr(11);
        else break;
    }
    return directives;
}

DialogSource Read(const std::wstring &macro, const Directives &directives) {
    DialogSource source;
    source.ReadBlock(MacroLines(macro), directives.caret);
    // This has to follow ReadBlock, so that the directive replaces the function the block itself
    // named. An empty directive leaves that one alone.
    if (!directives.function.empty()) source.dialog.function = directives.function;
    return source;
}

std::wstring Summary(const DialogSource &source) {
    std::wstring out = source.isNew ? L"' new block at line " + std::to_wstring(source.firstLine)
                                    : L"' read lines " + std::to_wstring(source.firstLine) + L" to " +
                                          std::to_wstring(source.lastLine);
    out += source.selection == DialogSource::kDialogSelected
               ? std::wstring(L", dialog selected")
               : L", item " + std::to_wstring(source.ItemNumber(source.selection)) + L" selected";
    if (!source.complete) out += L", no End Dialog: left as it stands";
    if (source.AsksForSkeleton()) out += L", asks \"" + std::wstring(kSkeletonQuestion) + L"\"";
    return out + L"\r\n";
}

TEST(DialogSource, EveryCaseReadsAndWritesAsItsGoldenFile) {
    std::vector<std::wstring> cases = golden::CaseFiles(golden::CaseFolder("userdialog"));
    // CaseFiles answers an empty list when the folder can't be searched, and the loop would then
    // pass without testing a thing.
    EXPECT_GE(cases.size(), 8u);
    for (const std::wstring &path : cases) {
        SCOPED_TRACE(testing::PrintToString(path));
        std::wstring macro, expected;
        ASSERT_TRUE(golden::ReadText(path, &macro));
        std::wstring goldenPath = golden::Sibling(path, L".dlg");
        // A new case needs a .dlg file, even an empty one: a missing file ends the whole test
        // here, before any .new file is written.
        ASSERT_TRUE(golden::ReadText(goldenPath, &expected)) << testing::PrintToString(goldenPath);
        Directives directives = ReadDirectives(MacroLines(macro));
        DialogSource source = Read(macro, directives);
        std::wstring saved = source.SaveIntoMacro(macro, true);
        std::wstring result = Summary(source) + saved;
        // EXPECT rather than ASSERT, so that after a difference the .new file is still written and
        // the remaining cases still run.
        EXPECT_EQ(result, expected);
        if (result != expected) golden::WriteText(goldenPath + L".new", result);

        // The saved block must start on the line where the first read found or placed it. The
        // function is left empty, so this time it can come only from the saved text.
        Directives again{source.firstLine, L""};
        DialogSource reread = Read(saved, again);
        EXPECT_FALSE(reread.isNew);
        EXPECT_EQ(reread.WriteBlock(), source.WriteBlock()) << "read back";
        // The first save has already put in any skeleton that was asked for, so the reread source
        // must find nothing left to ask.
        EXPECT_FALSE(reread.AsksForSkeleton());
        EXPECT_EQ(reread.SaveIntoMacro(saved, true), saved) << "an unchanged block saves unchanged";

        // The line numbers are compared as well as the block, since a bare CR has to count as one
        // line end just as CR LF does.
        DialogSource bareCr = Read(golden::BareCr(macro), directives);
        EXPECT_EQ(bareCr.WriteBlock(), source.WriteBlock()) << "bare CR";
        EXPECT_EQ(bareCr.firstLine, source.firstLine) << "bare CR";
        EXPECT_EQ(bareCr.lastLine, source.lastLine) << "bare CR";
    }
}

TEST(DialogSource, TokensSkipSeparatorsAndReadStringsNamesNumbers) {
    // Commas, parentheses and the $ after a name never come out as tokens here, while a dot, a
    // lone minus and an apostrophe do. A minus directly before a digit belongs to the number, as
    // in -7.
    SourceTokens tokens(L"  ListBox 10,-7 ,( ListArray$() ,\"a \"\"b\"\" c\",.Field_1 - 'x' y");
    EXPECT_TRUE(tokens.Take().IsName(L"listbox"));
    EXPECT_EQ(tokens.Number(), 10);
    EXPECT_EQ(tokens.Number(), -7);
    EXPECT_EQ(tokens.Number(), 0);  // a name: the missing number reads 0 and stays
    SourceToken name = tokens.Take();
    EXPECT_EQ(name.text, L"ListArray");
    SourceToken text = tokens.Take();
    ASSERT_EQ(text.kind, SourceToken::Kind::String);
    // A closed string keeps its quotes in the token text. Unquoted strips the outer pair and turns
    // each doubled quote into one.
    EXPECT_EQ(Unquoted(text.text), L"a \"b\" c");
    EXPECT_TRUE(tokens.Take().Is(L'.'));
    EXPECT_EQ(tokens.Take().text, L"Field_1");
    EXPECT_TRUE(tokens.Take().Is(L'-'));
    EXPECT_TRUE(tokens.Take().Is(L'\''));
    // Rest gives the raw text after the apostrophe, so quotes and spaces in a comment survive.
    EXPECT_EQ(tokens.Rest(), L"x' y");
    // A string with no closing quote runs to the end of the line, and its token text comes without
    // the opening quote. After it, Take answers None.
    SourceTokens open(L"Text 1,2,3,4,\"never closed");
    open.Take();
    for (int i = 0; i < 4; ++i) open.Number();
    EXPECT_EQ(open.Take().text, L"never closed");
    EXPECT_EQ(open.Take().kind, SourceToken::Kind::None);
}

// A name already in use has its trailing number counted up until it is free: Field1 passes Field2
// and Field3 to reach Field4. A name without a number goes on from 2, so Check becomes Check2.
TEST(DialogSource, UniqueNamesAndGridSnapping) {
    struct Case {
        const wchar_t *name;
        std::vector<std::wstring_view> used;
        const wchar_t *unique;
    } cases[] = {
        {L"Field1", {}, L"Field1"},
        {L"Field1", {L"Field1"}, L"Field2"},
        {L"Field1", {L"Field1", L"Field2", L"Field3"}, L"Field4"},
        {L"Check", {L"Check"}, L"Check2"},
        {L"Check", {L"Check", L"Check2"}, L"Check3"},
        {L"Box0", {L"Box0"}, L"Box1"},
        {L"Group1", {L"group1"}, L"Group1"},  // names compare exactly
    };
    for (const Case &c : cases) EXPECT_EQ(UniqueName(c.name, c.used), c.unique) << c.name;
    // Rounds to the nearest multiple: 200 / 7 is about 28.6, so 29 * 7 = 203. A half goes up,
    // which takes 15 to 20 while 14 falls to 10.
    EXPECT_EQ(SnapToStep(200, 7), 203);
    EXPECT_EQ(SnapToStep(400, 10), 400);
    EXPECT_EQ(SnapToStep(14, 10), 10);
    EXPECT_EQ(SnapToStep(15, 10), 20);
}

// ParseLine answers the index of the item it added, or kDialogSelected when the line added none.
// The indexes expected further down therefore also prove that the lines in between left items
// alone.
TEST(DialogSource, PastedLinesAddItemsAndBeginLinesSetTheDialog) {
    DialogSource source;
    EXPECT_EQ(source.ParseLine(L"Begin Dialog UserDialog 10,20,300,140,\"Pasted\",.Func"),
              DialogSource::kDialogSelected);
    // Four numbers give a position as well as a size, so the dialog isn't centred. A centred one
    // is written with its width and height only.
    EXPECT_FALSE(source.dialog.centred);
    EXPECT_EQ(source.dialog.left, 10);
    EXPECT_EQ(source.dialog.height, 140);
    EXPECT_EQ(source.dialog.function, L"Func");
    EXPECT_EQ(source.ParseLine(L"OKButton 10,10,90,21"), 0);
    // A second OK button is refused, whatever its case. The TextBox after it gets index 1, so
    // nothing was added.
    EXPECT_EQ(source.ParseLine(L"okbutton 10,40,90,21"), DialogSource::kDialogSelected);
    EXPECT_EQ(source.ParseLine(L"TextBox 10,70,90,21,.Secret,-1 ' hidden"), 1);
    // The -1 after the field makes this a password box, and ItemLine must write both it and the
    // comment back.
    EXPECT_EQ(source.items[1].textBoxKind, TextBoxKind::Password);
    EXPECT_EQ(source.ItemLine(source.items[1]), L"TextBox 10,70,90,21,.Secret,-1 ' hidden");
    EXPECT_EQ(source.ParseLine(L"Dim x As Integer"), DialogSource::kDialogSelected);
    EXPECT_EQ(source.ItemNumber(1), 1);
    // The group line is no item itself, but it names the group for the option buttons that follow.
    EXPECT_EQ(source.ParseLine(L"OptionGroup .Choice"), DialogSource::kDialogSelected);
    EXPECT_EQ(source.ParseLine(L"OptionButton 10,100,90,14,\"A\",.A"), 2);
    EXPECT_EQ(source.ParseLine(L"OptionButton 10,114,90,14,\"B\",.B"), 3);
    EXPECT_EQ(source.ItemNumber(2), 3);  // after the OptionGroup line
    EXPECT_EQ(source.ItemNumber(3), 4);
    EXPECT_EQ(source.items[3].optionGroup, L"Choice");
}

TEST(DialogSource, OneGroupSplitByAnotherItemGetsTwoOptionGroupLines) {
    DialogSource source;
    // With no lines to read, ReadBlock sets up a new, centred dialog of 400 by 203.
    source.ReadBlock({}, 1);
    EXPECT_TRUE(source.isNew);
    EXPECT_EQ(source.dialog.width, 400);
    EXPECT_EQ(source.dialog.height, 203);
    EXPECT_TRUE(source.dialog.centred);
    auto button = [](const wchar_t *caption, int y) {
        ItemModel item;
        item.kind = ItemKind::OptionButton;
        item.x = 10, item.y = y, item.width = 80, item.height = 14;
        item.caption = caption;
        item.optionGroup = L"Opt1";
        return item;
    };
    ItemModel check;
    check.kind = ItemKind::CheckBox;
    check.x = 10, check.y = 28, check.width = 80, check.height = 14;
    check.caption = L"Check";
    check.field = L"Check";
    // The check box parts A from B and C, so the group has to be opened again. Counting lines
    // below Begin Dialog from 0, the groups take 0 and 3, which leaves 1, 2 and 4 for A, Check and
    // B.
    source.items = {button(L"A", 0), check, button(L"B", 42), button(L"C", 56)};
    source.dialog.endComment = L" done";
    EXPECT_EQ(source.WriteBlock(),
              L"\tBegin Dialog UserDialog 400,203\r\n"
              L"\t\tOptionGroup .Opt1\r\n"
              L"\t\t\tOptionButton 10,0,80,14,\"A\"\r\n"
              L"\t\tCheckBox 10,28,80,14,\"Check\",.Check\r\n"
              L"\t\tOptionGroup .Opt1\r\n"
              L"\t\t\tOptionButton 10,42,80,14,\"B\"\r\n"
              L"\t\t\tOptionButton 10,56,80,14,\"C\"\r\n"
              L"\tEnd Dialog ' done\r\n");
    EXPECT_EQ(source.ItemNumber(0), 1);
    EXPECT_EQ(source.ItemNumber(1), 2);
    EXPECT_EQ(source.ItemNumber(2), 4);
    EXPECT_EQ(source.SaveIntoMacro(L"Sub Main\r\nEnd Sub\r\n", false).substr(0, 10), L"\tBegin Dia");
}

// A new block brings its Dim and Dialog lines along. After "x = 1" without a line end a CR LF is
// added first, and with one no second is added. The last case holds a block already, so it is only
// rewritten, with tabs and CR LF, and gets no extra lines.
TEST(DialogSource, NewBlocksPastTheEndStartALineOfTheirOwn) {
    struct Case {
        const wchar_t *macro;
        int caret;
        const wchar_t *saved;
    } cases[] = {
        {L"", 1, L"\tBegin Dialog UserDialog 400,203\r\n\tEnd Dialog\r\n\tDim dlg As UserDialog\r\n\tDialog dlg\r\n"},
        {L"x = 1", 2, L"x = 1\r\n\tBegin Dialog UserDialog 400,203\r\n\tEnd Dialog\r\n\tDim dlg As UserDialog\r\n\tDialog dlg\r\n"},
        {L"x = 1\r\n", 2, L"x = 1\r\n\tBegin Dialog UserDialog 400,203\r\n\tEnd Dialog\r\n\tDim dlg As UserDialog\r\n\tDialog dlg\r\n"},
        {L"Begin Dialog UserDialog 10,10\rEnd Dialog", 1, L"\tBegin Dialog UserDialog 10,10\r\n\tEnd Dialog\r\n"},
    };
    for (const Case &c : cases) {
        DialogSource source;
        source.ReadBlock(MacroLines(c.macro), c.caret);
        EXPECT_EQ(source.SaveIntoMacro(c.macro, true), c.saved) << testing::PrintToString(c.macro);
    }
}

TEST(DialogSource, TheBlockRangeRunsToTheStartOfTheLineAfterIt) {
    std::wstring macro = L"Sub Main\r\n\tBegin Dialog UserDialog 10,10\r\n\tEnd Dialog\r\nEnd Sub";
    DialogSource source;
    source.ReadBlock(MacroLines(macro), 3);
    size_t start = 0, end = 0;
    source.BlockRange(macro, &start, &end);
    // "Sub Main" and its CR LF take 10 characters, so the range starts at the tab before Begin
    // Dialog.
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(end, macro.find(L"End Sub"));
    source.ReadBlock(MacroLines(macro), 1);
    source.BlockRange(macro, &start, &end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
}

}  // namespace
