// The lexer: token streams of the tricky spellings, lines and continuations, literal
// values with their Variant types, and the compile errors with their positions.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "language/lexer.h"

namespace {

using qv::Lexer;
using qv::Token;

// Line and column use different bases: the first line is 1, the first column is 0. Both strings
// are copies, so a report stays readable after the lexer moves on or gets new text.
struct Reported {
    int number;
    std::wstring extra;
    int column;
    int line;
    std::wstring lineText;
};

// Records every report with the position the compiler would take from the lexer.
class FakeSink : public qv::LexErrorSink {
public:
    // The line number and line text are read from the lexer during the call, so a report carries
    // the right position only if the lexer still stands on the offending line when it makes it. A
    // null extra is stored as an empty string.
    void LexError(int number, const wchar_t *extra, int column) override {
        errors.push_back({number, extra ? extra : L"", column, lexer->Line(),
                          std::wstring(lexer->LineText())});
    }
    // Must be set before the first report, because LexError dereferences it without a check.
    Lexer *lexer = nullptr;
    std::vector<Reported> errors;
};

class LexerTest : public ::testing::Test {
protected:
    // The lexer needs the sink to be built and the sink needs the lexer to read positions. The
    // body runs when both members exist, so the pointer back can be set here.
    LexerTest() { sink.lexer = &lexer; }

    // Every token of the text as "number:text", a line change as "/".
    std::wstring Stream(const wchar_t *text) {
        lexer.SetText(text);
        std::wstring out;
        // The bound turns a lexer that stops making progress into a failed comparison instead of a
        // test that hangs.
        for (int guard = 0; guard < 2000; ++guard) {
            if (lexer.Current() == Token::EndOfLine) {
                // Advance does not leave the end of a line, so only NextLine can move on from
                // here. The new line's first token is already current afterwards, hence the
                // continue without an Advance.
                if (!lexer.NextLine()) break;
                out += L" /";
                continue;
            }
            out += L" " + std::to_wstring(static_cast<int>(lexer.Current())) + L":" + lexer.Text();
            lexer.Advance();
        }
        // Each piece was added with a leading space, and the first one is dropped. Empty output is
        // returned as it is, since substr(1) on an empty string throws.
        return out.empty() ? out : out.substr(1);
    }

