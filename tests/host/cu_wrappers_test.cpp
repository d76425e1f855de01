// The CU_ wrappers' own behaviour: a null unit is reported and answers the empty
// result, silencing covers one failure, and CU_Call checks and frees its list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../unit/fake_callback.h"
#include "box_recorder.h"
#include "quorvel.h"

namespace {

// A CodeUnit stand-in: every operation answers the chosen failure code, and the Call
// slots record what they received, so the wrappers' own work can be seen exactly.
class FakeUnit final : public ICodeUnit {
public:
    // Returned by every operation below except the Call slots; a test changes it between calls.
    // Nothing is written to the out-parameters along with it, so a wrapper must get its empty
    // result from the code alone.
    HRESULT failure = E_FAIL;
    // A null name is recorded as empty text, which looks the same as no call at all; a test that
    // expects no call clears this first.
    std::wstring calledName;
    // The arguments after the name, each converted to a Long; -99 marks one that would not
    // convert.
    std::vector<long> calledArgs;

    // Refuses every interface, even IUnknown, and nulls the out pointer as COM requires on
    // failure.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed answers instead of a count: the object lives on the test's stack, so no Release may
    // ever delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Zero here and a null type from GetTypeInfo leave CU_Call no type information to work from,
    // which is the situation the slot test needs.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        *count = 0;
        return S_OK;
    }
    // Succeeds with a null pointer, so a caller that checks only the HRESULT would go on to use
    // null.
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **type) override {
        *type = nullptr;
        return S_OK;
    }
    // With no name resolved here and no member found in Invoke, a late-bound call cannot succeed;
    // only the direct slots can record one.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *,
                                     EXCEPINFO *, UINT *) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE CallBack(IDispatch **callback) override { return failure; }
    HRESULT STDMETHODCALLTYPE CallersLine(short depth, BSTR *line) override { return failure; }
    HRESULT STDMETHODCALLTYPE get_Caption(BSTR *caption) override { return failure; }
    HRESULT STDMETHODCALLTYPE put_Caption(BSTR caption) override { return failure; }
    HRESULT STDMETHODCALLTYPE CurrentLine(BSTR *line) override { return failure; }
    HRESULT STDMETHODCALLTYPE DefaultCallBack(IDispatch **callback) override { return failure; }
    HRESULT STDMETHODCALLTYPE get_DoEvents(VARIANT_BOOL *flag) override { return failure; }
    HRESULT STDMETHODCALLTYPE put_DoEvents(VARIANT_BOOL flag) override { return failure; }
    HRESULT STDMETHODCALLTYPE get_ErrorDesc(BSTR *text) override { return failure; }
    HRESULT STDMETHODCALLTYPE put_ErrorDesc(BSTR text) override { return failure; }
    HRESULT STDMETHODCALLTYPE get_ErrorLimit(short *limit) override { return failure; }
    HRESULT STDMETHODCALLTYPE put_ErrorLimit(short limit) override { return failure; }
    HRESULT STDMETHODCALLTYPE ErrorLine(BSTR *text) override { return failure; }
    HRESULT STDMETHODCALLTYPE ErrorLineNum(short *line) override { return failure; }
    HRESULT STDMETHODCALLTYPE ErrorMacroName(BSTR *name) override { return failure; }
    HRESULT STDMETHODCALLTYPE ErrorOffset(short *offset) override { return failure; }
    HRESULT STDMETHODCALLTYPE get_Evaluate(BSTR expression, short depth, BSTR *text)
        override { return failure; }
    HRESULT STDMETHODCALLTYPE put_Evaluate(BSTR expression, short depth, BSTR text)
        override { return failure; }
    HRESULT STDMETHODCALLTYPE EvaluateObject(BSTR expression, short depth, IDispatch **object)
        override { return failure; }
    HRESULT STDMETHODCALLTYPE Evaluating(VARIANT_BOOL *flag) override { return failure; }
    HRESULT STDMETHODCALLTYPE ExtensionType(short index, ITypeInfo **type)
        override { return failure; }
    HRESULT STDMETHODCALLTYPE ExtensionTypeName(short index, BSTR *name)
        override { return failure; }
    HRESULT STDMETHODCALLTYPE Fire(short mode, IDispatch **fire) override { return failure; }
    HRESULT STDMETHODCALLTYPE HelpFile(BSTR *path) override { return failure; }
    HRESULT STDMETHODCALLTYPE IsActive(VARIANT_BOOL *flag) override { return failure; }
    HRESULT STDMETHODCALLTYPE IsIdle(VARIANT_BOOL *flag) override { return failure; }
    HRESULT STDMETHODCALLTYPE IsPaused(VARIANT_BOOL *flag) override { return failure; }
    HRESULT STDMETHODCALLTYPE IsStopped(VARIANT_BOOL *flag) override { return failure; }
    HRESULT STDMETHODCALLTYPE Keywords(BSTR *text) override { return failure; }
    HRESULT STDMETHODCALLTYPE get_LineNum(short *line) override { return failure; }
    HRESULT STDMETHODCALLTYPE put_LineNum(short line) override { return failure; }
    HRESULT STDMETHODCALLTYPE MacroName(BSTR *name) override { return failure; }
    HRESULT STDMETHODCALLTYPE get_StackDepth(short *depth) override { return failure; }
    HRESULT STDMETHODCALLTYPE put_StackDepth(short depth) override { return failure; }
    HRESULT STDMETHODCALLTYPE Version(BSTR *text) override { return failure; }
    HRESULT STDMETHODCALLTYPE AddExtension(BSTR name, IDispatch *object)
        override { return failure; }
    // The Call slots hand Called just the arguments after the name, so a list of one entry arrives
    // here with nothing to record.
    HRESULT STDMETHODCALLTYPE Call0(BSTR name, VARIANT_BOOL *ok)
        override { return Called(name, {}, ok); }
    HRESULT STDMETHODCALLTYPE Call1(BSTR name, VARIANT a1, VARIANT_BOOL *ok)
        override { return Called(name, {a1}, ok); }
    HRESULT STDMETHODCALLTYPE Call2(BSTR name, VARIANT a1, VARIANT a2, VARIANT_BOOL *ok)
        override { return Called(name, {a1, a2}, ok); }
    HRESULT STDMETHODCALLTYPE Call3(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT_BOOL *ok)
        override { return Called(name, {a1, a2, a3}, ok); }
    HRESULT STDMETHODCALLTYPE Call4(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT_BOOL *ok)
        override { return Called(name, {a1, a2, a3, a4}, ok); }
    // The widest slot: the name and five arguments, six list entries in all. That is why seven
    // entries are the first count too many.
    HRESULT STDMETHODCALLTYPE Call5(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT a5, VARIANT_BOOL *ok)
        override { return Called(name, {a1, a2, a3, a4, a5}, ok); }
    HRESULT STDMETHODCALLTYPE Continue(VARIANT_BOOL *ok) override { return failure; }
    HRESULT STDMETHODCALLTYPE Halt(VARIANT_BOOL *ok) override { return failure; }
    HRESULT STDMETHODCALLTYPE HaltAll(VARIANT_BOOL *ok) override { return failure; }
    HRESULT STDMETHODCALLTYPE Load(BSTR macroName, VARIANT_BOOL *ok) override { return failure; }
    HRESULT STDMETHODCALLTYPE Run(short depth, VARIANT_BOOL *active) override { return failure; }
    HRESULT STDMETHODCALLTYPE SetCallBack(IDispatch *callback) override { return failure; }
    HRESULT STDMETHODCALLTYPE Start(BSTR macroAndCommand, VARIANT_BOOL *ok)
        override { return failure; }
    HRESULT STDMETHODCALLTYPE Step(VARIANT_BOOL *active) override { return failure; }
    HRESULT STDMETHODCALLTYPE Stop(VARIANT_BOOL *ok) override { return failure; }
    HRESULT STDMETHODCALLTYPE ToggleBreak(BSTR macroName, short line, VARIANT_BOOL *ok)
        override { return failure; }
    HRESULT STDMETHODCALLTYPE Unload(BSTR macroName, VARIANT_BOOL *ok) override { return failure; }
    HRESULT STDMETHODCALLTYPE get_BlockedKeywords(BSTR *text) override { return failure; }
    HRESULT STDMETHODCALLTYPE put_BlockedKeywords(BSTR text) override { return failure; }
    HRESULT STDMETHODCALLTYPE LoadedMacroName(short index, BSTR *name) override { return failure; }
    HRESULT STDMETHODCALLTYPE CreateHandler(BSTR prototype, IDispatch **handler)
        override { return failure; }
    HRESULT STDMETHODCALLTYPE IsMacro(BSTR macroName, VARIANT_BOOL *flag)
        override { return failure; }
    HRESULT STDMETHODCALLTYPE Shutdown(VARIANT_BOOL *ok) override { return failure; }

