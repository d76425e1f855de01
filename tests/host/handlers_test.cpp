// Handler objects: prototypes read from the host's text, binding to exactly matching
// procedures of later-compiled macros, and calls through the handler on an idle, a
// stopped and a busy unit, as a host drives them through the exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_unit_fixture.h"

namespace {

constexpr wchar_t kEvents[] =
    L"Sub OnClick(X As Integer)\r\n"          // 1
    L"    Debug.Print \"click \" & X\r\n"     // 2
    L"    clicks = clicks + X\r\n"            // 3
    L"End Sub\r\n"                            // 4
    L"Function Area(w As Long, h As Long) As Long\r\n"   // 5
    L"    Area = w * h\r\n"                   // 6
    L"End Function\r\n"                       // 7
    L"Sub OnFail(n As Integer)\r\n"           // 8
    L"    Error n\r\n"                        // 9
    L"End Sub\r\n";                           // 10

// Public: the callback hooks reach the test through its user pointer.
class HandlerTest : public HostUnitTest {
public:
    void SetUp() override {
        HostUnitTest::SetUp();
        callback.macros[L"events.qvb"] = kEvents;
        callback.user = this;
    }
    void TearDown() override {
        for (IDispatch *h : handlers)
            if (h) h->Release();
        VARIANT_BOOL ok;
        unit->HaltAll(&ok);
        HostUnitTest::TearDown();
    }

    IDispatch *Handler(const char *prototype) {
        IDispatch *handler = CU_CreateHandler(unit, prototype);
        handlers.push_back(handler);
        return handler;
    }
    // Calls through CU_HandlerCall with one Integer argument; answers the exception's
    // error number (0 when the call succeeded).
    long Call(IDispatch *handler, short x, std::wstring *description = nullptr) {
        OA_ARG list;
        OA_ArgStart(1, &list);
        OA_ArgAddI2(&list, x);
        EXCEPINFO exception = {};
        long ok = CU_HandlerCall(handler, &list, &exception);
        if (description && exception.bstrDescription) *description = exception.bstrDescription;
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        EXPECT_EQ(ok == 0, exception.wCode != 0 || exception.scode != 0) << ok;
        return ok ? 0 : exception.wCode;
    }
    std::wstring Printed() {
        std::wstring all;
        for (const std::wstring &piece : callback.printed) all += piece;
        return all;
    }
    static HandlerTest &Of(FakeCallBack &self) { return *static_cast<HandlerTest *>(self.user); }
    CODEUNIT Unit() const { return unit; }