    // Declared before the lexer because members are built in this order and the lexer is
    // constructed with a reference to the sink.
    FakeSink sink;
    Lexer lexer{sink};
};

// The expected side spells out the numeric values of Token, so renumbering the enumeration breaks
// these tables even when scanning is unchanged.
struct StreamCase {
    const wchar_t *text;
    const wchar_t *tokens;
};

// Two characters join only in the listed order: "<=" is the single token 10, while "=<" gives 7
// and then 11. A line feed alone does not end a line, it is an ordinary token 5.
constexpr StreamCase kOperatorCases[] = {
    {L"a:=1", L"146:a 14::= 3:1"},
    {L"a : b", L"146:a 13:: 146:b"},
    {L"<> <= >= < > =", L"12:<> 10:<= 8:>= 11:< 9:> 7:="},
    {L"=< =>", L"7:= 11:< 7:= 9:>"},
    {L"a<>b", L"146:a 12:<> 146:b"},
    {L"! , ' & / \\ $ . ^ - * ) ( + # ;",
     L"6:! 15:, 16:' 17:& 18:/ 19:\\ 20:$ 21:. 22:^ 23:- 24:* 25:) 26:( 27:+ 28:# 29:;"},
    {L"? % _ { } | ~ @", L"5:? 5:% 5:_ 5:{ 5:} 5:| 5:~ 5:@"},
    {L"\x7f\xe9\x263a", L"5:\x7f 5:\xe9 5:\x263a"},
    {L"a\nb", L"146:a 5:\n 146:b"},
};

// Keywords match without regard to case but keep their spelling in the text. Brackets are removed
// and do not hide a keyword, so "[End]" is still 77. Inside them "]]" stands for one "]", and a
// missing "]" ends the name with the line. Only "[]" keeps its brackets.
constexpr StreamCase kNameCases[] = {
    {L"x% x&  x! x# x$ x@", L"146:x 5:% 146:x 17:& 146:x 6:! 146:x 28:# 146:x 20:$ 146:x 5:@"},
    {L"dIM DIM Dim", L"70:dIM 70:DIM 70:Dim"},
    {L"[End] End [my name]", L"77:End 77:End 146:my name"},
    {L"[a]]b] [x[[y] [a[b] []", L"146:a]b 146:x[y 146:a[b 146:[]"},
    {L"[unclosed\r\nx", L"146:unclosed / 146:x"},
    {L"x_ a1_b", L"146:x_ 146:a1_b"},
    {L"CallersLine Win32 Abs", L"295:CallersLine 268:Win32 147:Abs"},
};

constexpr StreamCase kNumberCases[] = {
    {L"&HFF& &hff &o17", L"3:&HFF 17:& 3:&hFF 3:&o17"},
    {L"&Hx1z", L"3:&HX1Z"},
    {L"&G a&b", L"17:& 146:G 146:a 17:& 146:b"},
    {L".5 a.b 1.", L"3:0.5 146:a 21:. 146:b 3:1."},
    {L"1D5 1E5 1e+5 1d-5 1F", L"3:1D5 3:1E5 3:1e+5 3:1d-5 3:1 146:F"},
    {L"1.5E3.2", L"3:1.5E3 3:0.2"},
    {L"12abc", L"3:12 146:abc"},
};

// The text of a string keeps its opening quote but not the closing one, and a doubled quote
// becomes a single one. A string without a closing quote ends with its line and reports nothing
// special in the stream.
constexpr StreamCase kStringCases[] = {
    {L"\"say \"\"hi\"\"\"", L"4:\"say \"hi\""},
    {L"\"abc\r\nx", L"4:\"abc / 146:x"},
    {L"\"\" \"a\"b", L"4:\" 4:\"a 146:b"},
    {L"\"it's\" 'comment", L"4:\"it's 16:' 146:comment"},
};

// A continuation needs a space, an underscore and then the line end. It leaves no "/" in the
// stream, because the joined lines count as one. With a tab before the underscore, text after it,
// or nothing before it on the first line, the underscore is a plain token 5. A lone carriage
// return ends a line as well.
constexpr StreamCase kLineCases[] = {
    {L"a _\r\nb", L"146:a 146:b"},
    {L"a _\r\n  _\r\nb", L"146:a 146:b"},
    {L"a\t_\r\nb", L"146:a 5:_ / 146:b"},
    {L"a _x\r\nb", L"146:a 5:_ 146:x / 146:b"},
    {L"_\r\nb", L"5:_ / 146:b"},
    // A comment ends with its own line: " _" in it continues nothing.
    {L"a ' _\r\nb", L"146:a 16:' 5:_ / 146:b"},
    {L"Rem _\r\nb", L"123:Rem 5:_ / 146:b"},
    {L"rem x _\r\nb", L"123:rem 146:x 5:_ / 146:b"},
    {L"a _\r\n' c _\r\nb", L"146:a 16:' 146:c 5:_ / 146:b"},
    {L"a\rb\r\nc", L"146:a / 146:b / 146:c"},
    {L"a\r\n\r\n  b", L"146:a / / 146:b"},
    {L"", L""},
};

// Calls the fixture's Stream, so it works only inside TEST_F bodies. All rows share one lexer,
// which also shows that SetText drops what the previous row left behind.
#define EXPECT_STREAMS(cases) \
    for (const StreamCase &row : cases) EXPECT_EQ(Stream(row.text), row.tokens)

TEST_F(LexerTest, OperatorsAndOtherCharacters) { EXPECT_STREAMS(kOperatorCases); }
TEST_F(LexerTest, NamesKeywordsAndBrackets) { EXPECT_STREAMS(kNameCases); }
TEST_F(LexerTest, NumberTexts) { EXPECT_STREAMS(kNumberCases); }
TEST_F(LexerTest, StringTexts) { EXPECT_STREAMS(kStringCases); }
TEST_F(LexerTest, LinesAndContinuations) { EXPECT_STREAMS(kLineCases); }

// A token's text holds at most 255 characters. Whatever exceeds that is scanned as if a new token
// began there, so no input is lost.
TEST_F(LexerTest, OverlongTokensLeaveTheRestForTheNextToken) {
    std::wstring name(300, L'n');
    lexer.SetText(name.c_str());
    EXPECT_EQ(lexer.TextLength(), 255);
    lexer.Advance();
    EXPECT_EQ(lexer.Current(), Token::Id);
    EXPECT_EQ(lexer.TextLength(), 45);

    std::wstring text = L"\"" + std::wstring(300, L's') + L"\"";
    lexer.SetText(text.c_str());
    EXPECT_EQ(lexer.Current(), Token::LiteralString);
    EXPECT_EQ(lexer.TextLength(), 255);  // the quote and 254 characters
    lexer.Advance();
    EXPECT_EQ(lexer.Current(), Token::Id);
    // 254 of the 300 characters went into the string, and the other 46 are now read as a name.
    EXPECT_EQ(lexer.TextLength(), 46);
    lexer.Advance();
    // The original closing quote is met outside a string, so it opens a new one that is empty.
    EXPECT_STREQ(lexer.Text(), L"\"");

    // The boundary case: the quote and 254 characters fill the text exactly, and the closing quote
    // must still be consumed with the string instead of opening another one.
    std::wstring exact = L"\"" + std::wstring(254, L's') + L"\" + 1";
    EXPECT_EQ(Stream(exact.c_str()), L"4:\"" + std::wstring(254, L's') + L" 27:+ 3:1");

    std::wstring number(300, L'7');
    lexer.SetText(number.c_str());
    EXPECT_EQ(lexer.TextLength(), 255);
    lexer.Advance();
    EXPECT_EQ(lexer.TextLength(), 45);
}

TEST_F(LexerTest, TextLengthAndCommentsAtTheEndOfALine) {
    const wchar_t text[] = L"Left$(a) ' keep \"this\"\r\nnext";
    // The explicit length cuts the text in the middle of a longer buffer, so the scanner may not
    // rely on a terminating zero there.
    lexer.SetText(text, 8);  // only Left$(a)
    EXPECT_EQ(lexer.Current(), Token::Left);
    lexer.Advance();
    EXPECT_EQ(lexer.TakeTypeCharacter(), VT_BSTR);
    lexer.SetText(text);
    // Steps over Left, $, (, a and ) to reach the comment.
    for (int i = 0; i < 5; ++i) lexer.Advance();
    ASSERT_EQ(lexer.Current(), Token::Apostrophe);
    // The rest of the line starts with the current token itself and is raw source, with its quotes
    // intact.
    EXPECT_EQ(lexer.RestOfLine(), L"' keep \"this\"");
    lexer.SkipRestOfLine();
    EXPECT_TRUE(lexer.NextLine());
    EXPECT_STREQ(lexer.Text(), L"next");
    const wchar_t embedded[] = {L'a', 0, L'b'};
    lexer.SetText(embedded, 3);  // a zero ends the text
    lexer.Advance();
    EXPECT_EQ(lexer.Current(), Token::EndOfLine);
    EXPECT_FALSE(lexer.NextLine());
    EXPECT_TRUE(sink.errors.empty());
}

// Positions are physical: after a continuation the line number, column and line text belong to the
// line where the token is written, although NextLine was never called.
TEST_F(LexerTest, PositionsFollowLinesAndContinuations) {
    lexer.SetText(L"  Dim x _\r\n    As Integer\r\nz");
    EXPECT_EQ(lexer.Line(), 1);
    EXPECT_EQ(lexer.Column(), 2);
    EXPECT_EQ(lexer.LineText(), L"  Dim x _");
    lexer.Advance();
    lexer.Advance();
    EXPECT_EQ(lexer.Current(), Token::As);
    EXPECT_EQ(lexer.Line(), 2);
    EXPECT_EQ(lexer.Column(), 4);
    EXPECT_EQ(lexer.LineText(), L"    As Integer");
    EXPECT_EQ(lexer.RestOfLine(), L"As Integer");
    lexer.Advance();
    lexer.Advance();
    EXPECT_EQ(lexer.Current(), Token::EndOfLine);
    lexer.Advance();  // the end of a line repeats until NextLine
    EXPECT_EQ(lexer.Current(), Token::EndOfLine);
    EXPECT_TRUE(lexer.NextLine());
    EXPECT_EQ(lexer.Line(), 3);
    EXPECT_STREQ(lexer.Text(), L"z");
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LexerTest, RewindStartsAgainAndSkipToLineMovesForward) {
    lexer.SetText(L"a\r\nb\r\nc\r\nd");
    lexer.SkipToLine(3);
    EXPECT_STREQ(lexer.Text(), L"c");
    EXPECT_EQ(lexer.Line(), 3);
    // A line number beyond the text stops at the end instead of failing. Rewind has to undo that
    // state too.
    lexer.SkipToLine(9);
    EXPECT_TRUE(lexer.AtEnd());
    lexer.Rewind();
    EXPECT_STREQ(lexer.Text(), L"a");
    EXPECT_EQ(lexer.Line(), 1);
    EXPECT_FALSE(lexer.AtEnd());
    EXPECT_TRUE(sink.errors.empty());
}

// Even null or empty text starts with one empty line, so callers can handle the current line
// before asking for the next one.
TEST_F(LexerTest, EndOfTextIsReachedOnlyThroughNextLine) {
    const wchar_t *texts[] = {nullptr, L"", L"x", L"x\r\n", L"x\r\n   "};
    for (const wchar_t *text : texts) {
        lexer.SetText(text);
        EXPECT_FALSE(lexer.AtEnd()) << (text ? text : L"(null)");
        // Without this, NextLine would report the unread x as text left on the line, and the final
        // check for no errors would fail.
        lexer.SkipRestOfLine();
        int lines = 0;
        while (lexer.NextLine()) ++lines;
        EXPECT_TRUE(lexer.AtEnd());
        // A trailing line break may or may not count as starting one more empty line; both are
        // accepted.
        EXPECT_LE(lines, 1);
        EXPECT_FALSE(lexer.NextLine());  // stays at the end
    }
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LexerTest, DateLiteralsOnlyWhenAskedAndWrittenTogether) {
    lexer.SetText(L"x = #1/2/1996# + 1");
    lexer.Advance();
    lexer.Advance();
    ASSERT_EQ(lexer.Current(), Token::Hash);
    // The scanner delivers "#" as a Hash token, since it is also a type character. Only this call,
    // made where a value may stand, turns it into a date. The text then loses both "#", while the
    // column stays at the opening one.
    EXPECT_TRUE(lexer.TryDateLiteral());
    EXPECT_EQ(lexer.Current(), Token::LiteralDate);
    EXPECT_STREQ(lexer.Text(), L"1/2/1996");
    EXPECT_EQ(lexer.Column(), 4);
    lexer.Advance();
    EXPECT_EQ(lexer.Current(), Token::Plus);

    // A blank after the opening "#", no closing "#", and a closing "#" on another line. A refusal
    // must leave the Hash current so that scanning goes on normally.
    const wchar_t *refused[] = {L"# 1/2/1996#", L"#1, x", L"#1/2/1996\r\n#"};
    for (const wchar_t *text : refused) {
        lexer.SetText(text);
        EXPECT_FALSE(lexer.TryDateLiteral()) << text;
        EXPECT_EQ(lexer.Current(), Token::Hash) << text;
        lexer.Advance();
        EXPECT_NE(lexer.Current(), Token::LiteralDate) << text;
    }
    // 255 characters between the marks are one too many; 254 is the longest date accepted.
    std::wstring tooLong = L"#" + std::wstring(255, L'1') + L"#";
    lexer.SetText(tooLong.c_str());
    EXPECT_FALSE(lexer.TryDateLiteral());
    std::wstring longest = L"#" + std::wstring(254, L'1') + L"#";
    lexer.SetText(longest.c_str());
    EXPECT_TRUE(lexer.TryDateLiteral());
    EXPECT_EQ(lexer.TextLength(), 254);
}

TEST_F(LexerTest, TypeCharactersOnlyWhenAdjacent) {
    struct Row {
        const wchar_t *text;
        VARTYPE type;
        // The current token after the call: the one behind the type character if it was taken,
        // otherwise the token that was refused and left in place.
        Token after;
    };
    // The character must touch the name, so "x % 1" yields no type. In "x&H1" the "&" touches it
    // too, but the scanner has already made it part of the number &H1.
    const Row rows[] = {
        {L"x% = 1", VT_I2, Token::Equal},   {L"x& = 1", VT_I4, Token::Equal},
        {L"x! = 1", VT_R4, Token::Equal},   {L"x# = 1", VT_R8, Token::Equal},
        {L"x$ = 1", VT_BSTR, Token::Equal}, {L"x@ = 1", VT_CY, Token::Equal},
        {L"[a b]! = 1", VT_R4, Token::Equal}, {L"x % 1", VT_EMPTY, Token::Other},
        {L"x &H1", VT_EMPTY, Token::LiteralNumber}, {L"x&H1", VT_EMPTY, Token::LiteralNumber},
        {L"x( ", VT_EMPTY, Token::LeftParen},
    };
    for (const Row &row : rows) {
        lexer.SetText(row.text);
        lexer.Advance();
        EXPECT_EQ(lexer.TakeTypeCharacter(), row.type) << row.text;
        EXPECT_EQ(lexer.Current(), row.after) << row.text;
    }
    lexer.SetText(L"\"s\"$");  // a string has no adjacent character
    lexer.Advance();
    EXPECT_EQ(lexer.TakeTypeCharacter(), VT_EMPTY);
}

TEST_F(LexerTest, AcceptExpectAndMatchAhead) {
    lexer.SetText(L"f (a := 1)");
    EXPECT_FALSE(lexer.Accept(Token::LeftParen));
    EXPECT_TRUE(lexer.Accept(Token::Id));
    int matched = -1;
    // Matching starts behind the current token. That token is "(", and the next character is "a",
    // so not even the first character of the pattern agrees.
    EXPECT_FALSE(lexer.MatchAhead(L"()", &matched));
    EXPECT_EQ(matched, 0);
    EXPECT_TRUE(lexer.Expect(Token::LeftParen));
    EXPECT_TRUE(lexer.MatchAhead(L":=", &matched));
    EXPECT_EQ(matched, 2);
    // Five characters match, up to ")". The pattern counts as matched there because its part from
    // the line break on is not compared; the next pattern goes on in the same line and fails after
    // the same five.
    EXPECT_TRUE(lexer.MatchAhead(L":= 1)\r\nmore", &matched));
    EXPECT_EQ(matched, 5);
    EXPECT_FALSE(lexer.MatchAhead(L":= 1) and more", &matched));
    EXPECT_EQ(matched, 5);
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_FALSE(lexer.Expect(Token::RightParen));
    EXPECT_EQ(lexer.Current(), Token::Id);  // nothing consumed
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].number, 10586);
    EXPECT_EQ(sink.errors[0].extra, L")");
    EXPECT_EQ(sink.errors[0].column, 3);
    EXPECT_EQ(sink.errors[0].lineText, L"f (a := 1)");
}

