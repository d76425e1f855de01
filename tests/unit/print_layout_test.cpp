// The printed page layout of a sheet: its lines, tab expansion, wrapping between words
// and the header text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/printing/page_layout.h"

using qv::printing::ExpandTabs;
using qv::printing::PageHeader;
using qv::printing::SheetLines;
using qv::printing::WrapLine;
using Lines = std::vector<std::string>;

TEST(PrintLayoutTest, SheetLinesLeaveOutALastEmptyLine) {
    struct Case {
        const char *text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\nb\r\n\r\n", {"a", "", "b", ""}},
        {"a\rb\nc", {"a", "b", "c"}},
    };
    for (const Case &c : cases) EXPECT_EQ(SheetLines(c.text), c.lines) << c.text;
}

TEST(PrintLayoutTest, TabsGoToTheNextMultipleOfFourColumnsWithin255Characters) {
    EXPECT_EQ(ExpandTabs("\tx"), "    x");
    EXPECT_EQ(ExpandTabs("ab\tc"), "ab  c");
    EXPECT_EQ(ExpandTabs("abcd\te"), "abcd    e");
    EXPECT_EQ(ExpandTabs(std::string(300, 'x')).size(), 255u);
    EXPECT_EQ(ExpandTabs(std::string(100, '\t')), std::string(255, ' '));
}

TEST(PrintLayoutTest, LongLinesBreakBetweenWords) {
    EXPECT_EQ(WrapLine("short", 10), Lines{"short"});
    EXPECT_EQ(WrapLine("Dim alpha_1, beta", 8), (Lines{"Dim ", "alpha_1,", " beta"}));
    EXPECT_EQ(WrapLine("abcdefghijkl", 5), (Lines{"abcde", "fghij", "kl"}));
    // A 300-character line of words: every piece fits and no word is split.
    std::string line;
    while (line.size() < 300) line += "word" + std::to_string(line.size() % 97) + " ";
    Lines pieces = WrapLine(line, 80);
    ASSERT_GT(pieces.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LE(pieces[i].size(), 80u);
        if (i + 1 < pieces.size())
            EXPECT_TRUE(pieces[i].back() == ' ' || pieces[i + 1].front() == ' ') << pieces[i];
        joined += pieces[i];
    }
    EXPECT_EQ(joined, line);
}

TEST(PrintLayoutTest, HeaderNamesTheSheetAndPage) {
    EXPECT_EQ(PageHeader("Sheet1", 1), "Sheet1 (page #1)");
    EXPECT_EQ(PageHeader("Report.qvb", 12), "Report.qvb (page #12)");
}
