// Evaluate, Evaluate put and EvaluateObject in the scope of a frame of a macro paused
// with Step: each call depth sees its own activation of a recursive procedure, module
// names, builtins, user Functions, the frame's With object and the host's extensions.
// Errors go to the error record only: no notification, no change of state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tally_object.h"

namespace {

constexpr short kInnermostLine = 13;   // reached first by the deepest Down
// Both activations of Down have returned here, x is 7 and s is "abc". The With block is open, but
// .Add x has not run.
constexpr short kWithLine = 20;

// The trailing numbers are the line numbers the tests step to or expect in an error reference, so
// a line inserted among the numbered ones shifts kInnermostLine, kWithLine, the 4 in
// InsideAFunction and the 7 reported for Broken. Main calls none of the procedures below Main;
// they run only when an evaluation calls them.
constexpr wchar_t kMacro[] =
    L"Dim counter As Integer\r\n"                   // 1
    L"Const Limit = 3\r\n"                          // 2
    L"Function Twice(n)\r\n"                        // 3
    L"    Twice = n * 2\r\n"                        // 4
    L"End Function\r\n"                             // 5
    L"Function Broken(n)\r\n"                       // 6
    L"    Broken = n / 0\r\n"                       // 7
    L"End Function\r\n"                             // 8
    L"Sub Down(level As Integer)\r\n"               // 9
    L"    Dim tag As String\r\n"                    // 10
    L"    tag = \"L\" & level\r\n"                  // 11
    L"    If level < 2 Then Down level + 1\r\n"     // 12
    L"    counter = counter + level\r\n"            // 13
    L"End Sub\r\n"                                  // 14
    L"Sub Main\r\n"                                 // 15
    L"    Dim x As Integer, s As String, o\r\n"     // 16
    L"    x = Twice(3.5): s = \"abc\"\r\n"          // 17
    L"    Down 1\r\n"                               // 18
    L"    With App\r\n"                             // 19
    L"        .Add x\r\n"                           // 20
    L"    End With\r\n"                             // 21
    L"End Sub\r\n"                                  // 22
    L"Function Quit()\r\n"                          // 23
    L"    End\r\n"                                  // 24
    L"End Function\r\n"                             // 25
    L"Function Sum(ParamArray v())\r\n"
    L"    Dim i, total\r\n"
    L"    For i = 0 To UBound(v)\r\n"
    L"        total = total + v(i)\r\n"
    L"    Next\r\n"
    L"    Sum = total\r\n"
    L"End Function\r\n"
    L"Function Opt(a, Optional b)\r\n"
    L"    Opt = a - 10 * IsMissing(b)\r\n"
    L"End Function\r\n"
    L"Function Bump(k As Integer)\r\n"
    L"    k = k + 1\r\n"
    L"    Bump = k\r\n"
    L"End Function\r\n"
    L"Type Pt\r\n"
    L"    X As Integer\r\n"
    L"    Y As Long\r\n"
    L"End Type\r\n"
    L"Dim p As Pt, arr(2) As Long\r\n";

// Each test parks the macro on a chosen line with StartAndStepTo, then reads and writes its frames
// through Evaluate, Put and Check. State carries over between the calls of one test, so the order
// of the cases can matter.
class EvaluateTest : public TallyTest {
protected:
    // The key in callback.macros must equal the name that StartAndStepTo passes to Start.
    void SetUp() override {
        TallyTest::SetUp();
        AddExtension(L"App.", object);
        callback.macros[L"eval.qvb"] = kMacro;
    }
    // Most tests leave the macro paused in the middle of a procedure, so the run is halted before
    // the base fixture cleans up.
    void TearDown() override {
        VARIANT_BOOL ok;
        unit->HaltAll(&ok);
        TallyTest::TearDown();
    }

