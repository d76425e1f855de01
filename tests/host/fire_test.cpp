// Fire objects: calls by name that wait for the procedure or queue it on the unit's run,
// with Busy, Succeeded and Result as the host reads them, every refusal, and the count
// of live fire objects that keeps the library in use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_unit_fixture.h"

namespace {

constexpr wchar_t kLibrary[] =
    L"Sub Greet(who As String)\r\n"                 // 1
    L"    Debug.Print \"hello \" & who\r\n"         // 2
    L"End Sub\r\n"                                   // 3
    L"Function Twice(n As Integer) As Integer\r\n"   // 4
    L"    Twice = n * 2\r\n"                         // 5
    L"End Function\r\n"                              // 6
    L"Function Broken(n As Integer) As Integer\r\n"  // 7
    L"    Broken = n \\ (n - n)\r\n"                  // 8
    L"End Function\r\n";                             // 9

class FireTest : public HostUnitTest {
public:
    void SetUp() override {
        HostUnitTest::SetUp();
        callback.macros[L"lib.qvb"] = kLibrary;
        callback.user = this;
        ASSERT_TRUE(Load(L"lib.qvb"));
    }
    void TearDown() override {
        VARIANT_BOOL ok;
        unit->HaltAll(&ok);
        HostUnitTest::TearDown();
        Text(nullptr);
    }

