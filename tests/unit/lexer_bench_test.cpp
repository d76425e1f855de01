// Lexer throughput over a large generated macro. Disabled by default: it measures and
// prints, it asserts nothing about speed (see bench/README.md for how to run it).
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>

#include "language/lexer.h"

namespace {

class CountingSink : public qv::LexErrorSink {
public:
    void LexError(int, const wchar_t *, int) override { ++errors; }
    int errors = 0;
};

// A procedure body with the usual mix: declarations, assignments with operators and
// literals, calls, strings, comments, blocks and a continued line.
const wchar_t kBlock[] =
    L"Sub Worker%d(ByVal count As Integer, Optional name As String)\r\n"
    L"    Dim total As Long, ratio#, i%%\r\n"
    L"    total = &HFF& + 100000 * (count - 1) / 2.5E3\r\n"
    L"    For i = 1 To count Step 2\r\n"
    L"        If total >= 32767 Or name <> \"stop \"\"now\"\"\" Then Exit For\r\n"
    L"        ratio = Sqr(total) ^ 0.5 + .25 ' a comment that runs to the end\r\n"
    L"        Debug.Print \"value: \"; total, [my var]; ratio!\r\n"
    L"    Next i\r\n"
    L"    Call MsgBox(\"done\" & Str$(total), _\r\n"
    L"                vbOKOnly)\r\n"
    L"End Sub\r\n";

std::wstring GeneratedMacro(int procedures) {
    std::wstring text;
    wchar_t block[1024];
    for (int i = 0; i < procedures; ++i) {
        swprintf(block, 1024, kBlock, i);
        text += block;
    }
    return text;
}

long long CountTokens(qv::Lexer &lexer) {
    long long tokens = 0;
    lexer.Rewind();
    do {
        while (lexer.Current() != qv::Token::EndOfLine) {
            ++tokens;
            lexer.Advance();
        }
    } while (lexer.NextLine());
    return tokens;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

TEST(LexerBench, DISABLED_LexerThroughput) {
    CountingSink sink;
    qv::Lexer lexer(sink);
    std::wstring text = GeneratedMacro(5000);
    ASSERT_TRUE(lexer.SetText(text.c_str()));
    const int passes = 10;
    long long tokens = 0;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int pass = 0; pass < passes; ++pass) tokens += CountTokens(lexer);
    QueryPerformanceCounter(&end);
    double seconds = Seconds(start, end);
    double characters = static_cast<double>(text.size()) * passes;
    printf("lexer: %lld tokens, %.0f characters in %.3f s: %.2f M tokens/s, %.1f M chars/s\n",
           tokens, characters, seconds, tokens / seconds / 1e6, characters / seconds / 1e6);
    EXPECT_EQ(sink.errors, 0);
}

}  // namespace
