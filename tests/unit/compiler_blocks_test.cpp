// The compiler's block matching, statement lists and labels, driven by a small family
// of stand-in statements: While ... Wend, If ... Else ... End If and Stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code_pool.h"
#include "engine/text_buffer.h"
#include "language/compiler.h"
#include "macros/keyword_families.h"

namespace {

using qv::Token;

// A statement that opens no block. It keeps just the pointer to its listing text, so the text must
// outlive the statement; the callers here pass string literals, which do.
class Fixed : public qv::Statement {
public:
    explicit Fixed(const wchar_t *text) : text(text) {}
    bool Step(qv::Progress &) override { return true; }
    void List(qv::TextBuffer &out) const override { out.Append(text); }
    const wchar_t *text;
};

class Block : public qv::BlockStatement {
public:
    Block(const wchar_t *text, Token keyword) : text(text), keyword(keyword) {}
    bool Step(qv::Progress &) override { return true; }
    void List(qv::TextBuffer &out) const override { out.Append(text); }
    int Keyword() const override { return static_cast<int>(keyword); }
    const wchar_t *text;
    Token keyword;
};

// While ... Wend
class WhileBlock : public Block {
public:
    WhileBlock() : Block(L"While", Token::While) {}
    // The argument tells whether End has already been read. Wend stands alone, so End While gets
    // null here and ends up as error 10588 in BlockErrors, while a plain Wend yields the statement
    // that closes the block.
    qv::Statement *Continue(bool endSeen) override {
        qv::Lexer &lexer = qv::CurrentCompiler().Lex();
        if (endSeen || !lexer.Accept(Token::Wend)) return nullptr;
        return new Fixed(L"Wend");
    }
};

// Else: only End If closes it.
class ElseBlock : public Block {
public:
    ElseBlock() : Block(L"Else", Token::Else) {}
    // Without End before it nothing is accepted, so a second Else or a Wend inside the Else part
    // does not match this block.
    qv::Statement *Continue(bool endSeen) override {
        if (!endSeen || !qv::CurrentCompiler().Lex().Accept(Token::If)) return nullptr;
        return new Fixed(L"End If");
    }
};

// If: Else or End If.
class IfBlock : public Block {
public:
    IfBlock() : Block(L"If", Token::If) {}
    // There are two ways on. After End, an If gives a plain closing statement. Without End, an
    // Else gives a new block, and from then on it is that ElseBlock that waits for End If. This is
    // why the If records the Else line as its continuation and not the End If line.
    qv::Statement *Continue(bool endSeen) override {
        qv::Lexer &lexer = qv::CurrentCompiler().Lex();
        if (endSeen) return lexer.Accept(Token::If) ? new Fixed(L"End If") : nullptr;
        return lexer.Accept(Token::Else) ? new ElseBlock() : nullptr;
    }
};

// The handler is a shared constant without state of its own, so each parsed line gets a fresh T to
// hold that line's data.
template <typename T>
class LineHandler final : public qv::KeywordHandler {
public:
    explicit constexpr LineHandler(Token token) : token(token) {}
    int Keyword() const override { return static_cast<int>(token); }
    qv::Statement *ParseLine() const override { return new T(); }
    Token token;
};

// Overrides ParseStatement, not ParseLine, and is therefore registered in kStatements. That lets
// Stop stand several times on one line between colons and after a label.
class StopHandler final : public qv::KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Stop); }
    qv::Statement *ParseStatement() const override { return new Fixed(L"Stop"); }
};

// Creates no statement; it just tells the statement list to stop at Else. The statement for an
// Else line comes from IfBlock::Continue, and an Else with no open If is reported as 10576.
class ElseStatementHandler final : public qv::KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Else); }
    bool EndsStatementList() const override { return true; }
};

// Let name[type character] [(]: applies the rule for an undeclared name, as the
// expression parser does when it meets one.
class UseHandler final : public qv::KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Let); }
    qv::Statement *ParseLine() const override {
        qv::Compiler &compiler = qv::CurrentCompiler();
        qv::Lexer &lexer = compiler.Lex();
        // The name is copied before Advance moves the lexer to the next token, because it is
        // needed again for the lookup below.
        std::wstring name = lexer.Text();
        lexer.Advance();
        VARTYPE typed = lexer.TakeTypeCharacter();
        bool parenthesis = lexer.Accept(Token::LeftParen);
        // The rest is skipped so that the subscript in "Let a(1)" causes no error of its own and
        // the single report is the one for the undeclared array.
        if (parenthesis) lexer.SkipRestOfLine();
        // A name that is found skips the rule. The second "Let count" finds the local made by the
        // first, so the name is entered once.
        if (!compiler.FindVariable(name.c_str()))
            compiler.UndeclaredVariable(name.c_str(), typed, parenthesis);
        return new Fixed(L"Let");
    }
};