private:
    // Shared by the six Call slots. The VARIANTs are bitwise copies that still belong to the
    // caller, so they are read but not cleared here.
    HRESULT Called(BSTR name, std::initializer_list<VARIANT> args, VARIANT_BOOL *ok) {
        calledName = name ? name : L"";
        // Without this the values of an earlier call would stay in front of the new ones.
        calledArgs.clear();
        for (VARIANT v : args) {
            VARIANT n;
            // VariantChangeType clears its destination before writing, so the destination must be
            // initialised first.
            VariantInit(&n);
            // A VT_I4 result owns no memory, so n needs no VariantClear whether the conversion
            // succeeds or not.
            calledArgs.push_back(SUCCEEDED(VariantChangeType(&n, &v, 0, VT_I4)) ? V_I4(&n) : -99);
        }
        *ok = VARIANT_TRUE;
        // Succeeds whatever failure holds. Together with VARIANT_TRUE, which is -1, this is what
        // the tests see as CU_Call's -1.
        return S_OK;
    }
};

// One row of the null-unit table. The name serves only to tell which row failed, since all rows
// run through the same two checks.
struct NullCase {
    const char *name;
    std::function<long()> call;  // the result as a number (pointers as 0 or not)
};

// Reduces a pointer to 0 or 1, because a long has 32 bits on Windows and casting a 64-bit pointer
// to it could lose the bits that make it non-null.
long Pointer(const void *p) { return p ? 1 : 0; }

