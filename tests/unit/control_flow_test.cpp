// Compiled control-flow statements: the chain indexes their members record, the hidden
// locals of loops, and the compile errors of every statement with their lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/code_pool.h"
#include "language/compiler.h"
#include "macros/keyword_families.h"
#include "engine/line_array.h"

namespace {

// Small modules are compiled from source lines and checked from two sides: the chain indexes and
// hidden locals left in the procedure body, and the errors, gathered as one string. Compiled does
// the work in its constructor, so a test builds one and then just reads from it. Its Sink member
// receives the errors during that compile and keeps them for Errors. The fixture creates the
// keyword registry before the suite's first test, ahead of these compiles.
class Sink : public qv::CompileErrorSink {
public:
    // The message texts and the last number are ignored; an error becomes number@line plus a
    // blank, so two errors read "10588@3 10587@4 ". The trailing blank is part of the expected
    // strings.
    void Deliver(int number, const wchar_t *, const wchar_t *, std::wstring_view, int line,
                 int) override {
        errors += std::to_wstring(number) + L"@" + std::to_wstring(line) + L" ";
    }
    std::wstring errors;
};

// Compiles a module whose lines are given without line ends.
class Compiled {
public:
    // pool is declared before active because active is built from its address. The sink and the
    // error limit are set before CompileModule, so errors reported during the compile already
    // reach the sink.
    explicit Compiled(const std::vector<std::wstring> &lines) : pool(L"control flow"), active(&pool) {
        std::wstring text;
        for (const std::wstring &line : lines) text += line + L"\r\n";
        compiler.SetErrorSink(&sink);
        compiler.SetErrorLimit(10);
        compiler.CompileModule(L"flow", text.c_str(), -1, false, code);
    }
    // The code is released in the destructor body, while pool and active still exist; members are
    // destroyed after it.
    ~Compiled() { code.Release(); }

    const std::wstring &Errors() const { return sink.errors; }
    qv::ProcedureBody *Body(uint32_t procedure = 0) const {
        return code.procedures.At(procedure)->body;
    }
    // The index the block at a line array index records (-1 for a line without block).
    int Continuation(int index) const {
        // A block whose own index is -1 gives the same result as a line without a block, so a row
        // expecting -1 does not tell the two apart.
        qv::Statement *line = Body()->lines.At(static_cast<uint32_t>(index));
        qv::BlockStatement *block = line ? line->BlockOf(false) : nullptr;
        return block ? block->ContinuationIndex() : -1;
    }

private:
    qv::CodePool pool;
    qv::ActivePool active;
    qv::Compiler compiler;
    Sink sink;
    qv::ModuleCode code;
};

class ControlFlowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(qv::CreateKeywordRegistry()); }
};

// Entry 0 is the header, so a line's index is its position after "Sub Main".
TEST_F(ControlFlowTest, ChainMembersRecordTheNextMember) {
    Compiled c({
        L"Sub Main",                        // 0
        L"  If x Then",                     // 1
        L"  ElseIf y Then ' a comment",     // 2
        L"  Else",                          // 3
        L"  End If",                        // 4
        L"  Select Case x",                 // 5
        L"  ' before the first case",       // 6
        L"  Case 1",                        // 7
        L"  Case Is > 2, 3 To 4",           // 8
        L"  Case Else",                     // 9
        L"  End Select",                    // 10
        L"  Do While x",                    // 11
        L"    For i = 1 To 2",              // 12
        L"    Next i",                      // 13
        L"  Loop",                          // 14
        L"  While x",                       // 15
        L"  Wend",                          // 16
        L"  With o",                        // 17
        L"  End With",                      // 18
        L"End Sub",
    });
    // A fatal check: the indexes below are read from the compiled body, so the rows mean nothing
    // after a compile error.
    ASSERT_EQ(c.Errors(), L"");
    struct Row {
        int line;
        int next;
    };
    // Select Case on 5 leads to 7 because the comment on 6 is no member of the chain. Do on 11
    // leads to its Loop on 14, past the nested For, whose own chain is 12 to 13. The closing End
    // If and Loop record no next member.
    const Row rows[] = {{1, 2}, {2, 3}, {3, 4}, {5, 7}, {7, 8}, {8, 9}, {9, 10},
                        {11, 14}, {12, 13}, {15, 16}, {17, 18}, {4, -1}, {14, -1}};
    for (const Row &row : rows) EXPECT_EQ(c.Continuation(row.line), row.next) << "line " << row.line;
}