TEST_F(LexerTest, NextLineReportsTextLeftOnTheLine) {
    lexer.SetText(L"x = 1 junk\r\n  y");
    lexer.Advance();
    lexer.Advance();
    lexer.Advance();
    // Marking the line does not silence the report that NextLine makes about "junk" at column 6.
    lexer.MarkLineError();
    EXPECT_TRUE(lexer.NextLine());
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].number, 10576);
    EXPECT_EQ(sink.errors[0].column, 6);
    // The report is made before the lexer moves, so it names the line that was left unfinished.
    EXPECT_EQ(sink.errors[0].line, 1);
    EXPECT_STREQ(lexer.Text(), L"y");
    EXPECT_FALSE(lexer.LineHasError());  // the new line starts clean
}

TEST_F(LexerTest, CheckBlockedReportsOnlyBlockedTokens) {
    lexer.SetText(L"GoTo");
    // The current token is returned whether it is blocked or not; blocking shows only as a report
    // to the sink.
    EXPECT_EQ(lexer.CheckBlocked(), Token::GoTo);  // no set installed: nothing blocked
    EXPECT_TRUE(sink.errors.empty());
    qv::BlockedKeywords blocked;
    blocked.Put(L"GoTo Shell");
    lexer.SetBlockedKeywords(&blocked);
    lexer.SetText(L"  GoTo x : Print");
    EXPECT_EQ(lexer.CheckBlocked(), Token::GoTo);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].number, 10540);
    EXPECT_EQ(sink.errors[0].column, 2);
    lexer.SkipRestOfLine();
    EXPECT_EQ(lexer.Current(), Token::EndOfLine);
    EXPECT_STREQ(lexer.Text(), L"");
    lexer.SetText(L"Print");
    EXPECT_EQ(lexer.CheckBlocked(), Token::Print);
    EXPECT_EQ(sink.errors.size(), 1u);
}