// Wrappers with different result types are brought to one long here. Those without a result return
// 0L themselves, so for them only the error flag is a real check.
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
         // The list is local to the row, so its release has to be checked in here; the loop that
         // runs the table sees only the returned number.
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

// Runs every row with the same expectation: a zero result and the error flag set.
TEST(CuWrappers, NullUnitAnswersEmptyAndSetsTheFlag) {
    for (const NullCase &c : kNullCases) {
        // Armed again for each row, as it covers a single failure; a later row would otherwise
        // bring up an error box.
        OA_InvokeErrorSilent();
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_TRUE(OA_InvokeError()) << c.name;
    }
}

// Sets the flag with a deliberate failure, then makes a successful call and reads the flag again.
// The two reads also show that reading does not reset it.
TEST(CuWrappers, SuccessLeavesTheFlagAsItWas) {
    CODEUNIT unit = CU_CreateCodeUnit();
    // An ASSERT, not an EXPECT: the rest of the test would call through a null pointer.
    ASSERT_NE(unit, nullptr);
    OA_InvokeErrorSilent();
    CU_Version(nullptr);
    // The final check means something only if the flag was really set beforehand.
    ASSERT_TRUE(OA_InvokeError());
    BSTRA caption = CU_Caption(unit);
    EXPECT_NE(caption, nullptr);
    // The returned string belongs to the caller and goes back through the library's own free
    // function.
    OA_SysFreeStringA(caption);
    EXPECT_TRUE(OA_InvokeError()) << "a successful CU_ call does not clear the flag";
    unit->Release();
}

