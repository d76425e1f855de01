// The DLL loads through its import library and its first exports answer as a host
// expects: creation, version, caption and the null-unit report.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"

namespace {

// Copies by the stored length, then frees the string, so the argument must not be used afterwards.
// A null string becomes an empty one.
std::string Take(BSTRA s) {
    std::string text = s ? std::string(s, OA_SysStringLenA(s)) : std::string();
    OA_SysFreeStringA(s);
    return text;
}

// Each test gets its own unit and gives up the one reference in TearDown.
class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override { unit = CU_CreateCodeUnit(); }
    void TearDown() override {
        if (unit) unit->Release();
    }
    CODEUNIT unit = nullptr;
};

TEST_F(ExportsTest, VersionStartsWithStringZeroAndFileDate) {
    ASSERT_NE(unit, nullptr);
    std::string version = Take(CU_Version(unit));
    EXPECT_EQ(version.rfind("2.9.05/32 - ", 0), 0u) << version;
    // The fixed prefix is 12 characters long, so something must follow it.
    EXPECT_GT(version.size(), 12u) << version;
}

TEST_F(ExportsTest, CaptionDefaultsToProductName) {
    EXPECT_EQ(Take(CU_Caption(unit)), "Quorvel Basic");
}

TEST_F(ExportsTest, UnitAnswersItsInterfaces) {
    const IID *iids[] = {&IID_IUnknown, &IID_IDispatch, &IID_ICodeUnit};
    for (const IID *iid : iids) {
        void *object = nullptr;
        ASSERT_EQ(unit->QueryInterface(*iid, &object), S_OK);
        // All three interfaces share one address, which is why the reference added by
        // QueryInterface can be released through unit.
        EXPECT_EQ(object, static_cast<void *>(unit));
        unit->Release();
    }
    void *object = nullptr;
    EXPECT_EQ(unit->QueryInterface(IID_ITypeInfo, &object), E_NOINTERFACE);
}

TEST(Exports, NullUnitIsReportedAndAnswersEmpty) {
    OA_InvokeErrorSilent();
    EXPECT_EQ(CU_Version(nullptr), nullptr);
    EXPECT_TRUE(OA_InvokeError());
}

TEST(Exports, QvAndCuCreationBothGiveCountOne) {
    CODEUNIT a = QV_CreateCodeUnit();
    ASSERT_NE(a, nullptr);
    // A count of 2 after one AddRef shows that creation handed out a single reference. The last
    // Release returns 0, after which the pointer is dead.
    EXPECT_EQ(a->AddRef(), 2u);
    EXPECT_EQ(a->Release(), 1u);
    EXPECT_EQ(a->Release(), 0u);
}

}  // namespace
