// The debug panes' texts without a window: values on one line, Watch lines read and
// rebuilt, what an Immediate line asks for, Stack lines from call-stack entries and the
// fitting of Debug.Print output.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "editor/panes/pane_text.h"

namespace {

using namespace qv::editor::panes;

// The text functions behind the debug panes are checked with plain strings, without a window or a
// running macro. Tables pair an input with the text expected from it, and a failing row prints its
// input. Where evaluation is needed, a lambda stands in for the engine and logs what it was asked.
// The cases concentrate on the limits: 100 shown characters for a value, 255 for a line that is
// read, and 20000 and 25000 for printed output.
TEST(DebugPaneValues, ShownOnOneLineAndCut) {
    std::wstring longText(300, L'a');
    // A value of exactly 100 characters stays whole, while 300 are cut to 100 plus "...". CR, LF
    // and tab each become one \x01, so a line end yields two. The literals are split after \x01
    // because the hex escape would otherwise take the following b as another digit.
    struct {
        Evaluation value;
        ValuePlace place;
        std::wstring shown;
    } const cases[] = {
        {{false, L"2%"}, ValuePlace::Watch, L"2%"},
        {{false, longText}, ValuePlace::Watch, std::wstring(100, L'a') + L"..."},
        {{false, std::wstring(100, L'b')}, ValuePlace::Immediate, std::wstring(100, L'b')},
        {{false, L"\"a\r\nb\tc\""}, ValuePlace::Watch, L"\"a\x01\x01" L"b\x01" L"c\""},
        {{true, L"Divide by zero."}, ValuePlace::Watch, L"**ERROR** (Divide by zero.)"},
        {{true, L"Divide by zero."}, ValuePlace::Immediate, L"**ERROR**"},
        {{true, L"Divide by zero."}, ValuePlace::Box, L"**ERROR**\r\nDivide by zero."},
    };
    for (const auto &c : cases) EXPECT_EQ(ValueText(c.value, c.place), c.shown) << c.value.text;
}

TEST(DebugPaneWatch, ExpressionIsTheTrimmedTextBeforeTheFirstArrow) {
    // The arrow is the two characters "->", so the single ">" in "a > b" belongs to the
    // expression. An expression of 300 characters is cut to 255, and a line with nothing before
    // the arrow gives an empty one.
    struct {
        std::wstring line, expression;
    } const cases[] = {
        {L"x -> 1%", L"x"},
        {L"  a > b -> True -> x", L"a > b"},
        {L"name", L"name"},
        {L"\t -> 3", L""},
        {L"s$ ->", L"s$"},
        {std::wstring(300, L'z') + L" -> 1", std::wstring(255, L'z')},
    };
    for (const auto &c : cases) EXPECT_EQ(WatchExpression(c.line), c.expression) << c.line;
}

TEST(DebugPaneWatch, RefreshRebuildsEveryLineButTheLast) {
    // Looking up an unknown expression here would quietly add an empty value, so the list in asked
    // is what shows that no other expression was evaluated.
    std::map<std::wstring, Evaluation> values = {
        {L"x", {false, L"5%"}}, {L"s", {false, L"\"a\r\nb\""}}, {L"1/0", {true, L"Divide by zero."}}};
    std::vector<std::wstring> asked;
    auto evaluate = [&](const std::wstring &expression) {
        asked.push_back(expression);
        return values[expression];
    };
    // The line with nothing before its arrow disappears, and "last typed" is dropped without being
    // evaluated. The bare "s" has no arrow yet and gains one with its value.
    EXPECT_EQ(RefreshedWatchText(L"x -> 1%\r\n  -> gone\r\ns\r\n1/0 -> old\r\nlast typed", evaluate),
              L"x -> 5%\r\ns -> \"a\x01\x01" L"b\"\r\n1/0 -> **ERROR** (Divide by zero.)\r\n");
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"x", L"s", L"1/0"}));
    EXPECT_EQ(RefreshedWatchText(L"", evaluate), L"");
    // The line end after x leaves an empty last line, so x is not the last one and is refreshed.
    EXPECT_EQ(RefreshedWatchText(L"x\r\n", evaluate), L"x -> 5%\r\n");
}

