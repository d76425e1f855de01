// The search behind Find, Replace and Again, and the enabling of the three commands.
#include <gtest/gtest.h>

#include <string>

#include "editor/command_rules.h"
#include "editor/find/find_search.h"

namespace {

using qv::find::kNotFound;
using qv::find::Search;
using qv::find::SearchRequest;

TEST(FindSearch, DirectionCaseAndSelection) {
    const std::wstring text = L"Sub Main\r\n  total = Total + 1\r\n  Print total\r\nEnd Sub\r\n";
    struct {
        const wchar_t *pattern;
        std::size_t selStart, selEnd;
        bool down, matchCase;
        std::size_t found;
    } const cases[] = {
        {L"total", 0, 0, true, false, 12},              // first match from the start
        {L"total", 12, 17, true, false, 20},            // continues after the selection
        {L"total", 12, 12, true, false, 12},            // a caret at a match finds it
        {L"Total", 0, 0, true, true, 20},               // case must match: skips "total"
        {L"TOTAL", 0, 0, true, true, kNotFound},
        {L"TOTAL", 0, 0, true, false, 12},              // both sides upper-cased
        {L"total", 45, 45, false, false, 39},           // up: the last match before
        {L"total", 39, 44, false, false, 20},           // up: wholly before the selection
        {L"total", 24, 24, false, false, 12},           // up: a match across the caret is skipped
        {L"total", 0, 0, false, false, kNotFound},      // up from the start finds nothing
        {L"Sub", 9, 9, true, false, 50},                 // whole words are not distinguished
        {L"tot", 13, 13, true, false, 20},              // nor are parts of words
        {L"\r\nEnd", 0, 0, true, false, 44},            // line ends match like characters
        {L"Sub\r\n", 50, 50, true, false, 50},
        {L"Sub\r\n", 51, 51, true, false, kNotFound},
        {L"", 0, 0, true, false, kNotFound},            // nothing to search for
        {L"Sub", 500, 500, true, false, kNotFound},     // a selection beyond the text
        {L"Sub", 500, 500, false, false, 50},
    };
    for (const auto &c : cases) {
        SearchRequest r;
        r.text = text;
        r.selStart = c.selStart;
        r.selEnd = c.selEnd;
        r.pattern = c.pattern;
        r.down = c.down;
        r.matchCase = c.matchCase;
        EXPECT_EQ(Search(r), c.found) << "'" << std::string(c.pattern, c.pattern + wcslen(c.pattern))
                                      << "' from " << c.selStart << (c.down ? " down" : " up");
    }
}

TEST(FindSearch, ReversedSelectionAndLettersBeyondAscii) {
    SearchRequest r;
    std::wstring text = L"\u00e4rger \u00c4RGER";
    r.text = text;
    r.pattern = L"\u00c4rger";
    r.selStart = 3;  // an anchor after the caret
    r.selEnd = 0;
    EXPECT_EQ(Search(r), 6u);
    r.matchCase = true;
    EXPECT_EQ(Search(r), kNotFound);
}

TEST(FindCommands, FindAndAgainNeedEditorTextReplaceAlsoAnUnlockedSheet) {
    using namespace qv::editor;
    CommandContext c;
    c.codeUnit = true;
    c.focusedChild = kEditId;
    c.focusedHasText = true;
    struct {
        bool hasText, locked;
        int focused;
        bool find, replace, again;
    } const cases[] = {
        {true, false, kEditId, true, true, true},
        {true, true, kEditId, true, false, true},       // a running macro's sheet: no Replace
        {false, false, kEditId, false, false, false},   // nothing to search
        {true, false, kImmediateId, false, false, false},  // a pane has the focus
    };
    for (const auto &k : cases) {
        c.focusedHasText = k.hasText;
        c.focusedLocked = c.editLocked = k.locked;
        c.focusedChild = k.focused;
        CommandSet set = RefreshCommands(c, ~CommandSet{0});
        EXPECT_EQ((set & CommandBit(117)) != 0, k.find) << k.hasText << k.locked << k.focused;
        EXPECT_EQ((set & CommandBit(118)) != 0, k.replace) << k.hasText << k.locked << k.focused;
        EXPECT_EQ((set & CommandBit(119)) != 0, k.again) << k.hasText << k.locked << k.focused;
    }
}

}  // namespace
