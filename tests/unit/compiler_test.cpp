// The compiler on its own: compile errors with their numbers and positions, the error
// limit, line arrays with one entry per source line, labels, letter defaults, constants,
// user-defined type layouts and the listings of declarations.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "engine/code_pool.h"
#include "engine/text_buffer.h"
#include "language/compiler.h"
#include "macros/keyword_families.h"
#include "language/statements/declarations.h"

namespace {

using qv::Compiler;
using qv::ModuleCode;

struct Reported {
    int number;
    std::wstring extra;
    int line;
    int column;
    std::wstring lineText;
};

class RecordingSink : public qv::CompileErrorSink {
public:
    // The line text arrives as a view and is copied into a string, so the record does not depend
    // on the compiler's buffer after the call.
    void Deliver(int number, const wchar_t *extra, const wchar_t *, std::wstring_view lineText,
                 int line, int column) override {
        errors.push_back({number, extra ? extra : L"", line, column, std::wstring(lineText)});
    }
    std::vector<Reported> errors;
};

class CompilerTest : public ::testing::Test {
protected:
    // This runs before each test and TearDown does not destroy the registry, so it relies on
    // CreateKeywordRegistry also returning true when a registry exists.
    void SetUp() override {
        ASSERT_TRUE(qv::CreateKeywordRegistry());
        compiler.SetErrorSink(&sink);
    }
    // The code is released here, with its pool active, before the members are destroyed.
    void TearDown() override {
        {
            qv::ActivePool active(&pool);
            code.Release();
        }
    }

    // By default the compile stops at the first error and is not for running, so a text may leave
    // out Main. The result is the number of errors, 0 for success.
    int Compile(const std::wstring &text, bool forRun = false, int limit = 1) {
        compiler.SetErrorLimit(limit);
        qv::ActivePool active(&pool);
        return compiler.CompileModule(L"test", text.c_str(), -1, forRun, code);
    }

    std::wstring Listing() {
        qv::TextBuffer out;
        qv::ListModule(out, code);
        return out.Text();
    }

    // Joins all recorded errors in the order they came, as number@line:column, such as "10506@1:12
    // ".
    std::wstring FirstErrors() {
        std::wstring all;
        for (const Reported &e : sink.errors)
            all += std::to_wstring(e.number) + L"@" + std::to_wstring(e.line) + L":" +
                   std::to_wstring(e.column) + L" ";
        return all;
    }