// Entries count the macro's name as well, so one to six are usable: a name with zero to five
// arguments. Zero leaves no name and seven would need a sixth argument, so the test takes the
// counts just outside both ends.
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
        // Both fields must be reset even though the call was refused: CU_Call takes over the list
        // on failure too, and the caller does not free it again.
        EXPECT_EQ(list.args, nullptr) << entries << " entries";
        EXPECT_EQ(list.count, 0) << entries << " entries";
    }
    // A null list is a separate failure from a bad count, so it needs its own silencing.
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
    // Building a std::string from a null pointer is undefined, so a null caption is turned into
    // empty text and fails the comparison instead.
    EXPECT_EQ(std::string(caption ? caption : ""), "Host");
    OA_SysFreeStringA(caption);
    CU_CaptionPut(unit, "");
    EXPECT_EQ(CU_Caption(unit), nullptr) << "an empty result is null";
    // A limit below one is not kept: putting 0 reads back as 1.
    CU_ErrorLimitPut(unit, 0);
    EXPECT_EQ(CU_ErrorLimit(unit), 1);
    CU_DoEventsPut(unit, 0);
    EXPECT_EQ(CU_DoEvents(unit), 0);
    CU_DoEventsPut(unit, -1);
    EXPECT_EQ(CU_DoEvents(unit), -1) << "booleans come back as -1";
    unit->Release();
}

}  // namespace

namespace {

TEST(CuWrappers, CallWithoutTypeInformationUsesTheSlotForItsArgumentCount) {
    FakeUnit unit;
    OA_ARG list;
    OA_ArgStart(1, &list);
    OA_ArgAddStringA(&list, "Main");
    EXPECT_EQ(CU_Call(&unit, &list), -1);
    EXPECT_EQ(unit.calledName, L"Main");
    EXPECT_TRUE(unit.calledArgs.empty());
    EXPECT_EQ(list.args, nullptr);
    // The same struct can be started again because the call before has already freed its contents.
    OA_ArgStart(6, &list);
    OA_ArgAddStringA(&list, "Module.Proc");
    for (long i = 1; i <= 5; ++i) OA_ArgAddI4(&list, i);
    EXPECT_EQ(CU_Call(&unit, &list), -1);
    EXPECT_EQ(unit.calledName, L"Module.Proc");
    // Checks the order too: the arguments must reach the slot as they were added, not reversed as
    // in a DISPPARAMS array.
    EXPECT_EQ(unit.calledArgs, (std::vector<long>{1, 2, 3, 4, 5}));
    // Removes "Module.Proc", so that an empty name after the next call proves no slot was reached.
    unit.calledName.clear();
    // Room for two entries, but three are added: the name, 1 and 2. The last one overflows the
    // list, which CU_Call then reports.
    OA_ArgStart(2, &list);
    OA_ArgAddStringA(&list, "Proc");
    OA_ArgAddI4(&list, 1);
    OA_ArgAddI4(&list, 2);
    // Used in place of silencing, since here the box itself is checked; Shown gives its caption
    // and text.
    BoxRecorder boxes;
    EXPECT_EQ(CU_Call(&unit, &list), 0) << "an overflowing list is not called";
    EXPECT_EQ(unit.calledName, L"");
    EXPECT_EQ(list.args, nullptr);
    EXPECT_EQ(boxes.Shown(), "[CU_Call Error|OA_ARG too small.]");
}

// Takes one wrapper of each result kind, a string, a boolean and a number, and expects null, 0 and
// 0 for both failure codes.
TEST(CuWrappers, FailingOperationAnswersEmptyAndSetsTheFlag) {
    FakeUnit unit;
    for (HRESULT failure : {E_FAIL, E_OUTOFMEMORY}) {
        unit.failure = failure;
        OA_InvokeErrorSilent();
        EXPECT_EQ(CU_Caption(&unit), nullptr);
        EXPECT_TRUE(OA_InvokeError());
        OA_InvokeErrorSilent();
        EXPECT_EQ(CU_IsStopped(&unit), 0);
        EXPECT_TRUE(OA_InvokeError());
        OA_InvokeErrorSilent();
        EXPECT_EQ(CU_ErrorLineNum(&unit), 0);
        EXPECT_TRUE(OA_InvokeError());
    }
    BoxRecorder boxes;
    // The loop left E_OUTOFMEMORY in place; the expected text below contains 0x80004005, which is
    // E_FAIL.
    unit.failure = E_FAIL;
    EXPECT_EQ(CU_Caption(&unit), nullptr);
    EXPECT_EQ(boxes.Shown(), "[CU_Caption Error|CodeUnit method/property failed.\nError=0x80004005]");
}

}  // namespace

