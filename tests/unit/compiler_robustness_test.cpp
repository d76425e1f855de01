// Bad input never crashes the compiler: texts made of fragments of the language in
// random order (a fixed seed, so a failure repeats) compile to an end with the error
// limit high, and every body still has one entry per line it covers.
#include <gtest/gtest.h>

#include <string>

#include "engine/code_pool.h"
#include "engine/text_buffer.h"
#include "language/compiler.h"
#include "macros/keyword_families.h"

namespace {

class Quiet : public qv::CompileErrorSink {
public:
    void Deliver(int, const wchar_t *, const wchar_t *, std::wstring_view, int, int) override {
        ++count;
    }
    int count = 0;
};

// Pieces with a trailing blank can form proper phrases, such as "Sub " and "Main". Those without
// run into the next piece and make odd words, and the unclosed string, the lone line ends and
// character 26 break the text in other places.
const wchar_t *const kFragments[] = {
    L"Sub ", L"Main", L"End ", L"Sub", L"Function ", L"F", L"(", L")", L"As ", L"Integer",
    L"Dim ", L"x", L", ", L"Const ", L"c = ", L"1", L" To ", L"Type ", L"T", L"Type",
    L"DefInt ", L"A-Z", L"Option ", L"Explicit", L"Private ", L"Public ", L"Static ",
    L"String * ", L"500", L"' note", L"Rem r", L"L1:", L" : ", L" _", L"\r\n", L"\r",
    L"\n", L"\"text", L"#1/2/3#", L"&HFFFF", L"[odd name]", L"-", L"*", L"Property ",
    L"Get ", L"If", L"Else", L"Wend", L"123", L"\x1a", L"   ", L"\t", L"Any", L"UserDialog",
};

TEST(CompilerRobustness, RandomTextsCompileToAnEnd) {
    ASSERT_TRUE(qv::CreateKeywordRegistry());
    unsigned seed = 12345;
    // A linear congruential generator. The unsigned arithmetic wraps by definition, and bits 16 to
    // 30 are returned, a value from 0 to 32767, so the texts are the same on every run and with
    // every library.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const int fragmentCount = sizeof(kFragments) / sizeof(kFragments[0]);
    for (int round = 0; round < 2000; ++round) {
        std::wstring text;
        int pieces = 1 + static_cast<int>(next() % 120);
        for (int i = 0; i < pieces; ++i) text += kFragments[next() % fragmentCount];
        qv::CodePool pool(L"fuzz");
        qv::ActivePool active(&pool);
        qv::Compiler compiler;
        Quiet sink;
        compiler.SetErrorSink(&sink);
        compiler.SetErrorLimit(100);
        qv::ModuleCode code;
        // Even rounds compile for running and odd rounds do not, so both modes see about a
        // thousand texts.
        compiler.CompileModule(L"fuzz", text.c_str(), -1, round % 2 == 0, code);
        for (uint32_t i = 0; i < code.procedures.Count(); ++i) {
            qv::ProcedureSymbol *p = code.procedures.At(i);
            if (p->body && sink.count == 0)
                EXPECT_EQ(p->body->lines.Count(), static_cast<uint32_t>(p->lineCount + 2 +
                                                                         p->firstBodyLine - p->headerLine - 1))
                    << testing::PrintToString(text);
        }
        qv::TextBuffer out;
        // Listing and release run after failed compiles too, so they must cope with half-built
        // code.
        qv::ListModule(out, code);
        code.Release();
    }
}

}  // namespace