    // Must stay the first member: members are destroyed in reverse order, and the code below holds
    // objects from this pool.
    qv::CodePool pool{L"test"};
    Compiler compiler;
    RecordingSink sink;
    ModuleCode code;
};

// One case per compile error: the text, the error, its line and column.
struct ErrorCase {
    // Lines count from 1 and columns from 0. In "DefInt AB" the letters start at column 7.
    const wchar_t *text;
    int number;
    int line;
    int column;
};

// Many rows sit just past a limit. The seventh bound of "Dim a(1,2,3,4,5,6,7)", at column 18, is
// refused, so six are allowed. An Integer array a(15999) has 16000 elements and takes 32000 bytes,
// which is accepted; the Long after it makes the type too large. A Type or Sub left open is
// reported at column 0 of the line after the text's last one.
const ErrorCase kErrorCases[] = {
    {L"x\r\n", 10576, 1, 0},
    {L"DefInt AB\r\n", 10501, 1, 7},
    {L"DefInt C-A\r\n", 10502, 1, 9},
    {L"DefInt A\r\nDefLng A\r\n", 10503, 2, 7},
    {L"DefInt 1\r\n", 10503, 1, 7},
    {L"Public Dim x\r\n", 10504, 1, 7},
    {L"Dim a(1,2,3,4,5,6,7)\r\n", 10505, 1, 18},
    {L"Dim a(5 To 1)\r\n", 10506, 1, 12},
    {L"Dim x\r\nDim x\r\n", 10567, 2, 4},
    {L"Const c = 1\r\nDim c\r\n", 10567, 2, 4},
    {L"Type T\r\n  123\r\nEnd Type\r\n", 10592, 2, 2},
    {L"Type T\r\n  a\r\nEnd Type\r\n", 10593, 2, 3},
    {L"Type T\r\n  a(32000) As Integer\r\nEnd Type\r\n", 10595, 2, 21},
    {L"Type 5\r\nEnd Type\r\n", 10596, 1, 5},
    {L"Type Integer\r\nEnd Type\r\n", 10597, 1, 5},
    {L"Type T\r\n a As Long\r\nEnd Type\r\nType T\r\nEnd Type\r\n", 10597, 4, 5},
    {L"Type T\r\n a(15999) As Integer\r\n b As Long\r\nEnd Type\r\n", 10598, 3, 10},
    {L"Dim s As String * 501\r\n", 10605, 1, 21},
    {L"Dim x As Foo\r\n", 10606, 1, 9},
    {L"Const 5 = 1\r\n", 10612, 1, 6},
    {L"Type T\r\n a As Long\r\nEnd Type\r\nConst c As T = 1\r\n", 10615, 4, 13},
    {L"Type T\r\n a As Long\r\nEnd Type\r\nDim x(3) As T\r\n", 10616, 4, 13},
    {L"Dim s(2) As String * 4\r\n", 10616, 1, 22},
    {L"Type T\r\n a As Long\r\n a As Long\r\nEnd Type\r\n", 10621, 3, 1},
    {L"Option Base\r\n", 10586, 1, 7},
    {L"Type T\r\n a As Long\r\n", 10530, 3, 0},
    {L"Sub Main\r\n", 10530, 2, 0},
    {L"Sub Foo\r\nEnd Sub\r\n", 10577, 3, 0},
    {L"Sub Main\r\nEnd If\r\nEnd Sub\r\n", 10588, 2, 4},
    {L"Sub Main\r\nSub B\r\nEnd Sub\r\n", 10587, 2, 0},
    {L"Sub Main\r\nL1:\r\nL1:\r\nEnd Sub\r\n", 10574, 3, 0},
    {L"Const e = x\r\n", 10614, 1, 10},
    {L"Sub Main\r\nDim a(n)\r\nEnd Sub\r\n", 10614, 2, 6},
    {L"Function Main\r\nEnd Function\r\n", 10601, 1, 13},
    {L"Sub Main\r\nEnd Sub\r\nSub Main\r\nEnd Sub\r\n", 10519, 3, 8},
    {L"Sub Main\r\nEnd Function\r\n", 10530, 3, 0},
    {L"Private Declare Property X Lib \"user32\" ()\r\n", 10517, 1, 16},
};

TEST_F(CompilerTest, EachCompileErrorHasItsNumberLineAndColumn) {
    for (const ErrorCase &c : kErrorCases) {
        sink.errors.clear();
        // The old module is released before it is overwritten, while its symbols can still be
        // reached through code.
        code.Release();
        code = ModuleCode();
        // A missing Main is an error just when compiling for a run. The mode stays off for the
        // other rows, many of which have no Main and would not be testing their own error alone.
        bool forRun = c.number == 10577;
        EXPECT_GE(Compile(c.text, forRun), 1) << "text: " << testing::PrintToString(std::wstring(c.text));
        ASSERT_FALSE(sink.errors.empty()) << testing::PrintToString(std::wstring(c.text));
        // The first error is the one that counts; the text may cause others after it.
        const Reported &e = sink.errors[0];
        EXPECT_EQ(e.number, c.number) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(e.line, c.line) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(e.column, c.column) << testing::PrintToString(std::wstring(c.text));
    }
}

// Explicit is the word that may follow Option, and the error carries it as its extra text. The
// line text is that of the second line, whole and without its line end.
TEST_F(CompilerTest, ErrorCarriesLineTextAndExpectedToken) {
    Compile(L"Dim a\r\nOption Base 1\r\n");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].number, 10586);
    EXPECT_EQ(sink.errors[0].extra, L"Explicit");
    EXPECT_EQ(sink.errors[0].lineText, L"Option Base 1");
}

TEST_F(CompilerTest, ErrorLimitBoundsTheReportsAndOneErrorPerLine) {
    const wchar_t *text = L"Dim a(5 To 1), b(5 To 1)\r\nDim x As Foo\r\nDefInt AB\r\n";
    EXPECT_EQ(Compile(text, false, 1), 1);
    EXPECT_EQ(FirstErrors(), L"10506@1:12 ");
    sink.errors.clear();
    code.Release();
    code = ModuleCode();
    EXPECT_EQ(Compile(text, false, 10), 3);
    EXPECT_EQ(FirstErrors(), L"10506@1:12 10606@2:9 10501@3:7 ");
}

