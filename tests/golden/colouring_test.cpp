// Colouring tests. Every tests/colouring/NAME.qvb colours as NAME.styled ({n} before
// each change of colour), whether the text is coloured whole, with bare CR line ends,
// line by line, or streamed as RTF in buffers of any size and read back. A difference
// writes NAME.styled.new beside the file for review.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/colouring/colour_runs.h"
#include "editor/colouring/recolour_plan.h"
#include "editor/colouring/rtf_stream.h"
#include "golden_files.h"
#include "language/keyword_list.h"

namespace qv::editor {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Recolour. Without it a failed comparison would print raw bytes. The mode is cast because a
// scoped enum has no stream output.
void PrintTo(const Recolour &r, std::ostream *os) {
    *os << r.first << "-" << r.last << " mode " << static_cast<int>(r.mode);
}

}  // namespace qv::editor

namespace {

using namespace qv::editor;

// Two names stand for what a host's extensions add to the keyword text.
const KeywordSets &EngineSets() {
    // Built on the first call and shared by the tests after that, so they must treat it as
    // read-only.
    static KeywordSets sets;
    if (!sets.Built()) {
        std::wstring_view extensions[] = {L"Canvas", L"DrawLine"};
        BSTR text = qv::KeywordListText(extensions);
        sets.Build(text);
        SysFreeString(text);
    }
    return sets;
}

RtfLayout TestLayout() {
    RtfLayout layout;
    layout.face = "Courier New";
    layout.heightTwips = 200;
    layout.startIndent = 72;
    layout.tabStops = EditorTabStops(72, 8, 96);
    return layout;
}

// Pulls the stream the way a rich edit control does, calling Fill until it returns 0. The result
// should not depend on bufferSize, which the golden test checks with 41 bytes against 4096.
std::string Stream(const std::wstring &text, bool reachesEnd, size_t bufferSize) {
    ColourTable colours;
    RtfLayout layout = TestLayout();
    RtfStream stream(text, EngineSets(), colours, layout, reachesEnd);
    std::string out;
    std::vector<char> buffer(bufferSize);
    while (size_t n = stream.Fill(buffer.data(), buffer.size())) {
        EXPECT_LE(n, bufferSize);
        out.append(buffer.data(), n);
    }
    return out;
}

// Reads the body of a generated stream back into colour runs: groups "{\cfN " colour
// their text, "\par " is a line end (the document's closing one excepted).
struct RtfReader {
    // A reference, so the string must outlive the reader. `at` is the next unread position, and
    // `colours` is a stack whose bottom entry 0 is the colour of text outside any group.
    const std::string &rtf;
    size_t at;
    ColouredText out;
    std::vector<int> colours{0};