// The tables below hold the addresses of these handlers, so they are namespace constants that last
// as long as the program.
const UseHandler kUse;
const LineHandler<WhileBlock> kWhile(Token::While);
const LineHandler<IfBlock> kIf(Token::If);
const StopHandler kStop;
const ElseStatementHandler kElse;
const qv::KeywordHandler *const kLines[] = {&kWhile, &kIf, &kUse, nullptr};
const qv::KeywordHandler *const kStatements[] = {&kStop, &kElse, nullptr};
const qv::HandlerFamily kTestFamily = {nullptr, kLines, kStatements};
// Like the two handler lists in kTestFamily, this list ends with a null pointer in place of a
// count.
const qv::HandlerFamily *const kFamilies[] = {&qv::kFrameworkFamily, &qv::kProcedureFamily,
                                              &qv::kDeclarationFamily, &kTestFamily, nullptr};

struct Reported {
    int number;
    std::wstring extra;
    int line;
};

class Sink : public qv::CompileErrorSink {
public:
    void Deliver(int number, const wchar_t *extra, const wchar_t *, std::wstring_view, int line,
                 int) override {
        // A null extra is stored as empty text, since a std::wstring cannot be built from a null
        // pointer. The cases can then expect L"" whenever there is nothing extra.
        errors.push_back({number, extra ? extra : L"", line});
    }
    std::vector<Reported> errors;
};

class CompilerBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::RebuildKeywordRegistry(kFamilies));
        compiler.SetErrorSink(&sink);
        compiler.SetErrorLimit(10);
    }
    // The order matters. The code is released while its pool is active, and the inner scope then
    // ends, so that nothing allocated for the new registry comes from a pool that dies with the
    // fixture. Last, the usual registry is put back for tests in the same program that expect it.
    void TearDown() override {
        {
            qv::ActivePool active(&pool);
            code.Release();
        }
        qv::DestroyKeywordRegistry();
        qv::CreateKeywordRegistry();
    }
    int Compile(const wchar_t *text) {
        qv::ActivePool active(&pool);
        return compiler.CompileModule(L"blocks", text, -1, true, code);
    }
    qv::Statement *Line(int index) { return code.main->body->lines.At(index); }
    std::wstring Listing() {
        qv::TextBuffer out;
        qv::ListModule(out, code);
        return out.Text();
    }

    // Declared first and so destroyed last, after the code whose objects were allocated from it.
    qv::CodePool pool{L"blocks"};
    qv::Compiler compiler;
    Sink sink;
    qv::ModuleCode code;
};

TEST_F(CompilerBlocksTest, BlocksRecordTheLinesThatContinueAndCloseThem) {
    const wchar_t *text =
        L"Sub Main\r\n"
        L"While\r\n"
        L"  If ' test\r\n"
        L"    Stop : Stop : : Stop\r\n"
        L"  Else\r\n"
        L"    L1: Stop\r\n"
        L"  End If\r\n"
        L"Wend\r\n"
        L"End Sub\r\n";
    ASSERT_EQ(Compile(text), 0) << sink.errors.size();
    ASSERT_EQ(code.main->body->lines.Count(), 9u);
    // The listing drops the indentation and the empty statement between the two colons, but keeps
    // the comment after If.
    EXPECT_EQ(Listing(),
              L"Sub Main()\r\nWhile\r\nIf ' test\r\nStop : Stop : Stop\r\nElse\r\nL1: Stop\r\n"
              L"End If\r\nWend\r\nEnd Sub\r\n");
    qv::BlockStatement *whileBlock = Line(1)->BlockOf(false);
    qv::BlockStatement *ifBlock = Line(2)->BlockOf(false);
    qv::BlockStatement *elseBlock = Line(4)->BlockOf(false);
    ASSERT_TRUE(whileBlock && ifBlock && elseBlock);
    EXPECT_EQ(whileBlock->LineIndex(), 1);
    EXPECT_EQ(whileBlock->ContinuationIndex(), 7);
    EXPECT_EQ(ifBlock->ContinuationIndex(), 4);
    EXPECT_EQ(elseBlock->ContinuationIndex(), 6);
    EXPECT_EQ(Line(1)->BlockOf(true), nullptr);
    EXPECT_EQ(code.main->body->labels.Find(L"L1")->index, 5);
}