TEST_F(CompilerTest, LineArrayHasOneEntryPerSourceLine) {
    const wchar_t *text =
        L"Sub Main\r\n"
        L"\r\n"
        L"    ' a comment\r\n"
        L"    Dim a As Integer, _\r\n"
        L"        b As Long\r\n"
        L"L1:\r\n"
        L"End Sub\r\n";
    ASSERT_EQ(Compile(text, true), 0) << FirstErrors();
    ASSERT_NE(code.main, nullptr);
    ASSERT_NE(code.main->body, nullptr);
    EXPECT_EQ(code.main->headerLine, 1);
    EXPECT_EQ(code.main->body->lines.Count(), 7u);
    EXPECT_EQ(Listing(),
              L"Sub Main()\r\n"
              L"\r\n"
              L"' a comment\r\n"
              L"Dim a As Integer, b As Long\r\n"
              L"\r\n"
              L"L1: \r\n"
              L"End Sub\r\n");
    qv::TextBuffer reference;
    // Takes an index from 0 and writes a line number from 1: index 3 becomes "#  4".
    qv::WriteLineReference(reference, L"test", *code.main, 3);
    EXPECT_STREQ(reference.Text(), L"[test|Main#  4] Dim a As Integer, b As Long");
}

TEST_F(CompilerTest, LabelsAreDefinedWithOrWithoutBlanksAndNeverForProcedures) {
    const wchar_t *text =
        L"Sub Main\r\n"
        L"L1:\r\n"
        L"L2 : Rem x\r\n"
        L"Foo: Rem y\r\n"
        L"End Sub\r\n"
        L"Sub Foo\r\n"
        L"End Sub\r\n";
    // Foo: with a Sub Foo is a call of Foo followed by a separator.
    Compile(text, true, 10);
    EXPECT_EQ(sink.errors.size(), 0u) << FirstErrors();
    qv::ProcedureBody *body = code.main->body;
    // L1 and L2 are labels with or without a blank before the colon. Foo is not one, although Sub
    // Foo comes later in the text, so the procedure names must be known before the body of Main is
    // compiled.
    ASSERT_EQ(body->labels.Count(), 2u);
    EXPECT_EQ(body->labels.At(0)->index, 1);
    EXPECT_EQ(body->labels.At(1)->index, 2);
}