    // Stops with the given line current but not yet executed. A failed ASSERT leaves only this
    // helper, not the test that called it, so the first message is the one to read when a test
    // reports several failures.
    void StartAndStepTo(short line) {
        BSTR name = SysAllocString(L"eval.qvb");
        VARIANT_BOOL ok = 0;
        ASSERT_EQ(unit->Start(name, &ok), S_OK);
        SysFreeString(name);
        ASSERT_EQ(ok, VARIANT_TRUE);
        // The bound turns a line that is never reached into a failure instead of an endless loop.
        for (int i = 0; i < 100; ++i) {
            VARIANT_BOOL active = 0;
            ASSERT_EQ(unit->Step(&active), S_OK);
            ASSERT_EQ(active, VARIANT_TRUE) << "the macro ended before line " << line;
            short at = 0;
            unit->get_LineNum(&at);
            if (at == line) return;
        }
        FAIL() << "line " << line << " not reached";
    }

    // The text of the expression's value; number receives the error record's number.
    std::wstring Evaluate(const wchar_t *expression, short depth, long *number = nullptr) {
        // get_Evaluate answers S_OK even when the expression fails, so failure shows only as an
        // empty result and a nonzero number in the error record. A value comes back as source
        // text: strings in quotes, and numbers with a type suffix, such as 2% for an Integer, 3&
        // for a Long and 3.5# for a Double.
        BSTR text = SysAllocString(expression);
        BSTR result = nullptr;
        EXPECT_EQ(unit->get_Evaluate(text, depth, &result), S_OK);
        SysFreeString(text);
        if (number) *number = QV_ErrorNumber(unit);
        return Take(result);
    }
    // The value is itself an expression, evaluated in the frame at the same depth: "level * 3" at
    // depth 0 stores 6 when level is 2. It may start with Let or Set. Returns the number in the
    // error record, 0 on success.
    long Put(const wchar_t *target, short depth, const wchar_t *value) {
        BSTR t = SysAllocString(target), v = SysAllocString(value);
        EXPECT_EQ(unit->put_Evaluate(t, depth, v), S_OK);
        SysFreeString(t);
        SysFreeString(v);
        return QV_ErrorNumber(unit);
    }
    std::wstring ErrorDesc() {
        BSTR text = nullptr;
        EXPECT_EQ(unit->get_ErrorDesc(&text), S_OK);
        return Take(text);
    }

    // A number of 0 expects success; the failing cases pair an empty text with the error expected
    // in the record.
    struct Case {
        const wchar_t *expression;
        short depth;
        const wchar_t *text;
        long number;
    };
    // Runs the cases in order against the same paused macro, so a case sees what earlier ones
    // changed. The description is read right after its evaluation, because the next one replaces
    // the record.
    void Check(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            long number = -1;
            std::wstring text = Evaluate(c.expression, c.depth, &number);
            std::string label = testing::PrintToString(std::wstring(c.expression)) + " at " +
                                std::to_string(c.depth) + ": " + testing::PrintToString(ErrorDesc());
            EXPECT_EQ(text, c.text) << label;
            EXPECT_EQ(number, c.number) << label;
        }
    }

};

// At depth 2, x is 7 and s has 3 characters, so x * 10 + Len(s) is 73, a Long because Len gives
// one. counter + Limit is 0 + 3. At depth 0, x is unknown, since it is local to Main and a frame
// does not see its caller's locals.
TEST_F(EvaluateTest, EachDepthSeesItsOwnActivation) {
    StartAndStepTo(kInnermostLine);
    Check({
        {L"level", 0, L"2%", 0},
        {L"level", 1, L"1%", 0},
        {L"tag & \"/\" & level", 0, L"\"L2/2\"", 0},
        {L"tag & \"/\" & level", 1, L"\"L1/1\"", 0},
        {L"x * 10 + Len(s)", 2, L"73&", 0},
        {L"counter + Limit", 0, L"3%", 0},
        {L"level%", 0, L"2%", 0},
        {L"x", 0, L"", 10551},
        {L"level&", 0, L"", 10543},
        {L"level (", 0, L"", 10542},
        {L"level level", 0, L"", 10576},
    });
}

