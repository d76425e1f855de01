// The CodeUnit through its interface and the QV_ exports, as a host uses it: state
// queries of an idle unit, properties, reference counts, the class lock and the
// requests that need a compiled macro.
#include <gtest/gtest.h>

#include <string>

#include "host_unit_fixture.h"

namespace {

// Exercises a code unit from the host's side, with a fake callback that supplies macro text and
// records notification codes in the order they arrive. A request that fails for reasons of the
// macro world still returns S_OK; its outcome comes in the VARIANT_BOOL, so the tests check both.
// The notification list grows across calls, and a test that runs several steps clears it between
// them to see one step's codes. The class lock and default callback tests work without the fixture
// and make their own unit, because they depend on the unit count and on a callback nobody has
// replaced.
class CodeUnitTest : public HostUnitTest {};

TEST_F(CodeUnitTest, IdleUnitAnswersItsState) {
    using Query = HRESULT (STDMETHODCALLTYPE ICodeUnit::*)(VARIANT_BOOL *);
    // A null query stands for Run, whose extra argument does not fit the member pointer type.
    struct Case {
        const char *name;
        Query query;
        VARIANT_BOOL expected;
    };
    const Case cases[] = {
        {"IsIdle", &ICodeUnit::IsIdle, VARIANT_TRUE},
        {"IsActive", &ICodeUnit::IsActive, VARIANT_FALSE},
        {"IsStopped", &ICodeUnit::IsStopped, VARIANT_FALSE},
        {"IsPaused", &ICodeUnit::IsPaused, VARIANT_FALSE},
        {"Evaluating", &ICodeUnit::Evaluating, VARIANT_FALSE},
        {"Run", nullptr, VARIANT_FALSE},
    };
    for (const Case &c : cases) {
        // 1 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a query that returns S_OK
        // without writing its answer fails the comparison below.
        VARIANT_BOOL flag = 1;
        HRESULT hr = c.query ? (unit->*c.query)(&flag) : unit->Run(0, &flag);
        EXPECT_EQ(hr, S_OK) << c.name;
        EXPECT_EQ(flag, c.expected) << c.name;
    }
    // -5 matches none of the expected numbers, so the first query has to write its 0.
    short number = -5;
    EXPECT_EQ(unit->get_StackDepth(&number), S_OK);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(unit->get_LineNum(&number), S_OK);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(unit->ErrorOffset(&number), S_OK);
    // An idle unit has no error position, and that is -1, since 0 would be a usable offset.
    EXPECT_EQ(number, -1);
    BSTR text = nullptr;
    EXPECT_EQ(unit->MacroName(&text), S_OK);
    EXPECT_EQ(Take(text), L"");
    EXPECT_EQ(unit->CurrentLine(&text), S_OK);
    EXPECT_EQ(Take(text), L"");
    EXPECT_EQ(unit->get_ErrorDesc(&text), S_OK);
    EXPECT_EQ(Take(text), L"");
    EXPECT_TRUE(callback.notifications.empty());
}

// The two requests differ in their answer but not in what the host hears: HaltAll succeeds with
// nothing to halt, Halt answers false, and after both the list holds 13 twice.
TEST_F(CodeUnitTest, HaltAllOnIdleSendsHaltedIdle) {
    VARIANT_BOOL ok = 0;
    EXPECT_EQ(unit->HaltAll(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(unit->Halt(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);   // idle, not stopped
    EXPECT_EQ(callback.notifications, (std::vector<int>{13, 13}));
}

TEST_F(CodeUnitTest, ErrorLimitBelowOneStoresOne) {
    // Pairs of the value put and the value read back: 0 and -3 are raised to 1, while 1 and 25
    // stay as they are.
    const short cases[][2] = {{0, 1}, {-3, 1}, {1, 1}, {25, 25}};
    for (const auto &c : cases) {
        // Zero can never be a right answer here, so a getter that leaves the variable alone is
        // noticed.
        short limit = 0;
        EXPECT_EQ(unit->put_ErrorLimit(c[0]), S_OK);
        EXPECT_EQ(unit->get_ErrorLimit(&limit), S_OK);
        EXPECT_EQ(limit, c[1]) << "put " << c[0];
    }
}

TEST_F(CodeUnitTest, CaptionDoEventsAndBlockedKeywords) {
    BSTR text = nullptr;
    EXPECT_EQ(unit->get_Caption(&text), S_OK);
    EXPECT_EQ(Take(text), L"Quorvel Basic");
    BSTR caption = SysAllocString(L"Host Macros");
    EXPECT_EQ(unit->put_Caption(caption), S_OK);
    // The caller keeps ownership of the string it passes in. Freeing it before the next read shows
    // that the unit does not depend on the caller's copy.
    SysFreeString(caption);
    EXPECT_EQ(unit->get_Caption(&text), S_OK);
    EXPECT_EQ(Take(text), L"Host Macros");

    VARIANT_BOOL flag = 0;
    EXPECT_EQ(unit->get_DoEvents(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(unit->put_DoEvents(VARIANT_FALSE), S_OK);
    EXPECT_EQ(unit->get_DoEvents(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);

    // The list is filtered as it is stored: "nonsense" is no keyword and drops out, and the kept
    // words read back with a space after each, the last included.
    BSTR blocked = SysAllocString(L"Declare nonsense Shell");
    EXPECT_EQ(unit->put_BlockedKeywords(blocked), S_OK);
    SysFreeString(blocked);
    EXPECT_EQ(unit->get_BlockedKeywords(&text), S_OK);
    EXPECT_EQ(Take(text), L"Declare Shell ");
}

TEST_F(CodeUnitTest, VersionAndHelpFile) {
    BSTR text = nullptr;
    EXPECT_EQ(unit->Version(&text), S_OK);
    std::wstring version = Take(text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // what follows the dash is left open.
    EXPECT_EQ(version.rfind(L"2.9.05/32 - ", 0), 0u);
    EXPECT_EQ(unit->HelpFile(&text), S_OK);
    std::wstring help = Take(text);
    // This must stop the test on a short path: the name has 12 characters, and with fewer the
    // subtraction below would wrap and substr would throw. Being greater than 12 also demands
    // something in front of the name.
    ASSERT_GT(help.size(), 12u);
    EXPECT_EQ(help.substr(help.size() - 12), L"QV_VUZ32.HLP");
}

TEST_F(CodeUnitTest, ReferenceCountsAndInterfaces) {
    // The fixture holds one reference, so the count goes 2 here, 3 with the QueryInterface answer,
    // then back through 2 to 1, which leaves the fixture's own for its teardown.
    EXPECT_EQ(unit->AddRef(), 2u);
    IUnknown *asUnknown = nullptr;
    ASSERT_EQ(unit->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&asUnknown)), S_OK);
    EXPECT_EQ(asUnknown, static_cast<IUnknown *>(unit));
    EXPECT_EQ(asUnknown->Release(), 2u);
    EXPECT_EQ(unit->Release(), 1u);
    // A junk non-null pointer, so that the null below proves the failed query cleared it, as COM
    // requires.
    void *other = reinterpret_cast<void *>(1);
    EXPECT_EQ(unit->QueryInterface(IID_ITypeInfo, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    UINT count = 0;
    EXPECT_EQ(unit->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo *type = reinterpret_cast<ITypeInfo *>(1);
    // Index 0 is the one valid index. It succeeds with a null pointer, so a caller has to test the
    // pointer as well as the result.
    EXPECT_EQ(unit->GetTypeInfo(1, 0, &type), DISP_E_BADINDEX);
    EXPECT_EQ(unit->GetTypeInfo(0, 0, &type), S_OK);
    EXPECT_EQ(type, nullptr);   // created without type information
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"Run")};
    // The interface argument is reserved and must be IID_NULL; another value is refused before the
    // name matters, even for a member that exists.
    EXPECT_EQ(unit->GetIDsOfNames(IID_IUnknown, names, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(CodeUnitTest, CallbackIsReplacedAndReferenced) {
    IDispatch *installed = nullptr;
    EXPECT_EQ(unit->CallBack(&installed), S_OK);
    EXPECT_EQ(installed, static_cast<IDispatch *>(&callback));
    EXPECT_EQ(callback.references, 3);   // ours, the unit's, this answer's
    // Gives back the answer's reference, 3 to 2, so that replacing the callback, which drops the
    // unit's, leaves exactly 1.
    installed->Release();
    FakeCallBack other;
    EXPECT_EQ(unit->SetCallBack(&other), S_OK);
    EXPECT_EQ(callback.references, 1);
    // The fixture's callback goes back in before the local one leaves scope; otherwise the unit
    // would keep a pointer to a destroyed object.
    EXPECT_EQ(unit->SetCallBack(&callback), S_OK);
}

TEST_F(CodeUnitTest, StartOfAMissingMacroFailsQuietly) {
    // The quotes keep the space inside the path; the words after the closing quote are arguments,
    // so the host is asked for the bare path without quotes or "a b".
    BSTR name = SysAllocString(L"\"C:\\no such.qvb\" a b");
    VARIANT_BOOL ok = -1;
    EXPECT_EQ(unit->Start(name, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    SysFreeString(name);
    // Stops the test if nothing was asked for, since the next line indexes the list.
    ASSERT_EQ(callback.macrosRead.size(), 1u);
    EXPECT_EQ(callback.macrosRead[0], L"C:\\no such.qvb");
    EXPECT_TRUE(callback.notifications.empty());
}

// Load compiles a macro (its Main runs once as its initialiser) and keeps it until it
// is unloaded; Start compiles it for a run, which Run takes to its end.
TEST_F(CodeUnitTest, LoadKeepsAndStartRunsAMacro) {
    callback.macros[L"m.qvb"] = L"Sub Main\r\nEnd Sub\r\n";
    BSTR name = SysAllocString(L"m.qvb");
    VARIANT_BOOL ok = 0;
    EXPECT_EQ(unit->Load(name, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(unit->IsMacro(name, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(unit->Unload(name, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(callback.notifications, (std::vector<int>{9, 10}));
    // Load and Unload left 9 and 10 behind; clearing them lets the later check see the codes of
    // Start and Run alone, where 1 and 2 enclose the run and 10 comes before the final 2.
    callback.notifications.clear();
    EXPECT_EQ(unit->Start(name, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    VARIANT_BOOL active = -1;
    EXPECT_EQ(unit->Run(0, &active), S_OK);
    // False means that this one call took the macro to its end, with nothing left to continue.
    EXPECT_EQ(active, VARIANT_FALSE);
    EXPECT_EQ(callback.notifications, (std::vector<int>{9, 1, 10, 2}));
    VARIANT_BOOL idle = 0;
    EXPECT_EQ(unit->IsIdle(&idle), S_OK);
    EXPECT_EQ(idle, VARIANT_TRUE);
    SysFreeString(name);
}

// A macro with a syntax error fails to load: the error is reported (notification 5),
// then notification 0.
TEST_F(CodeUnitTest, LoadOfAMacroWithSyntaxErrorsFails) {
    callback.macros[L"bad.qvb"] = L"Sub Main\r\n  End If\r\nEnd Sub\r\n";
    BSTR name = SysAllocString(L"bad.qvb");
    VARIANT_BOOL ok = -1;
    EXPECT_EQ(unit->Load(name, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(callback.notifications, (std::vector<int>{5, 0}));
    BSTR text = nullptr;
    EXPECT_EQ(unit->get_ErrorDesc(&text), S_OK);
    EXPECT_EQ(Take(text), L"Unexpected End statement.");
    EXPECT_EQ(QV_ErrorNumber(unit), 10588);
    // The failed macro is not kept under its name, so a later query does not find it.
    EXPECT_EQ(unit->IsMacro(name, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    SysFreeString(name);
}

// With nothing loaded the lookup fails. The error text is recorded for the host to fetch, but no
// notification goes out, unlike a syntax error in Load.
TEST_F(CodeUnitTest, CallWithoutProceduresFailsWithTheRecord) {
    BSTR name = SysAllocString(L"Go");
    VARIANT_BOOL ok = -1;
    EXPECT_EQ(unit->Call0(name, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    SysFreeString(name);
    BSTR text = nullptr;
    EXPECT_EQ(unit->get_ErrorDesc(&text), S_OK);
    EXPECT_EQ(Take(text), L"Sub/Function does not exist.");
    EXPECT_TRUE(callback.notifications.empty());
}

// A host Call on an idle unit is a run of its own: notification 1, and 2 when it ends;
// an error stops that run first (3), and the call ends it.
TEST_F(CodeUnitTest, HostCallOnAnIdleUnitIsARun) {
    callback.macros[L"lib.qvb"] = L"Function Twice(n)\r\n    Twice = n * 2\r\nEnd Function\r\n"
                                  L"Sub Fail(n)\r\n    Error 5\r\nEnd Sub\r\n";
    ASSERT_TRUE(Load(L"lib.qvb"));
    // Fail comes last so that its error number is the one left for the check after the loop.
    for (const wchar_t *procedure : {L"Twice", L"Fail"}) {
        // Drops the codes of Load on the first pass and of the previous procedure on the second.
        callback.notifications.clear();
        BSTR name = SysAllocString(procedure);
        // Type and value are both set by hand, and a VT_I4 owns no memory, so the variant needs
        // neither VariantInit nor VariantClear.
        VARIANT argument;
        V_VT(&argument) = VT_I4;
        V_I4(&argument) = 21;
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->Call1(name, argument, &ok), S_OK);
        SysFreeString(name);
        EXPECT_EQ(ok, procedure[0] == L'T' ? VARIANT_TRUE : VARIANT_FALSE) << procedure;
        bool fails = procedure[0] == L'F';
        EXPECT_EQ(callback.notifications, fails ? (std::vector<int>{1, 3, 2}) : (std::vector<int>{1, 2}))
            << procedure;
        VARIANT_BOOL idle = 0;
        EXPECT_EQ(unit->IsIdle(&idle), S_OK);
        // Holds after the failing procedure too: the error does not leave the unit stopped.
        EXPECT_EQ(idle, VARIANT_TRUE) << procedure;
    }
    EXPECT_EQ(QV_ErrorNumber(unit), 5);
}

// Text put by the host travels the same way as an engine error, codes 5 and 0, but carries error
// number 0.
TEST_F(CodeUnitTest, ErrorDescPutReportsAndNotifies) {
    BSTR text = SysAllocString(L"Host trouble");
    EXPECT_EQ(unit->put_ErrorDesc(text), S_OK);
    SysFreeString(text);
    EXPECT_EQ(callback.notifications, (std::vector<int>{5, 0}));
    EXPECT_EQ(unit->get_ErrorDesc(&text), S_OK);
    EXPECT_EQ(Take(text), L"Host trouble");
    EXPECT_EQ(QV_ErrorNumber(unit), 0);
    EXPECT_EQ(unit->put_ErrorDesc(nullptr), S_OK);   // only clears
    // Still the two codes from the first put, so clearing told the host nothing.
    EXPECT_EQ(callback.notifications.size(), 2u);
}

// The answer is true while a lock or a living unit remains: the argument is added to the lock
// count, and 0 just asks. The first check needs earlier tests in the process to have released
// their units.
TEST(ClassLockTest, CountsLocksAndUnits) {
    EXPECT_FALSE(QV_CodeClassLock(0));
    EXPECT_TRUE(QV_CodeClassLock(1));
    EXPECT_TRUE(QV_CodeClassLock(0));
    EXPECT_FALSE(QV_CodeClassLock(-1));
    CODEUNIT unit = QV_CreateCodeUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(QV_CodeClassLock(0));
    unit->Release();
    EXPECT_FALSE(QV_CodeClassLock(0));
}

}  // namespace

namespace {

// Thread procedure: makes one call on the unit and hands its HRESULT back as the exit code.
DWORD WINAPI ReadCaption(void *unit) {
    BSTR text = nullptr;
    HRESULT hr = static_cast<ICodeUnit *>(unit)->get_Caption(&text);
    SysFreeString(text);
    return static_cast<DWORD>(hr);
}

// A notification runs in a host callback scope: the engine lock is free, so another
// thread can use the unit while the host is being called.
TEST_F(CodeUnitTest, AnotherThreadGetsInWhileTheHostIsCalled) {
    // Statics can be used in the handler without being captured; they outlive a test run, so they
    // are set afresh below.
    static ICodeUnit *target;
    static DWORD threadResult;
    static DWORD waitResult;
    target = unit;
    // Both expected results are 0, so this start value shows up if the handler never ran.
    threadResult = waitResult = 0xFFFFFFFF;
    callback.onNotify = [](FakeCallBack &, int code) {
        // The put sends 5 and then 0; reacting to 5 alone starts a single thread.
        if (code != 5) return;
        HANDLE thread = CreateThread(nullptr, 0, ReadCaption, target, 0, nullptr);
        // The wait happens inside the notification, while put_ErrorDesc is still on the stack. If
        // the engine lock were held, the thread would block and the time limit would end the wait
        // with WAIT_TIMEOUT instead of hanging the test.
        waitResult = WaitForSingleObject(thread, 20000);
        GetExitCodeThread(thread, &threadResult);
        CloseHandle(thread);
    };
    BSTR text = SysAllocString(L"ping");
    EXPECT_EQ(unit->put_ErrorDesc(text), S_OK);
    SysFreeString(text);
    callback.onNotify = nullptr;
    EXPECT_EQ(waitResult, WAIT_OBJECT_0);
    EXPECT_EQ(threadResult, static_cast<DWORD>(S_OK));
}

}  // namespace

namespace {

TEST(DefaultCallBackTest, ANewUnitUsesItsDefaultCallBack) {
    auto *unit = static_cast<ICodeUnit *>(QV_CreateCodeUnit());
    ASSERT_NE(unit, nullptr);
    IDispatch *standard = nullptr;
    IDispatch *installed = nullptr;
    EXPECT_EQ(unit->DefaultCallBack(&standard), S_OK);
    EXPECT_EQ(unit->CallBack(&installed), S_OK);
    EXPECT_NE(standard, nullptr);
    EXPECT_EQ(installed, standard);
    // Installing none installs the default callback again.
    FakeCallBack other;
    EXPECT_EQ(unit->SetCallBack(&other), S_OK);
    EXPECT_EQ(unit->SetCallBack(nullptr), S_OK);
    IDispatch *again = nullptr;
    EXPECT_EQ(unit->CallBack(&again), S_OK);
    EXPECT_EQ(again, standard);
    EXPECT_EQ(other.references, 1) << "the replaced callback is released";
    // The EXPECT checks above do not stop the test, so a pointer may still be null here. The three
    // answers each carry a reference of their own, even where they name the same object.
    if (again) again->Release();
    if (installed) installed->Release();
    if (standard) standard->Release();
    unit->Release();
}

}  // namespace

namespace {

TEST_F(CodeUnitTest, NullAndOutOfRangeArgumentsAreAnsweredQuietly) {
    using Request = HRESULT (STDMETHODCALLTYPE ICodeUnit::*)(BSTR, VARIANT_BOOL *);
    const Request requests[] = {&ICodeUnit::Start, &ICodeUnit::Load, &ICodeUnit::Unload,
                                &ICodeUnit::IsMacro, &ICodeUnit::Call0};
    for (Request request : requests) {
        // Starts as VARIANT_TRUE, so the false answer has to be written by the request.
        VARIANT_BOOL ok = -1;
        EXPECT_EQ((unit->*request)(nullptr, &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_FALSE);
    }
    BSTR text = nullptr;
    EXPECT_EQ(unit->CallersLine(-1, &text), S_OK);
    EXPECT_EQ(Take(text), L"");
    EXPECT_EQ(unit->LoadedMacroName(-1, &text), S_OK);
    EXPECT_EQ(Take(text), L"");
    EXPECT_EQ(unit->ExtensionTypeName(100, &text), S_OK);
    EXPECT_EQ(Take(text), L"");
    ITypeInfo *type = reinterpret_cast<ITypeInfo *>(1);
    EXPECT_EQ(unit->ExtensionType(0, &type), S_OK);
    EXPECT_EQ(type, nullptr);
    // A missing place for the answer is the one case in this test that fails the call itself; a
    // null string going in is accepted and reads back as empty.
    EXPECT_EQ(unit->get_Caption(nullptr), E_POINTER);
    EXPECT_EQ(unit->put_Caption(nullptr), S_OK);
    EXPECT_EQ(unit->get_Caption(&text), S_OK);
    EXPECT_EQ(Take(text), L"");
    EXPECT_EQ(unit->put_StackDepth(-4), S_OK);
    VARIANT_BOOL active = -1;
    EXPECT_EQ(unit->Run(-5, &active), S_OK);
    EXPECT_EQ(active, VARIANT_FALSE);
    EXPECT_EQ(unit->Run(1000, &active), S_OK);
    EXPECT_EQ(unit->Keywords(&text), S_OK);
    EXPECT_FALSE(Take(text).empty());
    // Covers the whole sequence above: neither the refused names nor the idle runs with -5 and
    // 1000 reached the host.
    EXPECT_TRUE(callback.notifications.empty());
}

}  // namespace