TEST_F(CompilerTest, ProcedureHeadersKeepTheirParametersAsWritten) {
    const wchar_t *text =
        L"Sub Main()\r\n"
        L"End Sub\r\n"
        L"Private Function Add(a As Integer, _\r\n"
        L"        ByVal b As Integer) As Long ' sum\r\n"
        L"End Function\r\n";
    ASSERT_EQ(Compile(text, true), 0) << FirstErrors();
    ASSERT_NE(code.main, nullptr);
    // The procedure is declared as Add and found as add, so the lookup ignores case.
    qv::ProcedureSymbol *add = code.FindProcedure(L"add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->firstBodyLine, 5);
    EXPECT_EQ(add->resultType, qv::type_code::Long);
    EXPECT_EQ(code.privateProcedures.At(0), add);
    EXPECT_EQ(Listing(),
              L"Sub Main()\r\n"
              L"End Sub\r\n"
              L"Private Function Add(a As Integer, ByVal b As Integer) As Long ' sum\r\n"
              L"\r\n"
              L"End Function\r\n");
    // A Function has a variable of its own for the value it returns, next to the type kept in the
    // symbol.
    ASSERT_NE(add->body->result, nullptr);
    EXPECT_EQ(add->body->result->kind, qv::VariableKind::Result);
}

TEST_F(CompilerTest, TextIsCutAtCharacter26AndLinesMayEndWithBareCR) {
    std::wstring text = L"Sub Main\rDim a\rEnd Sub\r";
    // Without the cut, the words after character 26 would be compiled as one more line and
    // reported as an error.
    text += wchar_t(26);
    text += L"garbage that is never read";
    ASSERT_EQ(Compile(text, true), 0) << FirstErrors();
    EXPECT_EQ(Listing(), L"Sub Main()\r\nDim a As Variant\r\nEnd Sub\r\n");
}

TEST_F(CompilerTest, LetterDefaultsApplyToDeclarationsAfterThemAndToEveryBody) {
    const wchar_t *text =
        L"DefInt A-C\r\n"
        L"Dim b, d\r\n"
        L"Sub Main\r\n"
        L"Dim s\r\n"
        L"End Sub\r\n"
        L"DefStr S\r\n";
    ASSERT_EQ(Compile(text, true), 0) << FirstErrors();
    // At module level the order counts: DefInt A-C stands before the Dim, so b is Integer, while d
    // lies outside the range and stays Variant.
    EXPECT_EQ(code.variables.Find(L"b")->type, qv::type_code::Integer);
    EXPECT_EQ(code.variables.Find(L"d")->type, qv::type_code::Variant);
    // DefStr S stands after End Sub and still applies to s inside Main, so bodies are compiled
    // once the whole module level has been read.
    EXPECT_EQ(code.main->body->locals.Find(L"s")->type, qv::type_code::String);
}

TEST_F(CompilerTest, ConstantsTakeTheTypeOfTheirValueOrTheirDeclaredType) {
    const wchar_t *text =
        L"Const c = 5\r\n"
        L"Const l& = 5\r\n"
        L"Const s As String = 5\r\n"
        L"Const t = 2 + 3 * 4, n = -c\r\n"
        L"Private Const v As Variant = \"x\"\r\n";
    ASSERT_EQ(Compile(text), 0) << FirstErrors();
    struct {
        const wchar_t *name;
        VARTYPE vt;
    } expected[] = {{L"c", VT_I2}, {L"l", VT_I4}, {L"s", VT_BSTR}, {L"t", VT_I2}, {L"n", VT_I2},
                    {L"v", VT_BSTR}};
    for (auto &e : expected) {
        qv::ConstantSymbol *c = code.constants.Find(e.name);
        ASSERT_NE(c, nullptr) << testing::PrintToString(std::wstring(e.name));
        EXPECT_EQ(V_VT(&c->value), e.vt) << testing::PrintToString(std::wstring(e.name));
    }
    EXPECT_STREQ(V_BSTR(&code.constants.Find(L"s")->value), L"5");
    // Multiplication binds tighter, so t is 2 + 12 = 14, and n reads the constant c declared three
    // lines above it.
    EXPECT_EQ(V_I2(&code.constants.Find(L"t")->value), 14);
    EXPECT_EQ(V_I2(&code.constants.Find(L"n")->value), -5);
    EXPECT_EQ(code.constants.Find(L"v")->type, qv::type_code::Variant);
}

TEST_F(CompilerTest, ArrayBoundsAndFixedStrings) {
    const wchar_t *text =
        L"Dim a(10), b(1 To 3, 5), d() As Long\r\n"
        L"Dim s As String * 500, t As String * 512\r\n";
    ASSERT_EQ(Compile(text), 0) << FirstErrors();
    qv::VariableSymbol *a = code.variables.Find(L"a");
    EXPECT_EQ(a->bounds.dimensions, 1);
    // A single number is the upper bound and the lower is 0, so a(10) runs from 0 to 10.
    EXPECT_EQ(a->bounds.lower[0], 0);
    EXPECT_EQ(a->bounds.upper[0], 10);
    qv::VariableSymbol *b = code.variables.Find(L"b");
    EXPECT_EQ(qv::DimensionCount(b->type), 2);
    EXPECT_EQ(b->bounds.lower[0], 1);
    // Empty parentheses give a count of 7, one more than the six dimensions that can be written
    // out, so an array without bounds cannot be mistaken for one with them.
    EXPECT_EQ(qv::DimensionCount(code.variables.Find(L"d")->type), 7);
    EXPECT_EQ(qv::FixedStringLength(code.variables.Find(L"s")->type), 500);
    // The length 512 is accepted although 501 is refused with error 10605, so the allowed lengths
    // are not one unbroken range.
    EXPECT_EQ(qv::FixedStringLength(code.variables.Find(L"t")->type), 512);
    EXPECT_EQ(Listing(),
              L"Dim a(10) As Variant, b(1 To 3, 5) As Variant, d() As Long\r\n"
              L"Dim s As String * 500, t As String * 512\r\n");
}

// Offsets, sizes and alignment of user-defined types.
struct LayoutCase {
    const wchar_t *elements;
    std::vector<uint32_t> offsets;
    uint32_t size;
};

TEST_F(CompilerTest, UserTypeLayout) {
    // A Long after one Byte moves up to offset 4, and an Integer to 2. In the fourth row the three
    // bytes of b start at 4 and the Double at 8, for a size of 16. A fixed string takes two bytes
    // per character, so String * 3 fills 0 to 5, b follows at 6, and the total of 7 is rounded up
    // to 8.
    const LayoutCase cases[] = {
        {L" a As Byte\r\n b As Long\r\n", {0, 4}, 8},
        {L" a As Byte\r\n b As Integer\r\n", {0, 2}, 4},
        {L" a As Byte\r\n", {0}, 1},
        {L" a As Byte\r\n b(2) As Byte\r\n c As Double\r\n", {0, 4, 8}, 16},
        {L" s As String * 3\r\n b As Byte\r\n", {0, 6}, 8},
    };
    for (const LayoutCase &c : cases) {
        sink.errors.clear();
        code.Release();
        code = ModuleCode();
        std::wstring text = std::wstring(L"Type T\r\n") + c.elements + L"End Type\r\n";
        ASSERT_EQ(Compile(text), 0) << FirstErrors();
        qv::UserTypeDefinition *t = code.types.Find(L"T");
        ASSERT_NE(t, nullptr);
        // The count is asserted first because the loop below indexes the elements by the expected
        // offsets.
        ASSERT_EQ(t->layout.elementCount, static_cast<int>(c.offsets.size()));
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(t->layout.elements[i].offset, c.offsets[i]) << testing::PrintToString(text);
        EXPECT_EQ(t->layout.size, c.size) << testing::PrintToString(text);
    }
}

TEST_F(CompilerTest, NestedTypesUseTheInnerTypesAlignment) {
    const wchar_t *text =
        L"Type Inner ' the inner one\r\n"
        L" a As Byte\r\n"
        L" ' between\r\n"
        L" b As Integer ' second\r\n"
        L"End Type\r\n"
        L"Public Type Outer\r\n"
        L" c As Byte\r\n"
        L" i(1 To 2) As Inner\r\n"
        L"End Type ' done\r\n"
        L"Dim o As Outer\r\n";
    ASSERT_EQ(Compile(text), 0) << FirstErrors();
    qv::UserTypeDefinition *outer = code.types.Find(L"Outer");
    // Inner is 4 bytes long and needs an alignment of 2, because its largest element is an
    // Integer. The array therefore starts at 2 after the Byte, and two elements of 4 bytes end at
    // 10, which needs no padding.
    EXPECT_EQ(outer->layout.elements[1].offset, 2u);
    EXPECT_EQ(outer->layout.size, 10u);
    // The variable points to the type's own layout and has no copy, so it is usable only as long
    // as the type is.
    EXPECT_EQ(code.variables.Find(L"o")->layout, &outer->layout);
    EXPECT_EQ(Listing(),
              L"Type Inner ' the inner one\r\n"
              L"    a As Byte\r\n"
              L"' between\r\n"
              L"    b As Integer ' second\r\n"
              L"End Type\r\n"
              L"Public Type Outer\r\n"
              L"    c As Byte\r\n"
              L"    i(1 To 2) As Inner\r\n"
              L"End Type ' done\r\n"
              L"Dim o As Outer\r\n");
}

// Every declaration written loosely lists in its canonical form.
TEST_F(CompilerTest, DeclarationListings) {
    const wchar_t *text =
        L"' header comment\r\n"
        L"\r\n"
        L"rem  another\r\n"
        L"option   explicit\r\n"
        L"defint   a-c, x ' ints\r\n"
        L"public  p  as  string\r\n"
        L"private q%, r&\r\n"
        L"dim   z(  1 to 3 )  as  integer\r\n"
        L"public const  k  =  \"a\"\r\n"
        L"const m as long = 2\r\n"
        L"sub main ' entry\r\n"
        L"  static  w  as  double\r\n"
        L"  const  j = 1 ' after\r\n"
        L"end   sub   ' bye\r\n";
    ASSERT_EQ(Compile(text, true), 0) << FirstErrors();
    // Keywords take their standard case and spacing, while names and letter ranges stay as typed,
    // such as main and a-c. The type characters in q% and r& are written out as As clauses. The
    // empty line at module level lists as a single blank, not as an empty line.
    EXPECT_EQ(Listing(),
              L"' header comment\r\n"
              L" \r\n"
              L"Rem another\r\n"
              L"Option Explicit\r\n"
              L"DefInt a-c, x ' ints\r\n"
              L"Public p As String\r\n"
              L"Private q As Integer, r As Long\r\n"
              L"Dim z(1 To 3) As Integer\r\n"
              L"Public Const k = \"a\"\r\n"
              L"Const m As Long = 2\r\n"
              L"Sub main() ' entry\r\n"
              L"Static w As Double\r\n"
              L"Const j = 1 ' after\r\n"
              L"End Sub ' bye\r\n");
    EXPECT_TRUE(code.optionExplicit);
}

TEST_F(CompilerTest, TypeNumbersRunOutAfter1024Types) {
    std::wstring text;
    for (int i = 0; i < 1025; ++i)
        text += L"Type T" + std::to_wstring(i) + L"\r\n a As Byte\r\nEnd Type\r\n";
    EXPECT_EQ(Compile(text), 1);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].number, 10001);
    // Every type takes three lines, so 1025 * 3 is the End Type of the last one: the number is
    // claimed when the type is complete. The 1024 types before it remain in the module.
    EXPECT_EQ(sink.errors[0].line, 1025 * 3);
    EXPECT_EQ(code.types.Count(), 1024u);
    // Released with their module, the numbers serve the next compile.
    code.Release();
    code = ModuleCode();
    sink.errors.clear();
    EXPECT_EQ(Compile(L"Type T\r\n a As Byte\r\nEnd Type\r\n"), 0);
    // The new type gets number 0 again, which shows that the release returned the numbers and that
    // they do not just count up.
    EXPECT_EQ(code.types.At(0)->layout.code, qv::UserTypeCode(0));
}