// --- Literal values ----------------------------------------------------------------------

struct LiteralCase {
    // Rows that expect an error also expect an Integer zero, because parsing goes on with that
    // value after the report.
    const wchar_t *text;
    VARTYPE type;
    double value;      // numeric types and dates
    int error;         // the compile error reported, 0 for none
};

// Plain whole numbers take the smallest of VT_I2 and VT_I4 that holds them, and 2147483648 is an
// error instead of becoming a Double. Hex and octal are read as 32 bits with sign first:
// &HFFFFFFFF is -1 and fits VT_I2, while &HFFFF is 65535 and needs VT_I4. Leading zeros do not
// count towards the size. Halves round to even, so 1.5% is 2 and 2.5& is also 2.
constexpr LiteralCase kNumberLiterals[] = {
    {L"100", VT_I2, 100, 0},
    {L"32767", VT_I2, 32767, 0},
    {L"32768", VT_I4, 32768, 0},
    {L"100000", VT_I4, 100000, 0},
    {L"2147483647", VT_I4, 2147483647.0, 0},
    {L"2147483648", VT_I2, 0, 10062},
    {L"0000000000000000000042", VT_I2, 42, 0},
    {L"1.5", VT_R8, 1.5, 0},
    {L".5", VT_R8, 0.5, 0},
    {L"1E5", VT_R8, 1e5, 0},
    {L"1D5", VT_R8, 1e5, 0},
    {L"2.5d-1", VT_R8, 0.25, 0},
    {L"1E400", VT_I2, 0, 10062},
    {L"1.5!", VT_R4, 1.5, 0},
    {L"1.5#", VT_R8, 1.5, 0},
    {L"1.5@", VT_CY, 1.5, 0},
    {L"1.5%", VT_I2, 2, 0},
    {L"2.5&", VT_I4, 2, 0},
    {L"100!", VT_R4, 100, 0},
    {L"100&", VT_I4, 100, 0},
    {L"100#", VT_R8, 100, 0},
    {L"99999%", VT_I2, 0, 10062},
    {L"3.5E38!", VT_I2, 0, 10062},
    {L"100$", VT_I2, 0, 10080},
    {L"1.5$", VT_I2, 0, 10080},
    {L"&HFF", VT_I2, 255, 0},
    {L"&hff", VT_I2, 255, 0},
    {L"&HFF&", VT_I4, 255, 0},
    {L"&HFF!", VT_R4, 255, 0},
    {L"&HFFFF", VT_I4, 65535, 0},
    {L"&H8000", VT_I4, 32768, 0},
    {L"&H7FFF", VT_I2, 32767, 0},
    {L"&HFFFFFFFF", VT_I2, -1, 0},
    {L"&HFFFF8000", VT_I2, -32768, 0},
    {L"&H80000000", VT_I4, -2147483648.0, 0},
    {L"&H0FFFFFFFF", VT_I2, -1, 0},
    {L"&H00000000012", VT_I2, 18, 0},
    {L"&H123456789", VT_I2, 0, 10583},
    {L"&HFFFF%", VT_I2, 0, 10062},
    {L"&HFF$", VT_I2, 0, 10080},
    {L"&H", VT_I2, 0, 10583},
    {L"&HG1", VT_I2, 0, 10583},
    {L"&H1G", VT_I2, 0, 10583},
    {L"&O17", VT_I2, 15, 0},
    {L"&o777777", VT_I4, 262143, 0},
    {L"&O37777777777", VT_I2, -1, 0},
    {L"&O40000000000", VT_I2, 0, 10583},
    {L"&O8", VT_I2, 0, 10583},
    {L"&O18", VT_I2, 0, 10583},
};