struct BlockErrorCase {
    const wchar_t *text;
    int number;
    const wchar_t *extra;
    int line;
};

TEST_F(CompilerBlocksTest, BlockErrors) {
    // Each row gives the first error. In the first row two blocks are open at End Sub, and the
    // report names the inner one, If, at the line of End Sub. In the second row Wend meets an open
    // If and not a While, so it is refused although it is a known keyword.
    const BlockErrorCase cases[] = {
        {L"Sub Main\r\nWhile\r\nIf\r\nEnd Sub\r\n", 10587, L"If", 4},
        {L"Sub Main\r\nIf\r\nWend\r\nEnd If\r\nEnd Sub\r\n", 10564, L"", 3},
        {L"Sub Main\r\nEnd If\r\nEnd Sub\r\n", 10588, L"", 2},
        {L"Sub Main\r\nElse\r\nEnd Sub\r\n", 10576, L"", 2},
        {L"Sub Main\r\nStop Stop\r\nEnd Sub\r\n", 10576, L"", 2},
        {L"Sub Main\r\nWhile\r\nEnd While\r\nWend\r\nEnd Sub\r\n", 10588, L"", 3},
    };
    for (const BlockErrorCase &c : cases) {
        sink.errors.clear();
        {
            qv::ActivePool active(&pool);
            code.Release();
        }
        // Starting from a new ModuleCode keeps the symbols of the previous row, such as its Main,
        // out of this compile.
        code = qv::ModuleCode();
        EXPECT_GE(Compile(c.text), 1);
        ASSERT_FALSE(sink.errors.empty()) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(sink.errors[0].number, c.number) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(sink.errors[0].extra, c.extra) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(sink.errors[0].line, c.line) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST_F(CompilerBlocksTest, ContinuedLinesKeepTheirEntries) {
    const wchar_t *text =
        L"Sub Main\r\n"
        L"Stop : _\r\n"
        L"  Stop\r\n"
        L"Stop\r\n"
        L"End Sub\r\n";
    ASSERT_EQ(Compile(text), 0);
    ASSERT_EQ(code.main->body->lines.Count(), 5u);
    EXPECT_TRUE(Line(2)->IsInert());
    qv::TextBuffer reference;
    qv::WriteLineReference(reference, L"blocks", *code.main, 3);
    EXPECT_STREQ(reference.Text(), L"[blocks|Main#  4] Stop");
}

TEST_F(CompilerBlocksTest, UndeclaredNamesAreImplicitLocalsUnlessExplicitOrArrays) {
    const wchar_t *text =
        L"DefLng L\r\n"
        L"Sub Main\r\n"
        L"Let count\r\n"
        L"Let label\r\n"
        L"Let text$\r\n"
        L"Let count\r\n"
        L"Let a(1)\r\n"
        L"End Sub\r\n";
    EXPECT_EQ(Compile(text), 1);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].number, 10607);
    EXPECT_EQ(sink.errors[0].line, 7);
    qv::ProcedureBody *body = code.main->body;
    ASSERT_EQ(body->locals.Count(), 3u);
    EXPECT_EQ(body->locals.Find(L"count")->type, qv::type_code::Variant);
    EXPECT_TRUE(body->locals.Find(L"count")->implicit);
    EXPECT_EQ(body->locals.Find(L"label")->type, qv::type_code::Long);
    EXPECT_EQ(body->locals.Find(L"text")->type, qv::type_code::String);
}

TEST_F(CompilerBlocksTest, OptionExplicitRefusesUndeclaredNames) {
    EXPECT_EQ(Compile(L"Option Explicit\r\nDim known\r\nSub Main\r\nLet known\r\nLet x\r\nEnd Sub\r\n"), 1);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].number, 10608);
    EXPECT_EQ(sink.errors[0].line, 5);
    EXPECT_EQ(code.main->body->locals.Count(), 0u);
}

}  // namespace
