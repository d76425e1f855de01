// The OA_ string helpers: null for empty results, byte lengths, comparison rules.
#include <gtest/gtest.h>

#include "quorvel.h"

namespace {

// Both forms mean an empty string, but only the second is a real allocation that has to be freed.
// Narrowing it gives null again.
TEST(OaStrings, EmptyTextGivesNullButNullStringIsAllocated) {
    EXPECT_EQ(OA_SysAllocString(L""), nullptr);
    BSTR s = OA_SysAllocNullString();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(OA_SysStringLen(s), 0u);
    EXPECT_EQ(OA_AsciiFromBSTRW(s), nullptr);
    OA_SysFreeString(s);
}

// "ab" is a prefix of "abc", so the lengths decide: 2 - 3 = -1. For "b" and "ab" the first
// characters already differ.
TEST(OaStrings, CompareUsesLengthDifferenceAfterCommonPrefix) {
    BSTR ab = SysAllocString(L"ab"), abc = SysAllocString(L"abc"), b = SysAllocString(L"b");
    EXPECT_EQ(OA_SysCmp(ab, abc), -1);
    EXPECT_EQ(OA_SysCmp(b, ab), 1);
    EXPECT_EQ(OA_SysCmp(nullptr, nullptr), 0);
    SysFreeString(ab);
    SysFreeString(abc);
    SysFreeString(b);
}

TEST(OaStrings, AnsiReallocWithEmptyTextFreesAndStoresNull) {
    BSTRA s = OA_SysAllocStringA("old");
    ASSERT_EQ(OA_SysStringLenA(s), 3u);
    // The result 1 means success even though the pointer is now null, so there is nothing left to
    // free.
    EXPECT_EQ(OA_SysReAllocStringA(&s, ""), 1);
    EXPECT_EQ(s, nullptr);
}

TEST(OaStrings, RoundTripKeepsOneBytePerCharacter) {
    BSTR wide = OA_OLESTRFromStringA("Quorvel");
    ASSERT_EQ(OA_SysStringLen(wide), 7u);
    BSTRA narrow = OA_AsciiFromBSTRW(wide);
    EXPECT_EQ(OA_SysStringLenA(narrow), 7u);
    EXPECT_STREQ(narrow, "Quorvel");
    OA_SysFreeStringA(narrow);
    OA_SysFreeString(wide);
}

TEST(OaStrings, CaseInsensitiveCompareReadsNullAsEmpty) {
    EXPECT_EQ(OA_StrCmpi(L"ABC", L"abc"), 0);
    EXPECT_LT(OA_StrCmpi(nullptr, L"a"), 0);
    EXPECT_EQ(OA_StrCmp(L"abc", L"abd"), -1);
}

TEST(OaStrings, VariantFromR8TakesTwoHalvesLowFirst) {
    VARIANT v;
    VariantInit(&v);
    double x = 2.5;
    unsigned long long bits;
    memcpy(&bits, &x, sizeof bits);
    // On Windows unsigned long has 32 bits, so the first cast keeps the low half. For 2.5 the
    // halves are 0 and 0x40040000, and swapping them would give a different number.
    OA_VariantFromR8(&v, static_cast<unsigned long>(bits), static_cast<unsigned long>(bits >> 32));
    EXPECT_EQ(V_VT(&v), VT_R8);
    EXPECT_EQ(V_R8(&v), 2.5);
    // The value is wider than a VARIANT_BOOL; its low 16 bits are 0xFFFF, which is -1.
    OA_VariantFromBOOL(&v, 0x1FFFF);
    EXPECT_EQ(V_VT(&v), VT_BOOL);
    EXPECT_EQ(V_BOOL(&v), -1);
}

}  // namespace