TEST_F(ControlFlowTest, EveryForKeepsItsOwnHiddenLocals) {
    Compiled c({
        L"Sub Main",
        L"  Dim i As Integer, v",
        L"  For i = 1 To 2 Step 1",
        L"    For Each v In a",
        L"    Next",
        L"  Next",
        L"  For i = 1 To 2",
        L"  Next",
        L"End Sub",
    });
    ASSERT_EQ(c.Errors(), L"");
    int hidden = 0;
    const qv::PoolList<qv::VariableSymbol> &locals = c.Body()->locals;
    for (uint32_t i = 0; i < locals.Count(); ++i) {
        const qv::VariableSymbol *symbol = locals.At(i);
        // Hidden locals are told from the declared i and v by the leading '#' in their names.
        if (symbol->name[0] != L'#') continue;
        ++hidden;
        // The end and step values take the Integer type of the loop variable i, a Position is
        // Long, and what remains is Variant.
        bool ofFor = wcsstr(symbol->name, L"End") || wcsstr(symbol->name, L"Step");
        EXPECT_EQ(symbol->type, ofFor ? qv::type_code::Integer
                                      : wcsstr(symbol->name, L"Position") ? qv::type_code::Long
                                                                         : qv::type_code::Variant)
            << testing::PrintToString(std::wstring(symbol->name));
    }
    // Both For loops count with the same i, so sharing one set of hidden locals between them would
    // bring the total below six.
    EXPECT_EQ(hidden, 6);
}

// Each case: a procedure body and the errors it reports, as number@line (the body
// starts on line 2).
TEST_F(ControlFlowTest, CompileErrorsAndTheirLines) {
    struct Case {
        std::vector<std::wstring> body;
        const wchar_t *errors;
    };
    const Case cases[] = {
        {{L"Select Case x", L"x = 1", L"Case 1", L"End Select"}, L"10589@3 "},
        {{L"Select Case x", L"End Select"}, L"10588@3 10587@4 "},
        {{L"Select Case x", L"Case Is Like 1", L"End Select"}, L"10508@3 "},
        {{L"Select x"}, L"10586@2 "},
        {{L"If x Then", L"x = 1"}, L"10587@4 "},
        {{L"End If"}, L"10588@2 "},
        {{L"Dim s As String", L"For s = 1 To 2"}, L"10590@3 "},
        {{L"For i = 1 To 2", L"Next j"}, L"10591@3 "},
        {{L"For i = 1 To 2", L"Next i, j"}, L"10576@3 "},
        {{L"Dim a(2)", L"For Each a In b"}, L"10556@3 "},
        {{L"For i = 1 To 2", L"Do", L"Exit For", L"Loop", L"Next"}, L"10586@4 "},
        {{L"Exit Function"}, L"10586@2 "},
        {{L"Exit Do"}, L"10586@2 "},
        {{L"GoTo nowhere"}, L"10560@3 "},
        {{L"GoTo 10"}, L"10575@2 "},
        {{L"On Error GoTo nowhere"}, L"10560@3 "},
        {{L"On Resume Next"}, L"10586@2 "},
        {{L"On Error Resume"}, L"10586@2 "},
        {{L"Resume"}, L"10575@2 "},
        {{L"Resume 5"}, L"10575@2 "},
        {{L"Err 5"}, L"10586@2 "},
        {{L"Dim n As Integer", L"With n", L"End With"}, L"10566@3 10588@4 "},
        {{L"Do", L"Loop Until"}, L"10539@3 "},
        {{L"While x", L"Wend x"}, L"10576@3 "},
    };
    for (const Case &test : cases) {
        std::vector<std::wstring> lines{L"Sub Main"};
        for (const std::wstring &line : test.body) lines.push_back(line);
        lines.push_back(L"End Sub");
        Compiled c(lines);
        // The whole string is compared, so an additional error, a missing one or a different order
        // fails the case.
        EXPECT_EQ(c.Errors(), test.errors) << testing::PrintToString(test.body);
    }
}

}  // namespace