// Converts every numeric type to Double so that one column of the table can serve them all. -999
// marks a failed conversion and is not an expected value in any row. The cast is needed because
// the API takes its source as non-const.
double NumberOf(const VARIANT &value) {
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT *>(&value), 0, VT_R8))) return -999;
    return V_R8(&copy);
}

TEST_F(LexerTest, NumberLiteralsTakeTheirTypeFromSizeAndTypeCharacter) {
    for (const LiteralCase &row : kNumberLiterals) {
        // The prefix puts the literal at column 4, and the suffix supplies a known token to find
        // after it.
        std::wstring text = std::wstring(L"x = ") + row.text + L" + y";
        lexer.SetText(text.c_str());
        lexer.Advance();
        lexer.Advance();
        sink.errors.clear();
        // Not initialized on purpose of the contract: LiteralValue has to fill it without clearing
        // old contents first.
        VARIANT value;
        // True means that a literal was consumed, not that it was valid; bad numbers return true
        // as well.
        ASSERT_TRUE(lexer.LiteralValue(&value)) << row.text;
        EXPECT_EQ(V_VT(&value), row.type) << row.text;
        EXPECT_EQ(NumberOf(value), row.value) << row.text;
        EXPECT_EQ(lexer.Current(), Token::Plus) << row.text;  // number and type consumed
        if (row.error == 0) {
            EXPECT_TRUE(sink.errors.empty()) << row.text << " reported " << sink.errors[0].number;
        } else {
            ASSERT_EQ(sink.errors.size(), 1u) << row.text;
            EXPECT_EQ(sink.errors[0].number, row.error) << row.text;
            EXPECT_EQ(sink.errors[0].column, 4) << row.text;
        }
        VariantClear(&value);
    }
}