    std::vector<IDispatch *> handlers;
};

TEST_F(HandlerTest, PrototypesThatDescribeAProcedureMakeAHandler) {
    const struct {
        const char *text;
        bool handler;
    } cases[] = {
        {"Sub OnClick(X As Integer)", true},
        {"Public Sub OnKey(ByVal key As Long, ByRef shift As Boolean)", true},
        {"Function Total(a As Double) As Currency", true},
        {"Function Named$(a%)", true},
        {"Sub OnAny(Optional a As Variant, Optional b As Variant)", true},
        {"Sub OnList(first As String, ParamArray rest() As Variant)", true},
        {"Sub OnArray(values() As Integer)", true},
        {"Sub NoParameters", true},
        {"Sub", false},
        {"Property Get Value() As Integer", false},
        {"Sub Left(a As Integer)", false},                         // a builtin's name
        {"Sub Untyped(a)", false},                                 // no As type
        {"Function NoResult(a As Integer)", false},
        {"Function Fixed(a As Integer) As String * 4", false},
        {"Sub Late(Optional a As Variant, b As Integer)", false},
        {"Sub OptionalTyped(Optional a As Integer)", false},
        {"Sub Collects(ParamArray rest As Variant)", false},       // not an array
        {"Sub CollectsTyped(ParamArray rest() As Integer)", false},
        {"Sub NotLast(ParamArray rest() As Variant, a As Integer)", false},
        {"Sub ByValArray(ByVal a() As Integer)", false},
        {"Sub Trailing(a As Integer) extra", false},
        {"Sub Unclosed(a As Integer", false},
    };
    for (const auto &c : cases) {
        IDispatch *handler = Handler(c.text);
        EXPECT_EQ(handler != nullptr, c.handler) << c.text;
        if (handler) EXPECT_EQ(CU_HandlerExists(handler), 0) << c.text;
    }
    // The name of a loaded module's procedure is taken.
    ASSERT_TRUE(Load(L"events.qvb"));
    EXPECT_EQ(Handler("Sub OnFail(n As Integer)"), nullptr);
}

TEST_F(HandlerTest, OnlyAnExactSignatureBinds) {
    IDispatch *click = Handler("Sub OnClick(X As Integer)");
    ASSERT_NE(click, nullptr);
    callback.macros[L"long.qvb"] = L"Sub OnClick(X As Long)\r\nEnd Sub\r\n";
    EXPECT_FALSE(Load(L"long.qvb"));
    EXPECT_EQ(QV_ErrorNumber(unit), 10081);
    EXPECT_EQ(CU_HandlerExists(click), 0);
    ASSERT_TRUE(Load(L"events.qvb"));
    EXPECT_EQ(CU_HandlerExists(click), -1);
    callback.macros[L"again.qvb"] = L"Sub OnClick(X As Integer)\r\nEnd Sub\r\n";
    EXPECT_FALSE(Load(L"again.qvb"));
    EXPECT_EQ(QV_ErrorNumber(unit), 10080);
    ASSERT_TRUE(Unload(L"events.qvb"));
    EXPECT_EQ(CU_HandlerExists(click), 0);
}

TEST_F(HandlerTest, ACallOnAnIdleUnitRunsToItsEndFirst) {
    IDispatch *click = Handler("Sub OnClick(X As Integer)");
    ASSERT_TRUE(Load(L"events.qvb"));
    callback.notifications.clear();
    EXPECT_EQ(Call(click, 3), 0);
    EXPECT_EQ(Printed(), L"click 3\r\n");
    EXPECT_EQ(callback.notifications, (std::vector<int>{1, 2}));
    EXPECT_EQ(CU_IsIdle(unit), -1);
}

TEST_F(HandlerTest, EvaluateAnswersTheFunctionsResult) {
    IDispatch *area = Handler("Function Area(w As Long, h As Long) As Long");
    ASSERT_TRUE(Load(L"events.qvb"));
    OA_ARG list;
    OA_ArgStart(2, &list);
    OA_ArgAddI4(&list, 6);
    OA_ArgAddI4(&list, 7);
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(CU_HandlerEvaluate(area, &list, nullptr, &result), -1);
    EXPECT_EQ(V_VT(&result), VT_I4);
    EXPECT_EQ(V_I4(&result), 42);
    VariantClear(&result);
    // A Call of the Function is fine; Evaluate without a result Variant is refused.
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(area->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(area->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST_F(HandlerTest, AnErrorEndsTheCallWithItsNumberAndLine) {
    IDispatch *fail = Handler("Sub OnFail(n As Integer)");
    ASSERT_TRUE(Load(L"events.qvb"));
    std::wstring description;
    EXPECT_EQ(Call(fail, 11, &description), 11);
    EXPECT_EQ(description.rfind(L"Application specific error #11.", 0), 0u) << description;
    EXPECT_NE(description.find(L"[events.qvb|OnFail#  9] Error n"), std::wstring::npos) << description;
    EXPECT_EQ(CU_IsIdle(unit), -1);
    EXPECT_EQ(CU_IsStopped(unit), 0);
}

TEST_F(HandlerTest, RefusalsAnswerTheirErrors) {
    IDispatch *unbound = Handler("Sub Missing(X As Integer)");
    EXPECT_EQ(Call(unbound, 1), 10018);
    IDispatch *click = Handler("Sub OnClick(X As Integer)");
    ASSERT_TRUE(Load(L"events.qvb"));
    // A unit stopped by an unhandled error refuses until it is halted.
    callback.macros[L"C:\\M\\bad.qvb"] = L"Sub Main\r\n    Error 5\r\nEnd Sub\r\n";
    ASSERT_TRUE(Start(L"C:\\M\\bad.qvb"));
    VARIANT_BOOL active;
    unit->Run(0, &active);
    ASSERT_EQ(CU_IsStopped(unit), -1);
    EXPECT_EQ(Call(click, 1), 10200);
}

// A call from inside a statement (its Debug.Print calls the host) is nested: it runs to
// its end there, errors included, and the statement goes on.
TEST_F(HandlerTest, ACallFromInsideAStatementRunsNested) {
    Handler("Sub OnClick(X As Integer)");
    Handler("Sub OnFail(n As Integer)");
    ASSERT_TRUE(Load(L"events.qvb"));
    static long answers[2];
    answers[0] = answers[1] = -1;
    callback.onPrint = [](FakeCallBack &self) {
        if (self.printed.size() != 1) return;
        answers[0] = Of(self).Call(Of(self).handlers[0], 9);
        answers[1] = Of(self).Call(Of(self).handlers[1], 6);
    };
    ASSERT_EQ(RunMain(L"    Debug.Print \"in\"\r\n    Debug.Print \"after\"\r\n"), 0);
    callback.onPrint = nullptr;
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 6);
    EXPECT_EQ(Printed(), L"in\r\nclick 9\r\nafter\r\n");
    EXPECT_EQ(CU_IsIdle(unit), -1);
}

// On a stopped unit the call takes one step and leaves the unit stopped in it; the
// handler call waits, with the host's DoEvents, until the host runs the unit on.
TEST_F(HandlerTest, ACallOnAStoppedUnitWaitsForTheHostToRunIt) {
    IDispatch *click = Handler("Sub OnClick(X As Integer)");
    ASSERT_TRUE(Load(L"events.qvb"));
    callback.macros[L"C:\\M\\main.qvb"] = L"Sub Main\r\n    Stop\r\n    Debug.Print \"main\"\r\nEnd Sub\r\n";
    ASSERT_TRUE(Start(L"C:\\M\\main.qvb"));
    VARIANT_BOOL active;
    unit->Run(0, &active);
    ASSERT_EQ(CU_IsStopped(unit), -1);
    static std::vector<long> seen;
    seen.clear();
    callback.onDoEvents = [](FakeCallBack &self) {
        static bool running = false;
        if (running) return;
        running = true;
        CODEUNIT u = Of(self).Unit();
        seen.push_back(CU_IsStopped(u));
        seen.push_back(CU_LineNum(u));
        CU_Continue(u);
        CU_Run(u, 0);
        running = false;
    };
    EXPECT_EQ(Call(click, 2), 0);
    callback.onDoEvents = nullptr;
    // Stopped at OnClick's header (its first step), then run to the end of everything.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], -1);
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(Printed(), L"click 2\r\nmain\r\n");
    EXPECT_EQ(CU_IsIdle(unit), -1);
}

TEST_F(HandlerTest, StepIntoStopsAtTheProcedureForTheHostToStep) {
    IDispatch *click = Handler("Sub OnClick(X As Integer)");
    ASSERT_TRUE(Load(L"events.qvb"));
    EXPECT_EQ(CU_HandlerStepInto(click), 0);
    CU_HandlerStepIntoPut(click, -1);
    EXPECT_EQ(CU_HandlerStepInto(click), -1);
    static std::vector<long> lines;
    lines.clear();
    // The run loop's own DoEvents comes too, where a Step is refused (the loop runs): the
    // host sees the same line again and steps then.
    callback.onDoEvents = [](FakeCallBack &self) {
        static bool stepping = false;
        if (stepping) return;
        stepping = true;
        CODEUNIT u = Of(self).Unit();
        long line = CU_LineNum(u);
        if (lines.empty() || lines.back() != line) lines.push_back(line);
        CU_Continue(u);
        CU_Step(u);
        stepping = false;
    };
    EXPECT_EQ(Call(click, 4), 0);
    callback.onDoEvents = nullptr;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<long>(lines.begin(), lines.begin() + 3), (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(Printed(), L"click 4\r\n");
}

TEST_F(HandlerTest, StartRunsTheProcedureAsARunOfItsOwn) {
    IDispatch *click = Handler("Sub OnClick(X As Integer)");
    ASSERT_TRUE(Load(L"events.qvb"));
    callback.notifications.clear();
    OA_ARG list;
    OA_ArgStart(1, &list);
    OA_ArgAddI2(&list, 5);
    EXPECT_EQ(CU_HandlerStart(click, &list, nullptr), -1);
    EXPECT_EQ(Printed(), L"click 5\r\n");
    EXPECT_EQ(callback.notifications, (std::vector<int>{1, 2}));
}

// HaltAll while the call waits is deferred until it ends; Shutdown makes it answer
// E_ABORT.
TEST_F(HandlerTest, HaltAllAndShutdownWhileACallWaits) {
    IDispatch *click = Handler("Sub OnClick(X As Integer)");
    ASSERT_TRUE(Load(L"events.qvb"));
    for (bool shutdown : {false, true}) {
        CU_HandlerStepIntoPut(click, -1);
        static bool shut;
        static long answered;
        shut = shutdown;
        answered = 1;
        callback.onDoEvents = [](FakeCallBack &self) {
            CODEUNIT u = Of(self).Unit();
            answered = shut ? CU_Shutdown(u) : CU_HaltAll(u);
        };
        VARIANT argument;
        V_VT(&argument) = VT_I2;
        V_I2(&argument) = 1;
        DISPPARAMS params = {&argument, nullptr, 1, 0};
        EXCEPINFO exception = {};
        HRESULT hr = click->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &exception, nullptr);
        callback.onDoEvents = nullptr;
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        EXPECT_EQ(answered, 0) << "deferred while the call is in progress";
        if (shutdown) {
            EXPECT_EQ(hr, E_ABORT);
        } else {
            EXPECT_EQ(hr, DISP_E_EXCEPTION);
            EXPECT_EQ(exception.wCode, 10202);
        }
        EXPECT_EQ(CU_IsIdle(unit), -1) << shutdown;
    }
    EXPECT_EQ(Printed(), L"");
}

}  // namespace
