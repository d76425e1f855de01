// Step stops before each new line of the top frame, entering called procedures, and
// Run with a negative depth traces every executed line through DebugPrint.
#include <gtest/gtest.h>

#include <string>

#include "host_unit_fixture.h"

namespace {

constexpr wchar_t kMacro[] =
    L"Sub Show(n)\r\n"            // 1
    L"    Debug.Print n\r\n"      // 2
    L"End Sub\r\n"                // 3
    L"Sub Main\r\n"               // 4
    L"    Dim a As Integer\r\n"   // 5
    L"    a = 1\r\n"              // 6
    L"    Show a\r\n"             // 7
    L"    a = 2\r\n"              // 8
    L"End Sub\r\n";               // 9

class SteppingTest : public HostUnitTest {
protected:
    void SetUp() override {
        HostUnitTest::SetUp();
        callback.macros[L"steps.qvb"] = kMacro;
        BSTR name = SysAllocString(L"steps.qvb");
        VARIANT_BOOL ok = 0;
        ASSERT_EQ(unit->Start(name, &ok), S_OK);
        SysFreeString(name);
        ASSERT_EQ(ok, VARIANT_TRUE);
    }
    void TearDown() override {
        VARIANT_BOOL ok;
        unit->HaltAll(&ok);
        HostUnitTest::TearDown();
    }

    short Line() {
        short line = -1;
        EXPECT_EQ(unit->get_LineNum(&line), S_OK);
        return line;
    }
    bool Step() {
        VARIANT_BOOL active = 0;
        EXPECT_EQ(unit->Step(&active), S_OK);
        return active == VARIANT_TRUE;
    }
};

TEST_F(SteppingTest, EachStepStopsBeforeTheNextLineAndEntersCalls) {
    std::vector<short> lines;
    while (Step() && lines.size() < 20) lines.push_back(Line());
    // The first Step stops before Main's first executable line; the call on line 7
    // is followed into Show and back to the caller's next line.
    ASSERT_GE(lines.size(), 5u);
    std::vector<short> executable;
    for (short line : lines)
        if (line == 6 || line == 7 || line == 2 || line == 8) executable.push_back(line);
    EXPECT_EQ(executable, (std::vector<short>{6, 7, 2, 8})) << ::testing::PrintToString(lines);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"1%\r\n"}));
}

TEST_F(SteppingTest, TraceSendsEveryLineReferenceAndALineEnd) {
    VARIANT_BOOL active = -1;
    ASSERT_EQ(unit->Run(-1, &active), S_OK);
    EXPECT_EQ(active, 0);
    const std::vector<std::wstring> &out = callback.printed;
    std::vector<std::wstring> references;
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i].rfind(L"[steps.qvb|", 0) == 0) {
            EXPECT_EQ(out[i + 1], L"\r\n");
            references.push_back(out[i]);
        }
    bool sawCall = false, sawPrint = false;
    for (const std::wstring &r : references) {
        sawCall |= r == L"[steps.qvb|Main#  7] Show a";
        sawPrint |= r == L"[steps.qvb|Show#  2] Debug.Print n";
    }
    EXPECT_TRUE(sawCall && sawPrint) << ::testing::PrintToString(references);
}

}  // namespace