TEST_F(LexerTest, NumberErrorKeepsTheNumbersLineAcrossAContinuation) {
    lexer.SetText(L"x = 2147483648 _\r\n  + 1");
    lexer.Advance();
    lexer.Advance();
    VARIANT value;
    ASSERT_TRUE(lexer.LiteralValue(&value));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].line, 1);
    EXPECT_EQ(sink.errors[0].column, 4);
    EXPECT_EQ(lexer.Current(), Token::Plus);
    EXPECT_EQ(lexer.Line(), 2);
}

TEST_F(LexerTest, DateLiteralsConvertUnderUsEnglishRules) {
    // The third field is the day of the week, so this is January 2. Reading 1/2 with the day first
    // would give February 1 and fail.
    SYSTEMTIME day = {1996, 1, 0, 2, 0, 0, 0, 0};
    double expected = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&day, &expected));
    struct Row {
        const wchar_t *text;
        int error;
    };
    // The last two rows have the form of a date but no valid content. They are consumed and
    // reported, unlike a "#" followed by a blank, which is no literal at all.
    const Row rows[] = {{L"#1/2/1996#", 0}, {L"#January 2, 1996#", 0}, {L"#bogus#", 10080},
                        {L"##", 10080}};
    for (const Row &row : rows) {
        lexer.SetText(row.text);
        sink.errors.clear();
        VARIANT value;
        ASSERT_TRUE(lexer.LiteralValue(&value)) << row.text;
        EXPECT_EQ(lexer.Current(), Token::EndOfLine) << row.text;
        if (row.error == 0) {
            EXPECT_TRUE(sink.errors.empty()) << row.text;
            EXPECT_EQ(V_VT(&value), VT_DATE) << row.text;
            EXPECT_EQ(V_DATE(&value), expected) << row.text;
        } else {
            ASSERT_EQ(sink.errors.size(), 1u) << row.text;
            EXPECT_EQ(sink.errors[0].number, row.error) << row.text;
        }
    }
    lexer.SetText(L"# 1/2/1996#");
    VARIANT value;
    EXPECT_FALSE(lexer.LiteralValue(&value));
    EXPECT_EQ(lexer.Current(), Token::Hash);
}