// CR LF counts as one end, and a lone CR or LF as one each. Text after the final end is still a
// line, even when empty, which RefreshedWatchText relies on when it leaves out the last line.
TEST(DebugPaneLines, EachLineEndEndsALine) {
    EXPECT_EQ(PaneLines(L"a\r\nb\rc\nd"), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
    EXPECT_EQ(PaneLines(L"a\r\n"), (std::vector<std::wstring>{L"a", L""}));
    EXPECT_EQ(PaneLines(L""), (std::vector<std::wstring>{L""}));
}

TEST(DebugPaneImmediate, EachLineKind) {
    // An "=" makes an assignment only outside quotes, parentheses and square brackets, so "a(i =
    // 1) = 2" splits at the second one. Blanks around that "=" stay in both halves. A leading "?"
    // is decided first, which makes "? x = 2" a comparison to evaluate. Trace and Call count in
    // any case but only as whole words.
    struct {
        std::wstring line;
        LineKind kind;
        std::wstring text, value;
    } const cases[] = {
        {L"", LineKind::Nothing, L"", L""},
        {L"   \t", LineKind::Nothing, L"", L""},
        {L"?1+1", LineKind::Evaluate, L"1+1", L""},
        {L"  ? x = 2", LineKind::Evaluate, L" x = 2", L""},
        {L"Trace", LineKind::Trace, L"", L""},
        {L" tRACE  ", LineKind::Trace, L"", L""},
        {L"Tracer", LineKind::Execute, L"Tracer", L""},
        {L"Call  Show 1", LineKind::Execute, L"Show 1", L""},
        {L"call Show(a = 1)", LineKind::Execute, L"Show(a = 1)", L""},
        {L"Caller", LineKind::Execute, L"Caller", L""},
        {L"x = 1", LineKind::Assign, L"x ", L" 1"},
        {L"x = \"a=b\"", LineKind::Assign, L"x ", L" \"a=b\""},
        {L"a(i = 1) = 2", LineKind::Assign, L"a(i = 1) ", L" 2"},
        {L"[x=y] = 3", LineKind::Assign, L"[x=y] ", L" 3"},
        {L"Debug.Print \"p=q\"", LineKind::Execute, L"Debug.Print \"p=q\"", L""},
        {L"Show (1 = 2)", LineKind::Execute, L"Show (1 = 2)", L""},
    };
    for (const auto &c : cases) {
        ImmediateWork work = ReadImmediateLine(c.line);
        EXPECT_EQ(work.kind, c.kind) << c.line;
        EXPECT_EQ(work.text, c.text) << c.line;
        EXPECT_EQ(work.value, c.value) << c.line;
    }
    // Only the first 255 characters count: an "=" after them is not seen.
    ImmediateWork cut = ReadImmediateLine(L"Show " + std::wstring(260, L'1') + L" = 2");
    EXPECT_EQ(cut.kind, LineKind::Execute);
    // "Show " takes 5 of the 255 characters, leaving room for 250 of the digits; the "=" lies
    // behind all 260.
    EXPECT_EQ(cut.text.size(), 255u);
}

TEST(DebugPaneStack, LinesNamesAndLineNumbers) {
    // The macro name keeps its full path, while the pane line shortens it to the part after the
    // last backslash before the "|". The number follows the first "#" and may be padded with
    // blanks, so "#  4" gives 4 and the later "#9" in the listing is ignored.
    struct {
        std::wstring entry, macro, line;
        long number;
    } const cases[] = {
        {L"[C:\\macros\\steps.qvb|Main#  7] Show a", L"C:\\macros\\steps.qvb",
         L"[steps.qvb|Main#  7] Show a", 7},
        {L"[(untitled 1)|Show# 12] Debug.Print n", L"(untitled 1)", L"[(untitled 1)|Show# 12] Debug.Print n", 12},
        // A backslash in the listing is no part of the name.
        {L"[Z:\\t\\a.qvb|Main#123] Print \"x\\y\"", L"Z:\\t\\a.qvb", L"[a.qvb|Main#123] Print \"x\\y\"", 123},
        {L"[m|P#  4] s = \"#9\"", L"m", L"[m|P#  4] s = \"#9\"", 4},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StackMacroName(c.entry), c.macro) << c.entry;
        EXPECT_EQ(StackPaneLine(c.entry), c.line) << c.entry;
        // The number is read from the shortened pane line, not from the entry, because the pane
        // shows that form.
        EXPECT_EQ(StackLineNumber(c.line), c.number) << c.entry;
    }
    // Zero stands for no line number, both without a "#" and with a "#" that no digits follow.
    EXPECT_EQ(StackLineNumber(L"no number"), 0);
    EXPECT_EQ(StackLineNumber(L"[m|P#] x"), 0);
}

