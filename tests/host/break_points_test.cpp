// Break points stop a running macro before their line, vanish without a trace when
// toggled off, never stop a host call, and combine with Step, Run to a depth and
// LineNum put the way a debugger uses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_unit_fixture.h"

namespace {

constexpr wchar_t kName[] = L"debug.qvb";
constexpr wchar_t kMacro[] =
    L"Function Fact(n As Integer) As Long\r\n"    // 1
    L"    If n <= 1 Then\r\n"                      // 2
    L"        Fact = 1\r\n"                        // 3
    L"    Else\r\n"                                // 4
    L"        Fact = n * Fact(n - 1)\r\n"          // 5
    L"    End If\r\n"                              // 6
    L"End Function\r\n"                            // 7
    L"Sub Inner\r\n"                               // 8
    L"    Debug.Print \"inner\"\r\n"               // 9
    L"    Debug.Print \"inner done\"\r\n"          // 10
    L"End Sub\r\n"                                 // 11
    L"Sub Main\r\n"                                // 12
    L"    Dim i As Integer\r\n"                    // 13
    L"    ' a comment\r\n"                         // 14
    L"    Debug.Print \"start\"\r\n"               // 15
    L"    For i = 1 To 3\r\n"                      // 16
    L"        Debug.Print i\r\n"                   // 17
    L"    Next i\r\n"                              // 18
    L"    Debug.Print Fact(4)\r\n"                 // 19
    L"    Inner\r\n"                               // 20
    L"    Select Case i\r\n"                       // 21
    L"    Case 1\r\n"                              // 22
    L"        Debug.Print \"case one\"\r\n"        // 23
    L"    Case 4\r\n"                              // 24
    L"        Debug.Print \"case four\"\r\n"       // 25
    L"    End Select\r\n"                          // 26
    L"    Debug.Print \"end\"\r\n"                 // 27
    L"End Sub\r\n";                                // 28

// Debug.Print shows a number with its type character.
constexpr wchar_t kAllOutput[] =
    L"start\r\n1%\r\n2%\r\n3%\r\n24&\r\ninner\r\ninner done\r\ncase four\r\nend\r\n";

// Public: the callback hooks reach the test through its user pointer.
class BreakPointTest : public HostUnitTest {
public:
    void SetUp() override {
        HostUnitTest::SetUp();
        callback.macros[kName] = kMacro;
    }
    void TearDown() override {
        VARIANT_BOOL ok;
        unit->HaltAll(&ok);
        HostUnitTest::TearDown();
    }

    bool Toggle(short line, const wchar_t *name = kName) {
        BSTR text = SysAllocString(name);
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->ToggleBreak(text, line, &ok), S_OK);
        SysFreeString(text);
        return ok == VARIANT_TRUE;
    }
    short Line() {
        short line = -1;
        EXPECT_EQ(unit->get_LineNum(&line), S_OK);
        return line;
    }
    short Depth() {
        short depth = -1;
        EXPECT_EQ(unit->get_StackDepth(&depth), S_OK);
        return depth;
    }
    bool Stopped() {
        VARIANT_BOOL flag = 0;
        EXPECT_EQ(unit->IsStopped(&flag), S_OK);
        return flag == VARIANT_TRUE;
    }
    bool Run(short depth = 0) {
        VARIANT_BOOL active = 0;
        EXPECT_EQ(unit->Run(depth, &active), S_OK);
        return active == VARIANT_TRUE;
    }
    bool Step() {
        VARIANT_BOOL active = 0;
        EXPECT_EQ(unit->Step(&active), S_OK);
        return active == VARIANT_TRUE;
    }
    // Steps from the start (Main's header first) to the line.
    void StepTo(short line) {
        for (int guard = 0; guard < 10 && Line() != line; ++guard) ASSERT_TRUE(Step());
        ASSERT_EQ(Line(), line);
    }
    void Continue() {
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->Continue(&ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
    }
    // Continue, then run on until the next stop (or the end): the line stopped at.
    short ContinueToStop() {
        Continue();
        Run();
        return Stopped() ? Line() : 0;
    }
    // Runs, and goes on from every stop until the end: the lines it stopped at.
    std::vector<short> RunThroughStops() {
        std::vector<short> stops;
        Run();
        for (int guard = 0; guard < 10 && Stopped(); ++guard) {
            stops.push_back(Line());
            ContinueToStop();
        }
        return stops;
    }
    std::wstring Printed() {
        std::wstring all;
        for (const std::wstring &piece : callback.printed) all += piece;
        return all;
    }
};

TEST_F(BreakPointTest, FirstStatementOfMainStopsBeforeItRunsThenRunsOn) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(15));
    callback.notifications.clear();
    EXPECT_FALSE(Run());
    EXPECT_EQ(callback.notifications, (std::vector<int>{8, 3}));
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(Line(), 15);
    EXPECT_TRUE(callback.printed.empty());
    BSTR line = nullptr;
    ASSERT_EQ(unit->CurrentLine(&line), S_OK);
    EXPECT_EQ(Take(line), L"[debug.qvb|Main# 15] Debug.Print \"start\"");
    EXPECT_EQ(ContinueToStop(), 0);
    EXPECT_EQ(Printed().substr(0, 7), L"start\r\n");
}