// The cases depend on their order: Call Down(2) really runs the Sub and adds 2 to counter, which
// the next case reads as 2%. Down(2) without Call fails because a Sub has no value, and it leaves
// counter alone. InStr starts at position 3, so it skips the match at 2 and finds the one at 4.
TEST_F(EvaluateTest, BuiltinsAndUserFunctions) {
    StartAndStepTo(kInnermostLine);
    Check({
        {L"Len(tag)", 0, L"2&", 0},
        {L"UCase$(s) & Mid(s, 2)", 2, L"\"ABCbc\"", 0},
        {L"InStr(3, \"abcbc\", \"bc\")", 0, L"4&", 0},
        {L"Twice(level) + Twice(Twice(1))", 0, L"8%", 0},
        {L"Twice(n := level)", 1, L"2%", 0},
        {L"Twice", 0, L"", 10627},
        {L"Twice(1, 2)", 0, L"", 10019},
        {L"Mid(s, 0)", 2, L"", 10619},
        {L"Left(s)", 2, L"", 10500},
        {L"Left$(s, 2) & Left(s, , 1)", 2, L"", 10500},
        {L"Left$(s, 2)", 2, L"\"ab\"", 0},
        {L"Len%(s)", 2, L"", 10523},
        {L"Randomize", 2, L"", 10581},
        {L"Len(s", 2, L"", 10586},
        {L"Call Down", 0, L"", 10627},
        {L"Down(2)", 0, L"", 10581},
        {L"Call Down(2)", 0, L"", 0},
        {L"counter", 0, L"2%", 0},
        {L"Call Twice(3) ' a comment", 0, L"", 0},
        {L"Call Twice(3) 4", 0, L"", 10576},
    });
    // A Function that fails reports its own error with the line it failed on.
    EXPECT_EQ(Evaluate(L"Broken(1)", 0), L"");
    EXPECT_EQ(ErrorDesc(), L"Divide by zero.");
    BSTR line = nullptr;
    ASSERT_EQ(unit->ErrorLine(&line), S_OK);
    std::wstring reference = Take(line);
    // rfind with position 0 tests for a prefix, so whatever follows the statement text is not
    // compared.
    EXPECT_EQ(reference.rfind(L"[eval.qvb|Broken#  7] Broken = n / 0", 0), 0u) << testing::PrintToString(reference);
    // The calls ran to their end: the paused macro goes on where it was.
    short depth = 0, at = 0;
    // The three frames are Main and the two activations of Down; a frame left behind by Broken or
    // Twice would make this 4 or more.
    unit->get_StackDepth(&depth);
    unit->get_LineNum(&at);
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(at, kInnermostLine);
}

// Inside a Function its name is its result variable, unless arguments follow.
TEST_F(EvaluateTest, InsideAFunction) {
    StartAndStepTo(4);
    Check({
        {L"n", 0, L"3.5#", 0},
        {L"Twice", 0, L"Empty", 0},
        {L"Twice(n) + Twice(1)", 0, L"9#", 0},
        {L"s", 1, L"\"\"", 0},
    });
    EXPECT_EQ(Put(L"Twice", 0, L"n"), 0);
    EXPECT_EQ(Evaluate(L"Twice", 0), L"3.5#");
}

// IsMissing gives True as -1, so Opt(1) is 1 + 10 = 11, while Opt(1, 2) is 1. Bump(x) raises
// Main's x from 7 to 8 before the right operand is read, so the sum is 80 + 8 = 88. Bump(x + 1)
// gets a temporary holding 9 and returns 10, and x stays 8.
TEST_F(EvaluateTest, ArgumentsOfUserFunctions) {
    StartAndStepTo(kInnermostLine);
    Check({
        {L"Sum(1, 2, level)", 0, L"5%", 0},
        {L"Sum()", 0, L"Empty", 0},
        {L"Opt(1)", 0, L"11%", 0},
        {L"Opt(1, 2)", 0, L"1%", 0},
        {L"Opt(b := 1, a := 2)", 0, L"2%", 0},
        {L"Opt(, 2)", 0, L"", 10539},
        {L"Opt(a := 1, 2)", 0, L"", 10512},
        {L"Opt(c := 1)", 0, L"", 10628},
        {L"Opt(1, a := 2)", 0, L"", 10629},
        {L"Bump(\"x\")", 2, L"", 10080},
    });
    // A variable of the parameter's type passes by reference.
    Check({
        {L"Bump(x) * 10 + x", 2, L"88%", 0},
        {L"x", 2, L"8%", 0},
        {L"Bump(x + 1)", 2, L"10%", 0},
        {L"x", 2, L"8%", 0},
    });
}