TEST_F(LexerTest, StringLiteralsGiveTheirContent) {
    struct Row {
        const wchar_t *text;
        const wchar_t *content;
    };
    const Row rows[] = {{L"\"say \"\"hi\"\"\"", L"say \"hi\""}, {L"\"abc", L"abc"},
                        {L"\"\"", L""}, {L"\"a b\"", L"a b"}};
    for (const Row &row : rows) {
        lexer.SetText(row.text);
        VARIANT value;
        ASSERT_TRUE(lexer.LiteralValue(&value)) << row.text;
        ASSERT_EQ(V_VT(&value), VT_BSTR) << row.text;
        // The content drops the opening quote that Text keeps. Taking the length from the BSTR
        // also checks its stored length, not just the characters up to a zero.
        EXPECT_EQ(std::wstring(V_BSTR(&value), SysStringLen(V_BSTR(&value))), row.content);
        EXPECT_EQ(lexer.Current(), Token::EndOfLine);
        VariantClear(&value);
    }
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LexerTest, ConstantKeywordsAndOtherTokens) {
    struct Row {
        const wchar_t *text;
        bool literal;
        VARTYPE type;
        VARIANT_BOOL flag;
    };
    // Constants ignore case and brackets like other keywords. "-1" is refused because the minus is
    // a token of its own, left for the expression code to apply.
    const Row rows[] = {
        {L"Empty", true, VT_EMPTY, 0},         {L"null", true, VT_NULL, 0},
        {L"Nothing", true, VT_DISPATCH, 0},    {L"True", true, VT_BOOL, VARIANT_TRUE},
        {L"FALSE", true, VT_BOOL, VARIANT_FALSE}, {L"Win16", true, VT_BOOL, VARIANT_FALSE},
        {L"Win32", true, VT_BOOL, VARIANT_TRUE}, {L"[True]", true, VT_BOOL, VARIANT_TRUE},
        {L"x", false, VT_EMPTY, 0},            {L"(", false, VT_EMPTY, 0},
        {L"-1", false, VT_EMPTY, 0},
    };
    for (const Row &row : rows) {
        std::wstring text = std::wstring(row.text) + L" :";
        lexer.SetText(text.c_str());
        Token before = lexer.Current();
        VARIANT value;
        EXPECT_EQ(lexer.LiteralValue(&value), row.literal) << row.text;
        if (!row.literal) {
            EXPECT_EQ(lexer.Current(), before) << row.text;  // nothing consumed
            EXPECT_EQ(lexer.Column(), 0) << row.text;
            continue;
        }
        EXPECT_EQ(V_VT(&value), row.type) << row.text;
        if (row.type == VT_BOOL) EXPECT_EQ(V_BOOL(&value), row.flag) << row.text;
        // Nothing is an object Variant with a null pointer, so there is no reference to release.
        if (row.type == VT_DISPATCH) EXPECT_EQ(V_DISPATCH(&value), nullptr);
        EXPECT_EQ(lexer.Current(), Token::Colon) << row.text;
    }
    EXPECT_TRUE(sink.errors.empty());
}