    // Moves past the word only when it matches. The words include their closing blank, so the
    // blank is not read as text.
    bool Control(const char *word) {
        size_t n = strlen(word);
        if (rtf.compare(at, n, word) != 0) return false;
        at += n;
        return true;
    }
    // Line end characters always get colour 0, whichever group they stand in.
    void Text(wchar_t c) { out.Append(c == L'\r' || c == L'\n' ? 0 : colours.back(), std::wstring_view(&c, 1)); }
    ColouredText Read() {
        // The order of the branches matters: the known control words come before the general
        // backslash case, which takes the next character literally, as in "\\{". A lone closing
        // brace is therefore the end of a group.
        while (at < rtf.size()) {
            if (Control("\\par}")) break;  // the document's closing paragraph
            if (Control("\\par ")) out.Append(0, L"\r\n");
            else if (Control("\\tab ")) Text(L'\t');
            else if (Control("{\\cf")) {
                // One digit is read and then skipped with its blank, which is enough for the
                // table's black entry 0 and the five colours at 1 to 5.
                colours.push_back(rtf[at] - '0');
                at += 2;
            } else if (Control("\\'")) {
                // Two hex digits give one byte, which the system's ANSI code page turns into a
                // character.
                char byte = static_cast<char>(std::stoi(rtf.substr(at, 2), nullptr, 16));
                wchar_t c = 0;
                MultiByteToWideChar(CP_ACP, 0, &byte, 1, &c, 1);
                Text(c);
                at += 2;
            } else if (rtf[at] == '\\') {
                Text(static_cast<unsigned char>(rtf[at + 1]));
                at += 2;
            } else if (rtf[at] == '}') {
                colours.pop_back();
                ++at;
            } else {
                Text(static_cast<unsigned char>(rtf[at++]));
            }
            // The document's own closing brace pops the bottom entry. For "{\\cf1 Dim}}" the stack
            // goes from {0} to {0, 1}, back to {0}, then empty, and reading stops.
            if (colours.empty()) break;
        }
        // A member is not moved out of by itself on return. The move empties the reader, so it
        // reads one stream only.
        return std::move(out);
    }
};

std::wstring StyledFromRtf(const std::string &rtf) {
    // The first line break ends the header, so the body starts two characters after it. Without
    // one, a marker text is returned that shows up in the failed comparison.
    size_t body = rtf.find("\r\n");
    if (body == std::string::npos) return L"(no header)";
    RtfReader reader{rtf, body + 2, {}, {}};
    // The empty braces above replace the member's default, so the bottom entry has to be put back
    // before colours.back() is used.
    reader.colours = {0};
    return StyledText(reader.Read());
}

// Each line is coloured with no knowledge of its neighbours. The result can equal the golden file
// only if no colouring state passes from one line to the next.
std::wstring StyledLineByLine(const std::wstring &source) {
    std::wstring out;
    for (const std::wstring &line : golden::SplitLines(source))
        out += StyledText(ColourText(line, EngineSets()));
    return out;
}

std::wstring StyledRtfLineByLine(const std::wstring &source) {
    std::vector<std::wstring> lines = golden::SplitLines(source);
    std::wstring out;
    // Only the last line is said to reach the end of the document. Every line comes with its own
    // header, which StyledFromRtf removes.
    for (size_t i = 0; i < lines.size(); ++i)
        out += StyledFromRtf(Stream(lines[i], i + 1 == lines.size(), 4096));
    return out;
}

TEST(Colouring, EveryCaseColoursAsItsGoldenFile) {
    std::vector<std::wstring> cases = golden::CaseFiles(golden::CaseFolder("colouring"));
    // Guards against a missing or empty case folder, with which the loop would check nothing and
    // still pass.
    EXPECT_GE(cases.size(), 6u);
    for (const std::wstring &path : cases) {
        SCOPED_TRACE(testing::PrintToString(path));
        std::wstring source, expected;
        ASSERT_TRUE(golden::ReadText(path, &source));
        std::wstring goldenPath = golden::Sibling(path, L".styled");
        // A case without a readable golden file ends the whole test, so the cases after it are not
        // run.
        ASSERT_TRUE(golden::ReadText(goldenPath, &expected)) << testing::PrintToString(goldenPath);
        std::wstring styled = StyledText(ColourText(source, EngineSets()));
        EXPECT_EQ(styled, expected);
        if (styled != expected) golden::WriteText(goldenPath + L".new", styled);
        std::wstring bareCr = golden::BareCr(source);
        EXPECT_EQ(StyledText(ColourText(bareCr, EngineSets())), expected) << "bare CR";
        EXPECT_EQ(StyledLineByLine(source), expected) << "line by line";
        EXPECT_EQ(StyledLineByLine(bareCr), expected) << "bare CR, line by line";
        std::string rtf = Stream(source, true, 4096);
        EXPECT_EQ(StyledFromRtf(rtf), expected) << "RTF: " << rtf;
        // 41 bytes are less than the header alone, so the header and the control words are split
        // across calls and must still join into the same stream.
        EXPECT_EQ(Stream(source, true, 41), rtf) << "small buffers";
        EXPECT_EQ(Stream(bareCr, true, 64), Stream(source, true, 64)) << "bare CR RTF";
        EXPECT_EQ(StyledRtfLineByLine(source), expected) << "RTF line by line";
    }
}

// Colour 4 lands in table entry 5, because black is entry 0. The font size is in half points, so
// 195 twips give 195 / 10 = 19 with the fraction dropped. The empty keyword sets leave only the
// escaping of braces and backslash to be seen in the body.
TEST(Colouring, HeaderStatesFontColoursAndLayout) {
    ColourTable colours;
    ASSERT_TRUE(colours.Set(4, RGB(1, 2, 3)));
    RtfLayout layout;
    layout.face = "Lucida Console";
    layout.heightTwips = 195;
    layout.bold = true;
    layout.startIndent = 72;
    layout.tabStops = {552, 1032};
    KeywordSets none;
    RtfStream stream(L"a{b}\\c", none, colours, layout, false);
    EXPECT_EQ(stream.All(),
              "{\\rtf1\\ansi\\deff0\\deftab480\\deflang1033{\\fonttbl{\\f0\\fmodern\\fprq1 "
              "Lucida Console;}}{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue192;"
              "\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;"
              "\\red1\\green2\\blue3;}\\pard\\plain\\cf0\\f0\\fs19\\b\\li72\\tx552\\tx1032\r\n"
              "a\\{b\\}\\\\c}");
}

TEST(Colouring, StreamInCallbackFillsBuffersUntilTheEnd) {
    ColourTable colours;
    RtfLayout layout = TestLayout();
    std::wstring text = L"Dim x ' note\r\nx = 1\r\n";
    RtfStream stream(text, EngineSets(), colours, layout, true);
    std::string streamed;
    BYTE buffer[64];
    // Starts at -1, so a callback that never writes the count ends the loop and fails the check
    // for 0 below.
    LONG written = -1;
    int calls = 0;
    // A return of 0 with bytes written means there is more to read, and 0 bytes mean the end. The
    // call limit keeps a stream that never ends from hanging the test.
    while (RTFStreamInCallback(reinterpret_cast<DWORD_PTR>(&stream), buffer, sizeof buffer,
                               &written) == 0 && written > 0 && ++calls < 1000) {
        EXPECT_LE(written, 64);
        streamed.append(reinterpret_cast<char *>(buffer), written);
    }
    EXPECT_EQ(written, 0);
    EXPECT_EQ(streamed, Stream(text, true, 4096));
    // A null cookie is answered with an error code and a count of 0.
    EXPECT_NE(RTFStreamInCallback(0, buffer, sizeof buffer, &written), 0u);
    EXPECT_EQ(written, 0);
}

TEST(Colouring, ColourTableDefaultsAndRange) {
    ColourTable colours;
    const COLORREF defaults[] = {RGB(0, 0, 192), RGB(0, 0, 128), RGB(0, 128, 128), RGB(0, 128, 0),
                                 RGB(255, 0, 0)};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(colours.Get(i), defaults[i]) << "index " << i;
    // Valid indexes are 0 to 4. A refused Set must leave the table as it was, which the last check
    // confirms for index 4, and an index out of range reads as 0.
    EXPECT_FALSE(colours.Set(5, RGB(9, 9, 9)));
    EXPECT_FALSE(colours.Set(-1, RGB(9, 9, 9)));
    EXPECT_EQ(colours.Get(5), 0u);
    EXPECT_EQ(colours.Get(4), RGB(255, 0, 0));
}

TEST(Colouring, TabStopsFollowTheMarkerIndent) {
    // 8 pixels at 96 dpi are 120 twips, and the stops lie four such widths apart, 480 twips,
    // counted from the indent of 72.
    std::vector<int> stops = EditorTabStops(72, 8, 96);
    ASSERT_EQ(stops.size(), 32u);
    EXPECT_EQ(stops[0], 72 + 480);
    EXPECT_EQ(stops[31], 72 + 32 * 480);
    EXPECT_EQ(PixelsToTwips(12, 96), 180);
}

TEST(Colouring, KeywordSetsHashProbeAndKeepTheListSpelling) {
    KeywordSet set;
    set.Build(L"Dim Left$ dim Integer For ");
    // The count includes the repeated "dim", which gives 5 although one spelling is kept. The mask
    // is the number of slots less one.
    EXPECT_EQ(set.Count(), 5u);
    EXPECT_EQ(set.Mask(), 31u);  // 5 words: 4 x 8 slots
    size_t length = 0;
    const wchar_t *word = set.Find(L"DIM x", &length);
    ASSERT_NE(word, nullptr);
    EXPECT_STREQ(word, L"Dim");  // the first spelling stays; "dim" is not stored again
    EXPECT_EQ(length, 3u);
    // The lookup reads just the identifier `Left` from the text, which does not match the stored
    // `Left$`.
    EXPECT_EQ(set.Find(L"Left$(a)", &length), nullptr);  // only whole identifiers are stored
    EXPECT_EQ(set.Find(L"Dimension", &length), nullptr);
    // A leading dot is skipped for the comparison but counted in the length, so ".for" gives 4.
    word = set.Find(L".for", &length);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(set.Find(L".", &length), nullptr);
    KeywordSet empty;
    empty.Build(L"");
    // Even an empty set has four slots, so a lookup needs no special case for it.
    EXPECT_EQ(empty.Mask(), 3u);
    EXPECT_EQ(empty.Find(L"x", &length), nullptr);
    size_t upper = 0, lower = 0;
    EXPECT_EQ(WordHash(L"PrInT", &upper), WordHash(L"print", &lower));
    EXPECT_EQ(upper, 5u);
}

TEST(Colouring, ExtensionNamesFormTheSecondSet) {
    const wchar_t *word = nullptr;
    size_t length = 0;
    // The result is the number of the set, which is the line of the keyword text that holds the
    // word. Extension names are on the second line.
    EXPECT_EQ(EngineSets().Find(L"canvas", &word, &length), 2);
    EXPECT_STREQ(word, L"Canvas");
    EXPECT_EQ(EngineSets().Find(L"Mod", &word, &length), 1);
    EXPECT_EQ(EngineSets().Find(L"Abs", &word, &length), 3);
    KeywordSets sets;
    sets.Build(L"A \r\nB \r\nC ");
    EXPECT_EQ(sets.Find(L"c", &word, &length), 3);
}

// `difference` is the change in the number of lines, and `caret` is the line the caret is on
// afterwards. A 0 in the marks means no such line.
struct TextChangeCase {
    const char *name;
    LineMarks before;
    int caret;
    int difference;
    std::vector<Recolour> steps;
    LineMarks after;
};

std::vector<Recolour> Steps(const RecolourPlan &plan) {
    std::vector<Recolour> steps;
    for (int i = 0; i < plan.Count(); ++i) steps.push_back(plan[i]);
    return steps;
}

TEST(Colouring, TextChangesRecolourOnlyWhatChanged) {
    constexpr auto C = RecolourMode::Colour;
    constexpr auto P = RecolourMode::Plain;
    const TextChangeCase cases[] = {
        {"typing on the plain line", {5, 0}, 5, 0, {}, {5, 0}},
        {"first key on a line", {0, 0}, 5, 0, {{5, 5, P}}, {5, 0}},
        {"typing after leaving another line", {2, 0}, 5, 0, {{2, 2, C}, {5, 5, P}}, {5, 0}},
        {"Enter at the end of line 5", {5, 0}, 6, 1, {{6, 6, P}, {5, 5, C}}, {6, 0}},
        {"three lines pasted at line 5", {5, 0}, 8, 3, {{8, 8, P}, {5, 7, C}}, {8, 0}},
        {"backspace joining line 6 to 5", {6, 0}, 5, -1, {{6, 6, C}, {5, 5, P}}, {5, 0}},
        {"delete joining lines on the plain line", {5, 0}, 5, -2, {{5, 5, P}}, {5, 0}},
        {"error line edited away", {5, 5}, 5, 0, {}, {5, 0}},
        {"error line after inserted lines moves", {3, 9}, 5, 2, {{5, 5, P}, {3, 4, C}}, {5, 11}},
        {"error line in deleted lines cleared", {4, 6}, 4, -3, {{4, 4, P}}, {4, 0}},
        {"error line after deleted lines moves", {4, 9}, 4, -3, {{4, 4, P}}, {4, 6}},
        {"error line before the change stays", {7, 2}, 8, 1, {{8, 8, P}, {7, 7, C}}, {8, 2}},
        {"paste below a plain line elsewhere", {2, 0}, 8, 2, {{2, 2, C}, {8, 8, P}, {6, 7, C}}, {8, 0}},
    };
    for (const TextChangeCase &c : cases) {
        // A copy, because planning also updates the marks in place. The order of the steps is
        // compared too.
        LineMarks marks = c.before;
        RecolourPlan plan = PlanTextChange(marks, c.caret, c.difference);
        EXPECT_EQ(Steps(plan), c.steps) << c.name;
        EXPECT_EQ(marks.plainLine, c.after.plainLine) << c.name;
        EXPECT_EQ(marks.errorLine, c.after.errorLine) << c.name;
    }
}

TEST(Colouring, CaretMovesRunsAndErrorsRestoreColour) {
    constexpr auto C = RecolourMode::Colour;
    // The marks carry over from one call to the next, so the checks below depend on their order.
    LineMarks marks{5, 0};
    EXPECT_EQ(Steps(PlanCaretMove(marks, 5)), std::vector<Recolour>{});
    EXPECT_EQ(marks.plainLine, 5);
    // Leaving the plain line colours it, but the line moved to does not become plain, so the mark
    // goes to 0.
    EXPECT_EQ(Steps(PlanCaretMove(marks, 7)), (std::vector<Recolour>{{5, 5, C}}));
    EXPECT_EQ(marks.plainLine, 0);
    EXPECT_EQ(Steps(PlanErrorLine(marks, 3)), (std::vector<Recolour>{{3, 3, RecolourMode::Error}}));
    EXPECT_EQ(Steps(PlanErrorLine(marks, 8)),
              (std::vector<Recolour>{{3, 3, C}, {8, 8, RecolourMode::Error}}));
    marks.plainLine = 2;
    // Starting a macro restores both the plain line and the error line and clears both marks, so a
    // second call finds nothing to do.
    EXPECT_EQ(Steps(PlanMacroStart(marks)), (std::vector<Recolour>{{2, 2, C}, {8, 8, C}}));
    EXPECT_EQ(marks.plainLine, 0);
    EXPECT_EQ(marks.errorLine, 0);
    EXPECT_EQ(Steps(PlanMacroStart(marks)), std::vector<Recolour>{});
    EXPECT_TRUE(RangeReachesEnd(10, 10, false));
    // The flag allows a range to stop one short of the end, but not two.
    EXPECT_TRUE(RangeReachesEnd(9, 10, true));
    EXPECT_FALSE(RangeReachesEnd(9, 10, false));
    EXPECT_FALSE(RangeReachesEnd(8, 10, true));
}

// A 10,000-line macro streamed whole, as a sheet is loaded, and one line of it, as
// typing recolours it. Run by hand (see bench/README.md); tests never assert on time.
TEST(ColouringBench, DISABLED_TenThousandLines) {
    std::wstring macro;
    // Each pass adds a function of ten lines, so 1,000 passes make the 10,000.
    for (int i = 0; i < 1000; ++i) {
        std::wstring n = std::to_wstring(i);
        macro += L"Function Work" + n + L"(ByVal count As Integer) As String\r\n"
                 L"\tDim text As String, k As Long ' the result\r\n"
                 L"\tFor k = 1 To count Step 2\r\n"
                 L"\t\ttext = text & Format$(k, \"0.00\") & \"{\\\\}\"\r\n"
                 L"\t\tIf Len(text) > 80 Then Exit For\r\n"
                 L"\tNext k\r\n"
                 L"\tRem done with " + n + L"\r\n"
                 L"\tWith obj: .Print [odd name] + 1.5E+3: End With\r\n"
                 L"\tWork" + n + L" = text\r\n"
                 L"End Function\r\n";
    }
    // Builds the shared keyword sets before the clock starts, so their cost is not measured.
    EngineSets();
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // The sizes are added up and printed, so the streamed output is used.
    size_t bytes = 0;
    constexpr int kRuns = 10;
    for (int run = 0; run < kRuns; ++run) bytes += Stream(macro, true, 4096).size();
    QueryPerformanceCounter(&end);
    // Ticks divided by the frequency are seconds, then shared among the runs. The printout scales
    // this to milliseconds, and the single line to microseconds.
    double whole = double(end.QuadPart - start.QuadPart) / frequency.QuadPart / kRuns;
    std::wstring line = L"\t\ttext = text & Format$(k, \"0.00\") & \"{\\\\}\"\r\n";
    QueryPerformanceCounter(&start);
    constexpr int kLines = 100000;
    for (int run = 0; run < kLines; ++run) bytes += Stream(line, false, 4096).size();
    QueryPerformanceCounter(&end);
    double one = double(end.QuadPart - start.QuadPart) / frequency.QuadPart / kLines;
    printf("10,000 lines: %.1f ms to stream whole; one line: %.2f us (%zu bytes)\n", whole * 1000,
           one * 1e6, bytes);
}

}  // namespace