namespace {

// A host that keeps using a unit after releasing it gets the null-unit failure, not a
// call into freed memory; a unit created later at the same address works again.
TEST(CuWrappers, ReleasedUnitIsRefusedAsNothing) {
    CODEUNIT unit = CU_CreateCodeUnit();
    ASSERT_NE(unit, nullptr);
    // Drops the only reference, so the unit is gone while the variable keeps its old address. The
    // calls below pass that stale address on purpose.
    unit->Release();
    BoxRecorder boxes;
    EXPECT_EQ(CU_IsIdle(unit), 0);
    EXPECT_EQ(CU_ErrorLineNum(unit), 0);
    EXPECT_EQ(CU_Caption(unit), nullptr);
    OA_ARG list;
    OA_ArgStart(1, &list);
    OA_ArgAddStringA(&list, "Main");
    EXPECT_EQ(CU_Call(unit, &list), 0);
    EXPECT_EQ(list.args, nullptr) << "the list is freed";
    // Answers 0 without a box of its own: the four boxes counted next come from CU_IsIdle,
    // CU_ErrorLineNum, CU_Caption and CU_Call.
    EXPECT_EQ(QV_ErrorNumber(unit), 0);
    // Must hold before boxes[0] is read, or the index could be out of range.
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[0].caption, "CU_IsIdle Error");
    EXPECT_EQ(boxes.boxes[0].text, "CodeUnit object is 'Nothing'.");

    CODEUNIT again = CU_CreateCodeUnit();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CU_IsIdle(again), -1);
    again->Release();
}

// Line numbers past 16 bits come through the exports as they are; the 16-bit slots
// saturate instead of wrapping to a negative line.
TEST(CuWrappers, ErrorLinePastSixteenBitsIsExact) {
    // Declared before the unit is created and released only after it, so the callback outlives
    // every use the unit makes of it.
    FakeCallBack callback;
    CODEUNIT unit = CU_CreateCodeUnit();
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(static_cast<ICodeUnit *>(unit)->SetCallBack(&callback), S_OK);
    std::wstring source = L"Sub Main\r\n";
    for (int i = 2; i < 40003; ++i) source += L"x = 1\r\n";
    // z is never assigned and counts as zero, so the macro compiles and starts; the division fails
    // only once CU_Run reaches it.
    source += L"Debug.Print 1 / z\r\nEnd Sub\r\n";
    callback.macros[L"long.qvb"] = source;
    EXPECT_EQ(CU_Start(unit, "long.qvb"), -1) << QV_ErrorNumber(unit);
    CU_Run(unit, 0);
    EXPECT_EQ(QV_ErrorNumber(unit), 10061);
    EXPECT_EQ(CU_ErrorLineNum(unit), 40003);
    short slot = 0;
    EXPECT_EQ(static_cast<ICodeUnit *>(unit)->ErrorLineNum(&slot), S_OK);
    // 32767 is the largest short. Cut to 16 bits, 40003 would instead come out as 40003 - 65536 =
    // -25533.
    EXPECT_EQ(slot, 32767);
    // Has to come before the release, after which the unit would be refused.
    CU_HaltAll(unit);
    unit->Release();
}

}  // namespace