TEST_F(CompilerTest, BlockedKeywordsReport10540) {
    compiler.Blocked().Put(L"Dim Rem");
    Compile(L"Sub Main\r\nDim x\r\nEnd Sub\r\n", true);
    compiler.Blocked().Clear();
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].number, 10540);
    EXPECT_EQ(sink.errors[0].line, 2);
}

TEST_F(CompilerTest, KeywordRegistryTablesAreSizedForQuarterLoad) {
    const qv::KeywordRegistry *registry = qv::Registry();
    ASSERT_NE(registry, nullptr);
    // The size is a power of two at least four times the number of entries: 3 and 4 entries fit in
    // 16, and 5 need 20 and so get 32. The 21 binary operators below need 84 and get 128.
    EXPECT_EQ(qv::TokenTableSize(3), 16);
    EXPECT_EQ(qv::TokenTableSize(4), 16);
    EXPECT_EQ(qv::TokenTableSize(5), 32);
    const auto &binary = registry->BinaryTable();
    EXPECT_EQ(binary.Entries(), 21);
    EXPECT_EQ(binary.Size(), 128);
    EXPECT_NE(registry->BinaryOperator(static_cast<int>(qv::Token::Mod)), nullptr);
    EXPECT_EQ(registry->UnaryTable().Entries(), 3);
    EXPECT_NE(registry->LineStatement(static_cast<int>(qv::Token::Dim)), nullptr);
    // A keyword without a handler of this kind gives null, so callers can use the lookup as a
    // test.
    EXPECT_EQ(registry->LineStatement(static_cast<int>(qv::Token::GoTo)), nullptr);
    // Module-level handlers in rank order: procedures first, comment lines last.
    const qv::KeywordHandler *const *items = registry->ModuleItems();
    EXPECT_EQ(items[0]->Keyword(), static_cast<int>(qv::Token::Sub));
    // The list has no count and ends with a null pointer. It is known not to be empty, since its
    // first item was read above, so n - 1 is a valid index.
    int n = 0;
    while (items[n]) ++n;
    EXPECT_EQ(items[n - 1]->Keyword(), static_cast<int>(qv::Token::Apostrophe));
}

}  // namespace