TEST_F(EvaluateTest, ElementsOfArraysAndUserTypes) {
    StartAndStepTo(kInnermostLine);
    EXPECT_EQ(Put(L"arr(1)", 0, L"level * 3"), 0);
    EXPECT_EQ(Put(L"p.Y", 0, L"40"), 0);
    Check({
        {L"arr(1) + arr(0)", 0, L"6&", 0},
        {L"UBound(arr)", 0, L"2&", 0},
        {L"p.Y + p.X", 0, L"40&", 0},
        {L"arr(3)", 0, L"", 10023},
        {L"p.Z", 0, L"", 10554},
        {L"level(1)", 0, L"", 10542},
    });
}

// Writing tag and level at depth 1 must leave the variables of the same names at depth 0 alone.
// The value is computed in the target's frame, so tag becomes "z1", from the level of 1 there,
// before level itself is set to 1 + 4 = 5.
TEST_F(EvaluateTest, PutAssignsToVariables) {
    StartAndStepTo(kInnermostLine);
    EXPECT_EQ(Put(L"tag", 1, L"\"z\" & level"), 0);
    EXPECT_EQ(Put(L"x", 2, L"5"), 0);
    EXPECT_EQ(Put(L"counter", 0, L"Let 40"), 0);
    EXPECT_EQ(Put(L"level", 1, L"level + 4"), 0);
    Check({
        {L"tag", 1, L"\"z1\"", 0},
        {L"tag", 0, L"\"L2\"", 0},
        {L"x", 2, L"5%", 0},
        {L"counter", 0, L"40%", 0},
        {L"level", 1, L"5%", 0},
        {L"level", 0, L"2%", 0},
    });
    // Only something assignable is accepted as a target, which rules out an expression and a
    // constant. When the value fails, as 1/0 does, the target keeps its old content.
    EXPECT_EQ(Put(L"x + 1", 2, L"5"), 10549);
    EXPECT_EQ(Put(L"Limit", 0, L"5"), 10549);
    EXPECT_EQ(Put(L"level", 0, L"1/0"), 10061);
    EXPECT_EQ(Evaluate(L"level", 0), L"2%");
}

TEST_F(EvaluateTest, ErrorsGoToTheRecordOnly) {
    StartAndStepTo(kInnermostLine);
    std::vector<int> before = callback.notifications;
    // Both flags start nonzero, so a call that failed to write its answer would not pass as 0.
    VARIANT_BOOL stopped = 1, evaluating = 1;
    EXPECT_EQ(Evaluate(L"1/0", 0), L"");
    EXPECT_EQ(ErrorDesc(), L"Divide by zero.");
    EXPECT_EQ(callback.notifications, before);
    unit->IsStopped(&stopped);
    unit->Evaluating(&evaluating);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(evaluating, 0);
    // The next evaluation starts with a clear record.
    long number = -1;
    EXPECT_EQ(Evaluate(L"1 + 1", 0, &number), L"2%");
    EXPECT_EQ(number, 0);
    EXPECT_EQ(Evaluate(L".Total", 0, &number), L"");
    EXPECT_EQ(number, 10552);
    // The exported form answers the same.
    BSTRA text = CU_Evaluate(unit, "Left(tag, 1)", 1);
    ASSERT_NE(text, nullptr);
    // The narrow string is a BSTR holding one-byte characters, so its length is taken in bytes;
    // SysStringLen would count two bytes per character. The expected text is three bytes long,
    // quotes included.
    EXPECT_EQ(std::string(text, SysStringByteLen(reinterpret_cast<BSTR>(text))), "\"L\"");
    OA_SysFreeStringA(text);
    CU_EvaluatePut(unit, "tag", 1, "\"q\"");
    EXPECT_EQ(Evaluate(L"tag", 1), L"\"q\"");
}

