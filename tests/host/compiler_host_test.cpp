// Macros compiled through the CodeUnit: Load, Start, Unload and IsMacro reach the
// compiler through the callback's ReadMacro; compile errors arrive as notification 5
// with the error record filled, then notification 0.
#include <gtest/gtest.h>

#include <string>

#include "host_unit_fixture.h"

namespace {

using CompiledMacroTest = HostUnitTest;

TEST_F(CompiledMacroTest, CompileErrorFillsTheRecordWithItsPosition) {
    callback.macros[L"bad.qvb"] = L"Sub Main\r\n    Dim a(5 To 1)\r\nEnd Sub\r\n";
    EXPECT_FALSE(Start(L"bad.qvb"));
    EXPECT_EQ(callback.notifications, (std::vector<int>{5, 0}));
    BSTR text = nullptr;
    EXPECT_EQ(unit->get_ErrorDesc(&text), S_OK);
    EXPECT_EQ(Take(text), L"Lower bound is larger than upper bound.");
    EXPECT_EQ(unit->ErrorMacroName(&text), S_OK);
    EXPECT_EQ(Take(text), L"bad.qvb");
    EXPECT_EQ(unit->ErrorLine(&text), S_OK);
    EXPECT_EQ(Take(text), L"    Dim a(5 To 1)");
    short number = 0;
    EXPECT_EQ(unit->ErrorLineNum(&number), S_OK);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(unit->ErrorOffset(&number), S_OK);
    EXPECT_EQ(number, 16);
    EXPECT_FALSE(IsMacro(L"bad.qvb"));
}

TEST_F(CompiledMacroTest, StartWithoutSubMainIsRefusedWith10577) {
    callback.macros[L"lib.qvb"] = L"Sub Helper\r\nEnd Sub\r\n";
    EXPECT_FALSE(Start(L"lib.qvb"));
    EXPECT_EQ(QV_ErrorNumber(unit), 10577);
    // Loaded by the host it needs no Main, and its Subs can be called.
    callback.notifications.clear();
    EXPECT_TRUE(Load(L"lib.qvb"));
    EXPECT_EQ(callback.notifications, (std::vector<int>{9}));
    BSTR name = SysAllocString(L"helper");
    VARIANT_BOOL ok = 0;
    EXPECT_EQ(unit->Call0(name, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    SysFreeString(name);
    EXPECT_TRUE(Unload(L"lib.qvb"));
}

TEST_F(CompiledMacroTest, LoadTwiceCountsAndNeedsTwoUnloads) {
    callback.macros[L"m.qvb"] = L"Sub Main\r\nEnd Sub\r\n";
    EXPECT_TRUE(Load(L"m.qvb"));
    EXPECT_FALSE(Load(L"m.qvb"));
    EXPECT_TRUE(IsMacro(L"M.QVB"));
    BSTR text = nullptr;
    EXPECT_EQ(unit->LoadedMacroName(0, &text), S_OK);
    EXPECT_EQ(Take(text), L"m.qvb");
    EXPECT_FALSE(Unload(L"m.qvb"));
    EXPECT_TRUE(IsMacro(L"m.qvb"));
    EXPECT_TRUE(Unload(L"m.qvb"));
    EXPECT_FALSE(IsMacro(L"m.qvb"));
    EXPECT_EQ(callback.notifications, (std::vector<int>{9, 10}));
}

TEST_F(CompiledMacroTest, MissingMacroDoesNotExist) {
    EXPECT_FALSE(Start(L"nowhere.qvb"));
    EXPECT_FALSE(Load(L"nowhere.qvb"));
    EXPECT_TRUE(callback.notifications.empty());
    // An internal name without text is an empty module.
    EXPECT_TRUE(Load(L"*scratch"));
}

TEST_F(CompiledMacroTest, ErrorLimitReportsSeveralErrors) {
    callback.macros[L"two.qvb"] = L"Dim x As Foo\r\nDefInt AB\r\nSub Main\r\nEnd Sub\r\n";
    EXPECT_EQ(unit->put_ErrorLimit(10), S_OK);
    EXPECT_FALSE(Start(L"two.qvb"));
    EXPECT_EQ(callback.notifications, (std::vector<int>{5, 5, 0}));
    EXPECT_EQ(QV_ErrorNumber(unit), 10501);
}

}  // namespace