TEST_F(BreakPointTest, StartNotifiesActiveBeforeTheBreakStops) {
    callback.notifications.clear();
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(15));
    Run();
    std::vector<int> run;
    for (int code : callback.notifications)
        if (code != 9) run.push_back(code);
    EXPECT_EQ(run, (std::vector<int>{1, 8, 3}));
}

TEST_F(BreakPointTest, RefusalsAnswerFalseAndChangeNothing) {
    EXPECT_FALSE(Toggle(15));   // not loaded
    ASSERT_TRUE(Start(kName));
    const struct {
        short line;
        const wchar_t *name;
    } refused[] = {
        {14, kName},          // a comment line
        {13, kName},          // Dim: a declaration the run loop passes
        {0, kName},           // before every procedure
        {29, kName},          // after the last End Sub
        {15, L"other.qvb"},   // a macro that is not loaded
    };
    for (const auto &r : refused) EXPECT_FALSE(Toggle(r.line, r.name)) << r.line;
    EXPECT_FALSE(Run());
    EXPECT_FALSE(Stopped());
}

TEST_F(BreakPointTest, TogglingTwiceLeavesNoBreakPointAndTheSameListing) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(17));
    ASSERT_TRUE(Toggle(17));
    EXPECT_FALSE(Run());
    EXPECT_FALSE(Stopped());
    EXPECT_EQ(Printed(), kAllOutput);
}

TEST_F(BreakPointTest, ALoopBodyStopsAtEveryIteration) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(17));
    std::vector<std::wstring> seen;
    Run();
    for (int guard = 0; guard < 10 && Stopped(); ++guard) {
        BSTR value = nullptr;
        BSTR name = SysAllocString(L"i");
        ASSERT_EQ(unit->get_Evaluate(name, 0, &value), S_OK);
        SysFreeString(name);
        seen.push_back(std::to_wstring(Line()) + L":" + Take(value));
        ContinueToStop();
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"17:1%", L"17:2%", L"17:3%"}));
}

TEST_F(BreakPointTest, ALoopHeadStopsWhenNextReturnsToIt) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(16));
    std::vector<short> stops = RunThroughStops();
    // Entered once from above and three times from Next (the last ends the loop).
    EXPECT_EQ(stops, (std::vector<short>{16, 16, 16, 16}));
    EXPECT_EQ(Printed().substr(0, 19), L"start\r\n1%\r\n2%\r\n3%\r\n");
}

TEST_F(BreakPointTest, ACaseLineStopsBeforeItsTestWhenSelectHandsOver) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(22));
    ASSERT_TRUE(Toggle(24));
    std::vector<short> stops = RunThroughStops();
    EXPECT_EQ(stops, (std::vector<short>{22, 24}));
    EXPECT_NE(Printed().find(L"case four\r\nend\r\n"), std::wstring::npos) << Printed();
    EXPECT_EQ(Printed().find(L"case one"), std::wstring::npos);
}

TEST_F(BreakPointTest, AnElseLineStopsWhenTheChainJumpsToIt) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(4));
    std::vector<short> stops = RunThroughStops();
    // Fact(4), Fact(3) and Fact(2) jump to the Else branch; in Fact(1) the Then part
    // runs into the Else line, which then passes to End If.
    EXPECT_EQ(stops, (std::vector<short>{4, 4, 4, 4}));
    EXPECT_NE(Printed().find(L"24&\r\n"), std::wstring::npos) << Printed();
}

TEST_F(BreakPointTest, TogglingOffWhileStoppedThereStillRunsTheLine) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(17));
    Run();
    ASSERT_TRUE(Stopped());
    ASSERT_TRUE(Toggle(17));
    EXPECT_EQ(ContinueToStop(), 0);
    EXPECT_EQ(Printed().substr(0, 19), L"start\r\n1%\r\n2%\r\n3%\r\n");
}

TEST_F(BreakPointTest, SettingOneWhileStoppedIsSeenByTheNextLine) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(15));
    Run();
    ASSERT_TRUE(Stopped());
    ASSERT_TRUE(Toggle(9));
    EXPECT_EQ(ContinueToStop(), 9);
    EXPECT_EQ(Depth(), 2);
}

// Toggled from inside a statement (its Debug.Print calls the host), the break point is
// seen by the next line that runs.
TEST_F(BreakPointTest, TogglingWhileRunningIsSeenByTheNextLine) {
    ASSERT_TRUE(Start(kName));
    callback.user = this;
    callback.onPrint = [](FakeCallBack &self) {
        auto &test = *static_cast<BreakPointTest *>(self.user);
        if (self.printed.size() == 1) EXPECT_TRUE(test.Toggle(17));
    };
    EXPECT_FALSE(Run());
    callback.onPrint = nullptr;
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(Line(), 17);
    EXPECT_EQ(Printed(), L"start\r\n");
}

