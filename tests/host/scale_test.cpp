// Macros of pathological size or depth run to their end without exhausting the machine
// stack: the source is generated here, so each case states its scale plainly.
#include <string>
#include <vector>

#include "gui_support.h"
#include "host_unit_fixture.h"

namespace {

class ScaleTest : public HostUnitTest {};

// The matching arm is the last of 100,000: every failing arm hands over to the next.
struct Chain {
    const char *name;
    const wchar_t *head, *arm, *afterNumber, *tail;
};
const Chain kChains[] = {
    {"Select Case", L"Select Case x\r\n", L"Case ", L"", L"End Select\r\n"},
    {"ElseIf", L"If x = -1 Then\r\n", L"ElseIf x = ", L" Then", L"End If\r\n"},
};

TEST_F(ScaleTest, ChainMatchingItsLastArm) {
    const int arms = 100000;
    for (const Chain &chain : kChains) {
        std::wstring body = L"x = " + std::to_wstring(arms - 1) + L"\r\n" + chain.head;
        for (int i = 0; i < arms; ++i)
            body += chain.arm + std::to_wstring(i) + chain.afterNumber + L"\r\nDebug.Print \"arm " + std::to_wstring(i) + L"\"\r\n";
        body += chain.tail;
        callback.printed.clear();
        EXPECT_EQ(RunMain(body), 0) << chain.name;
        EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"arm 99999\r\n"})) << chain.name;
    }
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
    bool watchdogDone = watchdog.Join(30000);
    bool runnerDone = runner.Join(30000);
    if (!watchdogDone || !runnerDone) {
        ADD_FAILURE() << "the halt never got the engine lock (watchdog "
                      << (watchdogDone ? "done" : "waiting") << ", run "
                      << (runnerDone ? "done" : "going on") << ")";
        ExitProcess(3);   // the threads still hold the unit: end here rather than hang
    }
    // The halt is carried out by the run it interrupts, which then ends.
    EXPECT_EQ(active, VARIANT_FALSE);
    VARIANT_BOOL idle = 7;
    EXPECT_EQ(unit->IsIdle(&idle), S_OK);
    EXPECT_EQ(idle, VARIANT_TRUE);
}

}  // namespace

namespace {

// Each macro of a chain uses the next. A chain of 250 loads and its last Function is
// reached from the first; a chain deeper than 256 is refused at the directive that goes
// too deep (10009), and the unit stays usable.
class UsesChainTest : public ScaleTest {
protected:
    void MakeChain(int length) {
        for (int i = 0; i < length; ++i) {
            std::wstring uses = i + 1 < length ? L"'#Uses \"c" + std::to_wstring(i + 1) + L".qvb\"\r\n" : L"";
            callback.macros[L"C:\\M\\c" + std::to_wstring(i) + L".qvb"] =
                uses + L"Function F" + std::to_wstring(i) + L"()\r\n    F" + std::to_wstring(i) +
                L" = " + std::to_wstring(i) + L"\r\nEnd Function\r\n";
        }
    }
};

TEST_F(UsesChainTest, DeepChainLoadsOrIsRefusedCleanly) {
    MakeChain(250);
    callback.macros[L"C:\\M\\top.qvb"] = L"'#Uses \"c0.qvb\"\r\nSub Main\r\n    Debug.Print F249()\r\nEnd Sub\r\n";
    EXPECT_TRUE(Start(L"C:\\M\\top.qvb"));
    VARIANT_BOOL active = 7;
    EXPECT_EQ(unit->Run(0, &active), S_OK);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"249%\r\n"}));

    MakeChain(3000);
    EXPECT_FALSE(Start(L"C:\\M\\top.qvb"));
    EXPECT_EQ(QV_ErrorNumber(unit), 10009);
    VARIANT_BOOL ok = 0;
    unit->HaltAll(&ok);
    EXPECT_FALSE(IsMacro(L"C:\\M\\c0.qvb"));
    callback.macros[L"C:\\M\\alone.qvb"] = L"Sub Main\r\n    Debug.Print \"alone\"\r\nEnd Sub\r\n";
    callback.printed.clear();
    EXPECT_TRUE(Start(L"C:\\M\\alone.qvb"));
    EXPECT_EQ(unit->Run(0, &active), S_OK);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"alone\r\n"}));
}

}  // namespace