    IDispatch *Fire(short mode) {
        IDispatch *fire = nullptr;
        EXPECT_EQ(unit->Fire(mode, &fire), S_OK);
        EXPECT_NE(fire, nullptr);
        return fire;
    }
    // Invokes a member with the arguments (in written order); answers the HRESULT.
    HRESULT Invoke(IDispatch *fire, DISPID id, std::vector<VARIANT> arguments, VARIANT *result,
                   EXCEPINFO *exception = nullptr, WORD flags = DISPATCH_METHOD) {
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        return fire->Invoke(id, IID_NULL, 0, flags, &params, result, exception, nullptr);
    }
    // A string argument; the test frees it at its end.
    static VARIANT Text(const wchar_t *text) {
        static std::vector<BSTR> kept;
        if (!text) {
            for (BSTR b : kept) SysFreeString(b);
            kept.clear();
        }
        VARIANT v;
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = text ? SysAllocString(text) : nullptr;
        if (text) kept.push_back(V_BSTR(&v));
        return v;
    }
    static VARIANT Number(short n) {
        VARIANT v;
        V_VT(&v) = VT_I2;
        V_I2(&v) = n;
        return v;
    }
    long Property(IDispatch *fire, DISPID id, HRESULT *hr = nullptr) {
        VARIANT result;
        VariantInit(&result);
        HRESULT got = Invoke(fire, id, {}, &result, nullptr, DISPATCH_PROPERTYGET);
        if (hr) *hr = got;
        long value = V_VT(&result) == VT_BOOL ? V_BOOL(&result) : V_VT(&result) == VT_I2 ? V_I2(&result) : -99;
        VariantClear(&result);
        return value;
    }
    std::wstring Printed() {
        std::wstring all;
        for (const std::wstring &piece : callback.printed) all += piece;
        return all;
    }
};

TEST_F(FireTest, WaitModeRunsTheCallBeforeAnswering) {
    IDispatch *fire = Fire(0);
    callback.notifications.clear();
    VARIANT ok;
    EXPECT_EQ(Invoke(fire, 2, {Text(L"Greet"), Text(L"you")}, &ok), S_OK);
    EXPECT_EQ(V_BOOL(&ok), VARIANT_TRUE);
    EXPECT_EQ(Printed(), L"hello you\r\n");
    EXPECT_EQ(callback.notifications, (std::vector<int>{1, 2}));
    EXPECT_EQ(Property(fire, 1), 0);      // Busy
    EXPECT_EQ(Property(fire, 5), -1);     // Succeeded
    EXPECT_EQ(Invoke(fire, 3, {Text(L"Twice"), Number(21)}, &ok), S_OK);
    EXPECT_EQ(Property(fire, 4), 42);     // Result
    // Through the exports.
    OA_ARG list;
    OA_ArgStart(2, &list);
    OA_ArgAddStringA(&list, "Twice");
    OA_ArgAddI2(&list, 4);
    EXPECT_EQ(CU_FireEval(fire, &list), -1);
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(CU_FireResult(fire, &result), -1);
    EXPECT_EQ(V_I2(&result), 8);
    EXPECT_EQ(CU_FireSucceeded(fire), -1);
    EXPECT_EQ(CU_FireBusy(fire), 0);
    fire->Release();
}

TEST_F(FireTest, AnErrorInAWaitedCallIsItsException) {
    IDispatch *fire = Fire(0);
    VARIANT ok;
    EXCEPINFO exception = {};
    EXPECT_EQ(Invoke(fire, 3, {Text(L"Broken"), Number(1)}, &ok, &exception), DISP_E_EXCEPTION);
    EXPECT_EQ(exception.wCode, 10061);
    std::wstring description = exception.bstrDescription ? exception.bstrDescription : L"";
    EXPECT_NE(description.find(L"[lib.qvb|Broken#  8]"), std::wstring::npos) << description;
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    EXPECT_EQ(Property(fire, 5), 0);   // Succeeded
    EXPECT_EQ(CU_IsIdle(unit), -1);
    EXPECT_EQ(CU_IsStopped(unit), 0);
    // No such procedure, or a Sub where a Function is wanted: it does not start.
    exception = {};
    EXPECT_EQ(Invoke(fire, 3, {Text(L"Greet"), Text(L"x")}, &ok, &exception), DISP_E_EXCEPTION);
    EXPECT_EQ(exception.wCode, 10018);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    fire->Release();
}

// Queue mode on an idle unit: the call starts, takes one step and the unit stands
// stopped in it; Busy stays true until the host runs the unit and the call returns.
TEST_F(FireTest, AQueuedCallOnAnIdleUnitWaitsStoppedForTheHost) {
    IDispatch *fire = Fire(1);
    callback.notifications.clear();
    VARIANT ok;
    EXPECT_EQ(Invoke(fire, 3, {Text(L"Twice"), Number(5)}, &ok), S_OK);
    EXPECT_EQ(V_BOOL(&ok), VARIANT_TRUE);
    std::vector<int> seen;
    for (int code : callback.notifications)
        if (code == 1 || code == 3) seen.push_back(code);
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    EXPECT_EQ(CU_IsStopped(unit), -1);
    EXPECT_EQ(CU_LineNum(unit), 4);
    EXPECT_EQ(Property(fire, 1), -1);   // Busy
    HRESULT hr = S_OK;
    Property(fire, 5, &hr);
    EXPECT_EQ(hr, E_FAIL);
    Property(fire, 4, &hr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(Invoke(fire, 2, {Text(L"Greet"), Text(L"x")}, &ok), E_FAIL);   // busy
    EXPECT_EQ(CU_Continue(unit), -1);
    EXPECT_EQ(CU_Run(unit, 0), 0);
    EXPECT_EQ(Property(fire, 1), 0);
    EXPECT_EQ(Property(fire, 5), -1);
    EXPECT_EQ(Property(fire, 4), 10);
    EXPECT_EQ(CU_IsIdle(unit), -1);
    fire->Release();
}

TEST_F(FireTest, AQueuedCallOutlivesTheHostsReference) {
    IDispatch *fire = Fire(1);
    VARIANT ok;
    EXPECT_EQ(Invoke(fire, 2, {Text(L"Greet"), Text(L"later")}, &ok), S_OK);
    fire->Release();
    EXPECT_EQ(CU_Continue(unit), -1);
    CU_Run(unit, 0);
    EXPECT_EQ(Printed(), L"hello later\r\n");
    EXPECT_EQ(CU_IsIdle(unit), -1);
}

TEST_F(FireTest, MalformedCallsAndRefusals) {
    IDispatch *fire = Fire(0);
    VARIANT ok;
    EXPECT_EQ(Invoke(fire, 2, {}, &ok), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Invoke(fire, 2, {Text(L"Greet")}, &ok, nullptr, DISPATCH_PROPERTYGET), DISP_E_TYPEMISMATCH);
    VARIANT argument = Text(L"Greet");
    DISPID named = 0;
    DISPPARAMS withNames = {&argument, &named, 1, 1};
    EXPECT_EQ(fire->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &withNames, &ok, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    EXPECT_EQ(Invoke(fire, 9, {}, &ok), DISP_E_MEMBERNOTFOUND);
    UINT count = 1;
    EXPECT_EQ(fire->GetTypeInfoCount(&count), E_NOTIMPL);
    const wchar_t *names[] = {L"succeeded", L"Other"};
    DISPID ids[1] = {0};
    EXPECT_EQ(fire->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR *>(&names[0]), 1, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(fire->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR *>(&names[1]), 1, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], -1);
    // A unit stopped by an unhandled error refuses with 10200.
    callback.macros[L"C:\\M\\bad.qvb"] = L"Sub Main\r\n    Error 5\r\nEnd Sub\r\n";
    ASSERT_TRUE(Start(L"C:\\M\\bad.qvb"));
    CU_Run(unit, 0);
    EXCEPINFO exception = {};
    EXPECT_EQ(Invoke(fire, 2, {Text(L"Greet"), Text(L"x")}, &ok, &exception), DISP_E_EXCEPTION);
    EXPECT_EQ(exception.wCode, 10200);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    fire->Release();
}

// From inside a statement (a callback of Debug.Print) a waited call runs there to its
// end; a queued one is refused with 10201.
TEST_F(FireTest, CallsFromInsideAStatement) {
    static IDispatch *fires[2];
    static long answers[2];
    fires[0] = Fire(0);
    fires[1] = Fire(1);
    answers[0] = answers[1] = -1;
    callback.onPrint = [](FakeCallBack &self) {
        if (self.printed.size() != 1) return;
        for (int i = 0; i < 2; ++i) {
            VARIANT arguments[2] = {Text(L"from inside"), Text(L"Greet")};   // reversed
            DISPPARAMS params = {arguments, nullptr, 2, 0};
            EXCEPINFO exception = {};
            VARIANT ok;
            HRESULT hr = fires[i]->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, &ok, &exception, nullptr);
            answers[i] = hr == DISP_E_EXCEPTION ? exception.wCode : hr;
            SysFreeString(exception.bstrSource);
            SysFreeString(exception.bstrDescription);
        }
    };
    ASSERT_EQ(RunMain(L"    Debug.Print \"in\"\r\n    Debug.Print \"after\"\r\n"), 0);
    callback.onPrint = nullptr;
    EXPECT_EQ(answers[0], S_OK);
    EXPECT_EQ(answers[1], 10201);
    EXPECT_EQ(Printed(), L"in\r\nhello from inside\r\nafter\r\n");
    fires[0]->Release();
    fires[1]->Release();
}

// A fire object keeps the library in use after its unit's last reference is gone.
TEST(FireObjects, CountForTheLibraryInUse) {
    if (QV_CodeClassLock(0)) GTEST_SKIP() << "another object of this process keeps the library in use";
    CODEUNIT created = QV_CreateCodeUnit();
    ASSERT_NE(created, nullptr);
    auto *unit = static_cast<ICodeUnit *>(created);
    IDispatch *fire = nullptr;
    ASSERT_EQ(unit->Fire(0, &fire), S_OK);
    unit->Release();
    EXPECT_TRUE(QV_CodeClassLock(0));
    fire->Release();
    EXPECT_FALSE(QV_CodeClassLock(0));
}

}  // namespace