// With total at 4, App.Add(x) adds 7 and returns 11, and .Total then reads the updated 11, giving
// 22. The later App.Add(1) therefore gives 12.
TEST_F(EvaluateTest, WithObjectAndExtensions) {
    StartAndStepTo(kWithLine);
    tally.total = 4;
    Check({
        {L".Total", 0, L"4&", 0},
        {L"App.Add(x) + .Total", 0, L"22&", 0},
        {L".Missing", 0, L"", 10091},
    });
    EXPECT_EQ(Put(L".Label", 0, L"s & \"!\""), 0);
    EXPECT_EQ(tally.label, L"abc!");
    // The host's code called from an evaluation sees it in progress.
    VARIANT_BOOL evaluating = 0;
    tally.onAdd = [&] { unit->Evaluating(&evaluating); };
    EXPECT_EQ(Evaluate(L"App.Add(1)", 0), L"12&");
    // The callback captures a local by reference, so it is removed before that local goes away.
    tally.onAdd = nullptr;
    EXPECT_EQ(evaluating, VARIANT_TRUE);
    // Set is needed to store the object itself; o is declared without a type, so it can hold one.
    // The lookups below must return the very same pointer, and each returned pointer carries a
    // reference that the caller releases.
    EXPECT_EQ(Put(L"o", 0, L"Set App"), 0);
    IDispatch *found = nullptr;
    BSTR app = SysAllocString(L"App");
    ASSERT_EQ(unit->EvaluateObject(app, 0, &found), S_OK);
    SysFreeString(app);
    EXPECT_EQ(found, object);
    if (found) found->Release();
    found = CU_EvaluateObject(unit, "o", 0);
    EXPECT_EQ(found, object);
    if (found) found->Release();
    // x holds an Integer, not an object, so the answer is null and the reason is in the error
    // record.
    found = CU_EvaluateObject(unit, "x", 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(QV_ErrorNumber(unit), 10080);
}

// Inside a statement (the host called from the macro) names and builtins are read, but
// no procedure can run.
TEST_F(EvaluateTest, InsideAStatementNoCallRuns) {
    StartAndStepTo(kWithLine);
    std::vector<std::pair<std::wstring, long>> seen;
    tally.onAdd = [&] {
        VARIANT_BOOL paused = 0;
        unit->IsPaused(&paused);
        EXPECT_EQ(paused, VARIANT_TRUE);
        for (const wchar_t *expression : {L"x & s", L"Twice(1)"}) {
            long number = -1;
            std::wstring text = Evaluate(expression, 0, &number);
            seen.emplace_back(text, number);
        }
    };
    VARIANT_BOOL active = 0;
    ASSERT_EQ(unit->Step(&active), S_OK);
    tally.onAdd = nullptr;
    EXPECT_EQ(seen, (std::vector<std::pair<std::wstring, long>>{{L"\"7abc\"", 0}, {L"", 10201}}));
    // The refused call did not disturb the statement: .Add x completed once and added 7 to a total
    // of 0.
    EXPECT_EQ(tally.total, 7);
}

// End in a called Function ends the run; the evaluation fails without touching what
// the run left behind.
TEST_F(EvaluateTest, EndInACalledFunction) {
    // Quit executes End in the middle of the expression, so the addition never gets its second
    // operand and the whole run becomes idle. Builtins can still be evaluated afterwards, without
    // any frame.
    StartAndStepTo(kInnermostLine);
    long number = -1;
    EXPECT_EQ(Evaluate(L"1 + Quit()", 0, &number), L"");
    EXPECT_EQ(number, 10525);
    VARIANT_BOOL idle = 0;
    unit->IsIdle(&idle);
    EXPECT_EQ(idle, VARIANT_TRUE);
    EXPECT_EQ(Evaluate(L"Len(\"ab\")", 0, &number), L"2&");
}

// Whatever the evaluations did, the paused macro's stacks are as they were: it runs on
// to its end with the values they assigned.
TEST_F(EvaluateTest, TheMacroGoesOnAfterEvaluations) {
    // The texts mix valid calls, runtime errors and broken syntax. Depth 3 lies beyond the three
    // frames of the paused macro, so evaluations without a matching frame are covered too.
    // Repeating everything 50 times lets even a small imbalance left on the stacks add up before
    // the macro continues.
    StartAndStepTo(kInnermostLine);
    const wchar_t *const texts[] = {L"Twice(level) & tag", L"1/0", L"Sum(1, tag, 3)", L"Opt(1, 2",
                                    L"Broken(2)", L"Bump(x)", L"p.Z", L"Len(s) + Mid(s, 0)", L".X",
                                    // Text that is no expression at all.
                                    L"(((", L")", L"Twice(", L".", L"!", L"App.", L"App!", L"arr(",
                                    L"p.", L"Call", L"Call Call", L"\"open", L"#1/2", L"&H", L"1 +",
                                    L"Not", L"-", L"", L" ", L"' only a comment", L"Sum(,", L"Opt(a:=",
                                    L"Len(", L"Left(s,", L"x =", L"Down 1"};
    for (int round = 0; round < 50; ++round)
        for (short depth = 0; depth < 4; ++depth)
            for (const wchar_t *text : texts) Evaluate(text, depth);
    EXPECT_EQ(Put(L"x", 2, L"x + 1"), 0);
    VARIANT_BOOL active = -1;
    ASSERT_EQ(unit->Run(0, &active), S_OK);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(QV_ErrorNumber(unit), 0) << testing::PrintToString(ErrorDesc());
    // Bump ran 50 times at depth 2, and x + 1 once.
    EXPECT_EQ(tally.total, 58);
}

// A builtin the host disabled is refused by evaluations, constants and compiled code.
TEST_F(EvaluateTest, BlockedBuiltins) {
    // No macro is started here, so the first cases are evaluated without a frame. UCase$ shows
    // that only the listed name is blocked.
    BSTR blocked = SysAllocString(L"Len");
    ASSERT_EQ(unit->put_BlockedKeywords(blocked), S_OK);
    SysFreeString(blocked);
    Check({
        {L"Len(\"abc\")", 0, L"", 10540},
        {L"UCase$(\"a\")", 0, L"\"A\"", 0},
    });
    // The first text needs Len for the value of a constant, the second inside a statement. Start
    // already refuses both, so Main never runs.
    const wchar_t *const macros[] = {
        L"Const d = Len(\"abc\")\r\nSub Main\r\nEnd Sub\r\n",
        L"Sub Main\r\n    Debug.Print Len(\"abc\")\r\nEnd Sub\r\n",
    };
    for (const wchar_t *text : macros) {
        callback.macros[L"blocked.qvb"] = text;
        BSTR name = SysAllocString(L"blocked.qvb");
        // Starts as true, so Start has to write the 0 that is expected.
        VARIANT_BOOL ok = -1;
        EXPECT_EQ(unit->Start(name, &ok), S_OK);
        SysFreeString(name);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(QV_ErrorNumber(unit), 10540) << testing::PrintToString(std::wstring(text));
    }
}

// The same object is registered twice: "App." makes App the object, while "Tly" without a dot is a
// prefix to its member names. TlyAdd(1) raises the total from 9 to 10 and TlyTotal reads 10,
// giving 20. An unknown name such as x is an error here, not a new implicit variable.
TEST_F(EvaluateTest, WithoutAFrameOnlyBuiltinsAndExtensions) {
    tally.total = 9;
    // An unqualified extension: its name followed by a member names the member.
    BSTR prefix = SysAllocString(L"Tly");
    ASSERT_EQ(unit->AddExtension(prefix, object), S_OK);
    SysFreeString(prefix);
    Check({
        {L"Len(\"abc\") * 2", 0, L"6&", 0},
        {L"App.Total", 0, L"9&", 0},
        {L"TlyAdd(1) + TlyTotal", 0, L"20&", 0},
        {L"TlyOther", 0, L"", 10551},
        {L"x", 0, L"", 10551},
        {L".Total", 0, L"", 10552},
    });
}

}  // namespace