// StackDepth put unwinds to the depth: the caller's call line is then the current one.
TEST_F(BreakPointTest, StackDepthPutUnwindsToTheCaller) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(9));
    Run();
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(unit->put_StackDepth(1), S_OK);
    EXPECT_EQ(Depth(), 1);
    EXPECT_EQ(Line(), 20);
    EXPECT_EQ(ContinueToStop(), 0);
    std::wstring out = Printed();
    EXPECT_EQ(out.find(L"inner"), std::wstring::npos) << out;
    EXPECT_NE(out.find(L"case four\r\nend\r\n"), std::wstring::npos) << out;
}

TEST_F(BreakPointTest, AHostCallRunsThroughABreakPointWithoutStopping) {
    callback.macros[L"lib.qvb"] = L"Sub Inner\r\n"
                                  L"    Debug.Print \"inner\"\r\n"
                                  L"    Debug.Print \"inner done\"\r\n"
                                  L"End Sub\r\n";
    ASSERT_TRUE(Load(L"lib.qvb"));
    ASSERT_TRUE(Toggle(2, L"lib.qvb"));
    BSTR name = SysAllocString(L"Inner");
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(unit->Call0(name, &ok), S_OK);
    SysFreeString(name);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_FALSE(Stopped());
    EXPECT_EQ(Printed(), L"inner\r\ninner done\r\n");
}

TEST_F(BreakPointTest, BreakPointsGoWithTheirModule) {
    ASSERT_TRUE(Load(kName));
    ASSERT_TRUE(Toggle(9));
    ASSERT_TRUE(Unload(kName));
    ASSERT_TRUE(Start(kName));
    EXPECT_FALSE(Run());
    EXPECT_FALSE(Stopped());
}

TEST_F(BreakPointTest, StepOnABreakPointLineRunsItOnce) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(15));
    StepTo(15);
    EXPECT_FALSE(Stopped());
    ASSERT_TRUE(Step());   // runs line 15 without a second stop there
    EXPECT_FALSE(Stopped());
    EXPECT_EQ(Line(), 16);
    EXPECT_EQ(Printed(), L"start\r\n");
}

// Step over: Step into the call, then Run to the called depth, which ends when the call
// returns, then Step to the caller's next line.
TEST_F(BreakPointTest, StepOverARecursiveCallStopsAtTheCallersNextLine) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(19));
    Run();
    ASSERT_EQ(Line(), 19);
    Continue();
    short start = Depth();
    ASSERT_TRUE(Step());   // runs to the first line of Fact
    ASSERT_EQ(Depth(), start + 1);
    EXPECT_TRUE(Run(static_cast<short>(start + 1)));
    EXPECT_EQ(Depth(), start);
    ASSERT_TRUE(Step());
    EXPECT_EQ(Depth(), start);
    EXPECT_EQ(Line(), 20);
    EXPECT_NE(Printed().find(L"24&\r\n"), std::wstring::npos) << Printed();
}

// Step out: Run to the current depth ends when the frame returns; Step then stops at
// the caller's next line.
TEST_F(BreakPointTest, StepOutOfANestedCallStopsAtTheCallersNextLine) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(9));
    Run();
    ASSERT_EQ(Line(), 9);
    Continue();
    short start = Depth();
    ASSERT_EQ(start, 2);
    EXPECT_TRUE(Run(start));
    EXPECT_EQ(Depth(), 1);
    EXPECT_NE(Printed().find(L"inner done"), std::wstring::npos);
    ASSERT_TRUE(Step());
    EXPECT_EQ(Line(), 21);
}

TEST_F(BreakPointTest, LineNumPutMovesTheNextStatement) {
    ASSERT_TRUE(Start(kName));
    ASSERT_TRUE(Toggle(15));
    Run();
    ASSERT_TRUE(Stopped());
    EXPECT_EQ(unit->put_LineNum(27), S_OK);
    EXPECT_EQ(Line(), 27);
    EXPECT_EQ(unit->put_LineNum(3), S_OK);   // outside Main: nothing changes
    EXPECT_EQ(Line(), 27);
    EXPECT_EQ(ContinueToStop(), 0);
    EXPECT_EQ(Printed(), L"end\r\n");   // the stopped line 15 did not run
}

TEST_F(BreakPointTest, LineNumPutThenStepRunsThatLine) {
    ASSERT_TRUE(Start(kName));
    StepTo(15);
    EXPECT_EQ(unit->put_LineNum(23), S_OK);
    EXPECT_EQ(Line(), 23);
    ASSERT_TRUE(Step());
    EXPECT_EQ(Printed(), L"case one\r\n");
}

}  // namespace