// Texts drawn from the characters that steer the scanner, to show that any input ends
// in tokens of bounded length and reaches the end of text.
TEST_F(LexerTest, ArbitraryTextAlwaysScansToTheEnd) {
    const wchar_t alphabet[] = L"\"[]]#&&_ _ \r\n\t.0179eEdDhHoOxX+-:<>=!$%@'\x1a\xe9\x263a";
    // Leaves out the terminating zero, which would end a text early if it were drawn.
    const size_t letters = sizeof(alphabet) / sizeof(alphabet[0]) - 1;
    unsigned seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::wstring text;
        size_t length = 1 + round * 3;
        for (size_t i = 0; i < length; ++i) {
            // Unsigned arithmetic wraps, and the fixed seed makes a failing round repeatable. The
            // upper bits are used because the low bits of such a generator repeat after a short
            // period.
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % letters];
        }
        lexer.SetText(text.c_str());
        int steps = 0;
        while (!lexer.AtEnd() && steps < 20000) {
            ++steps;
            ASSERT_LE(lexer.TextLength(), 255) << "round " << round;
            VARIANT value;
            // Every third step tries to take a literal. On success the current token has already
            // changed, so the other calls are left for the next step.
            if ((steps % 3 == 0 && lexer.LiteralValue(&value))) {
                VariantClear(&value);
                continue;
            }
            // The results of these two calls do not matter; they are mixed in to show that probing
            // at any position does not stop the scan from ending.
            lexer.TryDateLiteral();
            lexer.MatchAhead(L":=");
            if (lexer.Current() == Token::EndOfLine) lexer.NextLine();
            else lexer.Advance();
            lexer.TakeTypeCharacter();
        }
        EXPECT_TRUE(lexer.AtEnd()) << "round " << round << " stuck after " << steps << " steps";
    }
}

}  // namespace
