// The CU_ wrappers' own behaviour: a null unit is reported and answers the empty
// result, silencing covers one failure, and CU_Call checks and frees its list.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "quorvel.h"

namespace {

struct NullCase {
    const char *name;
    std::function<long()> call;  // the result as a number (pointers as 0 or not)
};

long Pointer(const void *p) { return p ? 1 : 0; }

const NullCase kNullCases[] = {
    {"CU_CallBack", [] { return Pointer(CU_CallBack(nullptr)); }},
    {"CU_CallersLine", [] { return Pointer(CU_CallersLine(nullptr, 0)); }},
    {"CU_Caption", [] { return Pointer(CU_Caption(nullptr)); }},
    {"CU_CaptionPut", [] { CU_CaptionPut(nullptr, "x"); return 0L; }},
    {"CU_DefaultCallBack", [] { return Pointer(CU_DefaultCallBack(nullptr)); }},
    {"CU_DoEvents", [] { return CU_DoEvents(nullptr); }},
    {"CU_ErrorDesc", [] { return Pointer(CU_ErrorDesc(nullptr)); }},
    {"CU_ErrorLimit", [] { return CU_ErrorLimit(nullptr); }},
    {"CU_ErrorLineNum", [] { return CU_ErrorLineNum(nullptr); }},
    {"CU_Evaluate", [] { return Pointer(CU_Evaluate(nullptr, "1+1", 0)); }},
    {"CU_EvaluateObject", [] { return Pointer(CU_EvaluateObject(nullptr, "x", 0)); }},
    {"CU_ExtensionType", [] { return Pointer(CU_ExtensionType(nullptr, 0)); }},
    {"CU_HelpFile", [] { return Pointer(CU_HelpFile(nullptr)); }},
    {"CU_IsIdle", [] { return CU_IsIdle(nullptr); }},
    {"CU_IsMacro", [] { return CU_IsMacro(nullptr, "m"); }},
    {"CU_AddExtension", [] { return CU_AddExtension(nullptr, "x", nullptr); }},
    {"CU_Call", [] {
         OA_ARG list;
         OA_ArgStart(1, &list);
         OA_ArgAddStringA(&list, "Main");
         long result = CU_Call(nullptr, &list);
         EXPECT_EQ(list.args, nullptr) << "the list is freed";
         return result;
     }},
    {"CU_HaltAll", [] { return CU_HaltAll(nullptr); }},
    {"CU_Start", [] { return CU_Start(nullptr, "demo"); }},
    {"CU_Run", [] { return CU_Run(nullptr, 0); }},
    {"CU_SetCallBack", [] { CU_SetCallBack(nullptr, nullptr); return 0L; }},
    {"CU_ToggleBreak", [] { return CU_ToggleBreak(nullptr, "m", 3); }},
    {"CU_Version", [] { return Pointer(CU_Version(nullptr)); }},
};

TEST(CuWrappers, NullUnitAnswersEmptyAndSetsTheFlag) {
    for (const NullCase &c : kNullCases) {
        OA_InvokeErrorSilent();
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_TRUE(OA_InvokeError()) << c.name;
    }
}

TEST(CuWrappers, SuccessLeavesTheFlagAsItWas) {
    CODEUNIT unit = CU_CreateCodeUnit();
    ASSERT_NE(unit, nullptr);
    OA_InvokeErrorSilent();
    CU_Version(nullptr);
    ASSERT_TRUE(OA_InvokeError());
    BSTRA caption = CU_Caption(unit);
    EXPECT_NE(caption, nullptr);
    OA_SysFreeStringA(caption);
    EXPECT_TRUE(OA_InvokeError()) << "a successful CU_ call does not clear the flag";
    unit->Release();
}

TEST(CuWrappers, CallWithZeroOrSevenEntriesAnswersZeroAndFreesTheList) {
    CODEUNIT unit = CU_CreateCodeUnit();
    ASSERT_NE(unit, nullptr);
    for (long entries : {0L, 7L}) {
        OA_ARG list;
        OA_ArgStart(entries, &list);
        for (long i = 0; i < entries; ++i) OA_ArgAddI4(&list, i);
        OA_InvokeErrorSilent();
        EXPECT_EQ(CU_Call(unit, &list), 0) << entries << " entries";
        EXPECT_TRUE(OA_InvokeError()) << entries << " entries";
        EXPECT_EQ(list.args, nullptr) << entries << " entries";
        EXPECT_EQ(list.count, 0) << entries << " entries";
    }
    OA_InvokeErrorSilent();
    EXPECT_EQ(CU_Call(unit, nullptr), 0);
    EXPECT_TRUE(OA_InvokeError());
    unit->Release();
}

TEST(CuWrappers, CaptionRoundTripAndEmptyCaption) {
    CODEUNIT unit = CU_CreateCodeUnit();
    ASSERT_NE(unit, nullptr);
    CU_CaptionPut(unit, "Host");
    BSTRA caption = CU_Caption(unit);
    EXPECT_EQ(std::string(caption ? caption : ""), "Host");
    OA_SysFreeStringA(caption);
    CU_CaptionPut(unit, "");
    EXPECT_EQ(CU_Caption(unit), nullptr) << "an empty result is null";
    CU_ErrorLimitPut(unit, 0);
    EXPECT_EQ(CU_ErrorLimit(unit), 1);
    CU_DoEventsPut(unit, 0);
    EXPECT_EQ(CU_DoEvents(unit), 0);
    CU_DoEventsPut(unit, -1);
    EXPECT_EQ(CU_DoEvents(unit), -1) << "booleans come back as -1";
    unit->Release();
}

}  // namespace
