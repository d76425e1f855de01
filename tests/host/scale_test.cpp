// Macros of pathological size or depth run to their end without exhausting the machine
// stack: the source is generated here, so each case states its scale plainly.
#include <string>

#include "gui_support.h"
#include "host_unit_fixture.h"

namespace {

class ScaleTest : public HostUnitTest {};

// The matching arm is the last of 100,000: every failing arm hands over to the next.
TEST_F(ScaleTest, SelectCaseMatchingItsLastArm) {
    const int arms = 100000;
    std::wstring body = L"x = " + std::to_wstring(arms - 1) + L"\r\nSelect Case x\r\n";
    for (int i = 0; i < arms; ++i)
        body += L"Case " + std::to_wstring(i) + L"\r\nDebug.Print \"arm " + std::to_wstring(i) + L"\"\r\n";
    body += L"End Select\r\n";
    EXPECT_EQ(RunMain(body), 0);
    ASSERT_EQ(callback.printed.size(), 1u);
    EXPECT_EQ(callback.printed[0], L"arm 99999\r\n");
}

TEST_F(ScaleTest, ElseIfChainMatchingItsLastArm) {
    const int arms = 100000;
    std::wstring body = L"x = " + std::to_wstring(arms - 1) + L"\r\nIf x = -1 Then\r\n";
    for (int i = 0; i < arms; ++i)
        body += L"ElseIf x = " + std::to_wstring(i) + L" Then\r\nDebug.Print \"arm " + std::to_wstring(i) + L"\"\r\n";
    body += L"End If\r\n";
    EXPECT_EQ(RunMain(body), 0);
    ASSERT_EQ(callback.printed.size(), 1u);
    EXPECT_EQ(callback.printed[0], L"arm 99999\r\n");
}

}  // namespace

namespace {

// A watchdog on another thread halts a macro that loops for ever: the run thread gives
// the engine lock up at each yield and must let a waiting thread have it.
TEST_F(ScaleTest, WatchdogThreadHaltsAnEndlessLoop) {
    callback.macros[L"loop.qvb"] = L"Sub Main\r\n    Do\r\n        n = n + 1\r\n    Loop\r\nEnd Sub\r\n";
    ASSERT_TRUE(Start(L"loop.qvb"));
    ICodeUnit *looping = unit;
    VARIANT_BOOL active = 7;
    gui::Worker runner([&] { looping->Run(0, &active); });
    Sleep(200);
    VARIANT_BOOL halted = 7;
    gui::Worker watchdog([&] {
        QV_Yield();
        looping->HaltAll(&halted);
    });
    bool watchdogDone = watchdog.Join(10000);
    bool runnerDone = runner.Join(10000);
    if (!watchdogDone || !runnerDone) {
        ADD_FAILURE() << "the halt never got the engine lock";
        ExitProcess(3);   // the threads still hold the unit: end here rather than hang
    }
    // The halt is carried out by the run it interrupts, which then ends.
    EXPECT_EQ(active, VARIANT_FALSE);
    VARIANT_BOOL idle = 7;
    EXPECT_EQ(unit->IsIdle(&idle), S_OK);
    EXPECT_EQ(idle, VARIANT_TRUE);
}

}  // namespace