// Quoting a quoted name changes nothing, and a lone quote is not taken for a pair. An internal
// name needs a star at both ends, and a single star cannot serve as both.
TEST(DebugPaneNames, QuotingAndInternalNames) {
    EXPECT_EQ(QuotedName(L"(untitled 1)"), L"\"(untitled 1)\"");
    EXPECT_EQ(QuotedName(L"\"a b\""), L"\"a b\"");
    EXPECT_EQ(UnquotedName(L"\"a b\""), L"a b");
    EXPECT_EQ(UnquotedName(L"\""), L"\"");
    EXPECT_TRUE(InternalName(L"*Startup*"));
    EXPECT_FALSE(InternalName(L"*"));
    EXPECT_FALSE(InternalName(L"*a.qvb"));
}

TEST(DebugPanePrint, FittedIntoTheImmediatePane) {
    // 30000 characters without a line end into an empty pane keep their last 20000.
    std::wstring text;
    // The letters cycle, so a cut at a wrong place changes the text and not just its length.
    for (int i = 0; i < 30000; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
    FittedPrint fitted = FitDebugPrint(0, text);
    EXPECT_FALSE(fitted.emptyPane);
    EXPECT_EQ(fitted.text, text.substr(10000));
    // Over 20000 with a line end in the last 20000: the text after that line end.
    std::wstring lines = std::wstring(15000, L'x') + L"\r\n" + std::wstring(9000, L'y') + L"\r\nend";
    fitted = FitDebugPrint(0, lines);
    // The text has 24007 characters, so its last 20000 begin inside the x run. That partial line
    // is dropped, and the rest starts after the line end at 15000.
    EXPECT_EQ(fitted.text, std::wstring(9000, L'y') + L"\r\nend");
    // A long line printed with its line end keeps its last characters and that end.
    EXPECT_EQ(FitDebugPrint(0, std::wstring(30000, L'w') + L"\r\n").text, std::wstring(19998, L'w') + L"\r\n");
    // Here text follows the line end of the long line, so the cut moves there and the w run goes
    // entirely.
    EXPECT_EQ(FitDebugPrint(0, std::wstring(30000, L'w') + L"\r\nab\r\n").text, L"ab\r\n");
    // A print that would pass 25000 with the pane's text empties the pane first.
    EXPECT_TRUE(FitDebugPrint(24000, std::wstring(1001, L'z')).emptyPane);
    // 24000 and 1000 make exactly 25000, which still fits; one character more empties the pane.
    EXPECT_FALSE(FitDebugPrint(24000, std::wstring(1000, L'z')).emptyPane);
    // The length is given because a wstring built from the literal alone would stop at the null
    // character.
    EXPECT_EQ(FitDebugPrint(0, std::wstring(L"a\0b", 3)).text, L"a\x01" L"b");
}

TEST(DebugPaneExpression, AtTheCaretOrTheSelection) {
    // obj.Name covers positions 8 to 15. A caret at 16, directly behind it, still picks it, while
    // 17 stands on the "+". When caret and end differ, the selected text is taken as it is. A
    // caret past the end of the line gives an empty expression.
    struct {
        std::wstring line;
        size_t caret, end;
        std::wstring expression;
    } const cases[] = {
        {L"    x = obj.Name + 1", 13, 13, L"obj.Name"},
        {L"    x = obj.Name + 1", 8, 8, L"obj.Name"},
        {L"    x = obj.Name + 1", 16, 16, L"obj.Name"},
        {L"    x = obj.Name + 1", 17, 17, L"+"},
        {L"    x = obj.Name + 1", 8, 20, L"obj.Name + 1"},
        {L"a_b1", 4, 4, L"a_b1"},
        {L"", 0, 0, L""},
        {L"abc", 5, 5, L""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpressionAt(c.line, c.caret, c.end), c.expression) << c.line << " " << c.caret;
}

}  // namespace
