// Macros of pathological size or depth run to their end without exhausting the machine
// stack: the source is generated here, so each case states its scale plainly.
#include <string>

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
