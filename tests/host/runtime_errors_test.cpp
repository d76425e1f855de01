// Run-time and compile errors as a host sees them: the error record after a run, the
// notifications of the unhandled-error report, handlers in callers, compile error limits.
#include <algorithm>
#include <string>
#include <vector>

#include "host_unit_fixture.h"

namespace {

using Codes = std::vector<int>;

class RuntimeErrorsTest : public HostUnitTest {
protected:
    // Continue goes on (notification 4) and Run takes the macro to its end, printing only
    // the given line.
    void ContinueToTheEnd(const wchar_t *printed) {
        VARIANT_BOOL ok = 7;
        EXPECT_EQ(unit->Continue(&ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
        EXPECT_EQ(Notified(), (Codes{4}));
        callback.printed.clear();
        EXPECT_EQ(unit->Run(0, &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_FALSE);
        EXPECT_EQ(callback.printed, (std::vector<std::wstring>{printed}));
        EXPECT_TRUE(Flag(&ICodeUnit::IsIdle));
    }
    std::wstring Text(HRESULT (STDMETHODCALLTYPE ICodeUnit::*get)(BSTR *)) {
        BSTR text = nullptr;
        EXPECT_EQ((unit->*get)(&text), S_OK);
        return Take(text);
    }
    short Number(HRESULT (STDMETHODCALLTYPE ICodeUnit::*get)(short *)) {
        short value = -7;
        EXPECT_EQ((unit->*get)(&value), S_OK);
        return value;
    }
    bool Flag(HRESULT (STDMETHODCALLTYPE ICodeUnit::*get)(VARIANT_BOOL *)) {
        VARIANT_BOOL value = 7;
        EXPECT_EQ((unit->*get)(&value), S_OK);
        return value == VARIANT_TRUE;
    }
    // Starts the macro and runs it; answers whether it was still active afterwards.
    bool StartAndRun(const std::wstring &source) {
        callback.macros[L"m.qvb"] = source;
        EXPECT_TRUE(Start(L"m.qvb"));
        VARIANT_BOOL active = 7;
        EXPECT_EQ(unit->Run(0, &active), S_OK);
        return active == VARIANT_TRUE;
    }
    Codes Notified() {
        Codes codes = callback.notifications;
        callback.notifications.clear();
        return codes;
    }
    void HaltAll() {
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->HaltAll(&ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
    }
};

// An unhandled error: notification 5 with the record, then 3 and 0; the unit stays
// stopped at the line and Continue reports the same error again.
TEST_F(RuntimeErrorsTest, UnhandledErrorIsReportedAndRepeatedByContinue) {
    struct Case {
        const wchar_t *source;
        int number;
        const wchar_t *description;
        short line;
        const wchar_t *lineText;
    };
    const Case cases[] = {
        {L"Sub Main\r\n  x = 1\r\n  Error 10061\r\nEnd Sub\r\n", 10061, L"Divide by zero.", 3,
         L"Error 10061%"},
        {L"Sub Main\r\n  Error 31000\r\nEnd Sub\r\n", 31000,
         L"Application specific error #31000.", 2, L"Error 31000%"},
        {L"Sub Inner\r\n  y = 1 / z\r\nEnd Sub\r\nSub Main\r\n  Inner\r\nEnd Sub\r\n", 10061,
         L"Divide by zero.", 2, L"y = 1% / z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        Notified();
        EXPECT_FALSE(StartAndRun(c.source));
        Codes codes = Notified();
        ASSERT_GE(codes.size(), 3u);
        EXPECT_EQ(Codes(codes.end() - 3, codes.end()), (Codes{5, 3, 0}));
        EXPECT_EQ(QV_ErrorNumber(unit), c.number);
        EXPECT_EQ(Text(&ICodeUnit::get_ErrorDesc), c.description);
        EXPECT_EQ(Number(&ICodeUnit::ErrorLineNum), c.line);
        EXPECT_EQ(Number(&ICodeUnit::ErrorOffset), -1);
        EXPECT_EQ(Text(&ICodeUnit::ErrorLine), c.lineText);
        EXPECT_EQ(Text(&ICodeUnit::ErrorMacroName), L"m.qvb");
        EXPECT_TRUE(Flag(&ICodeUnit::IsStopped));
        EXPECT_EQ(Number(&ICodeUnit::get_LineNum), c.line);
        VARIANT_BOOL ok = 7;
        EXPECT_EQ(unit->Continue(&ok), S_OK);
        EXPECT_EQ(ok, VARIANT_FALSE);
        EXPECT_EQ(Notified(), (Codes{5}));
        EXPECT_TRUE(Flag(&ICodeUnit::IsStopped));
        EXPECT_EQ(Text(&ICodeUnit::get_ErrorDesc), c.description);
        // Run does nothing while stopped.
        VARIANT_BOOL active = 7;
        EXPECT_EQ(unit->Run(0, &active), S_OK);
        EXPECT_EQ(active, VARIANT_FALSE);
        EXPECT_TRUE(Notified().empty());
        HaltAll();
        EXPECT_TRUE(Flag(&ICodeUnit::IsIdle));
    }
}

// An error in a procedure called by one with On Error GoTo: the callee's frame goes and
// the caller goes on at its label, with Err set; the first error wins until dispatched.
TEST_F(RuntimeErrorsTest, HandlerOfACallerTakesTheError) {
    EXPECT_FALSE(StartAndRun(
        L"Sub Inner\r\n  Error 10062\r\n  Debug.Print \"after\"\r\nEnd Sub\r\n"
        L"Sub Main\r\n  On Error GoTo Trap\r\n  Inner\r\n  Debug.Print \"back\"\r\n"
        L"  Exit Sub\r\nTrap:\r\n  Debug.Print Err\r\nEnd Sub\r\n"));
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"10062&\r\n"}));
    Codes codes = Notified();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 5), 0);
    EXPECT_TRUE(Flag(&ICodeUnit::IsIdle));
}

// Compile errors: one per source line, at most the error limit per module, each
// reported with its line and the column of its token.
TEST_F(RuntimeErrorsTest, CompileErrorsAreLimitedAndPlaced) {
    struct Case {
        short limit;
        const wchar_t *source;
        int reports;
        short line;
        short offset;   // of the token the error was found at
        const wchar_t *lineText;
    };
    const Case cases[] = {
        {5, L"Sub Main\r\n  x = 1 +\r\n  y = ) ( )\r\nEnd Sub\r\n", 2, 3, 6, L"  y = ) ( )"},
        {5, L"Sub Main\r\n\tx = 1 + * 2\r\nEnd Sub\r\n", 1, 2, 9, L"\tx = 1 + * 2"},
        {5, L"Sub Main\r\n  y = ) ( ) + ) * (\r\nEnd Sub\r\n", 1, 2, 6,
         L"  y = ) ( ) + ) * ("},
        {1, L"Sub Main\r\n  x = 1 +\r\n  y = ) ( )\r\nEnd Sub\r\n", 1, 2, 9, L"  x = 1 +"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(unit->put_ErrorLimit(c.limit), S_OK);
        callback.macros[L"bad.qvb"] = c.source;
        Notified();
        EXPECT_FALSE(Load(L"bad.qvb"));
        Codes codes = Notified();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 5), c.reports);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), 0);
        // The record holds the last report.
        EXPECT_EQ(Number(&ICodeUnit::ErrorLineNum), c.line);
        EXPECT_EQ(Number(&ICodeUnit::ErrorOffset), c.offset);
        EXPECT_EQ(Text(&ICodeUnit::ErrorLine), c.lineText);
        EXPECT_EQ(Text(&ICodeUnit::ErrorMacroName), L"bad.qvb");
        EXPECT_FALSE(IsMacro(L"bad.qvb"));
        EXPECT_TRUE(Flag(&ICodeUnit::IsIdle));
    }
}

// The record lives until the next load, outermost evaluation or ErrorDesc put.
TEST_F(RuntimeErrorsTest, TheRecordIsClearedByALoad) {
    callback.macros[L"lib.qvb"] = L"Sub Go\r\nEnd Sub\r\n";
    EXPECT_FALSE(StartAndRun(L"Sub Main\r\n  Error 10061\r\nEnd Sub\r\n"));
    HaltAll();
    EXPECT_EQ(QV_ErrorNumber(unit), 10061);
    EXPECT_TRUE(Load(L"lib.qvb"));
    EXPECT_EQ(QV_ErrorNumber(unit), 0);
    EXPECT_EQ(Text(&ICodeUnit::get_ErrorDesc), L"");
    EXPECT_EQ(Text(&ICodeUnit::ErrorLine), L"");
    EXPECT_EQ(Text(&ICodeUnit::ErrorMacroName), L"");
    EXPECT_EQ(Number(&ICodeUnit::ErrorLineNum), 0);
    EXPECT_EQ(Number(&ICodeUnit::ErrorOffset), -1);
    EXPECT_TRUE(Unload(L"lib.qvb"));
}

// Halt with an error in an inner run ends that run and the error stop with it: the
// outer run is stopped, Continue resumes it and it runs to its end.
TEST_F(RuntimeErrorsTest, HaltOfAFailedInnerRunEndsTheErrorStop) {
    callback.macros[L"inner.qvb"] = L"Sub Main\r\n  Error 10061\r\nEnd Sub\r\n";
    EXPECT_FALSE(StartAndRun(
        L"Sub Main\r\n  MacroRun \"inner.qvb\"\r\n  Debug.Print \"outer\"\r\nEnd Sub\r\n"));
    EXPECT_EQ(QV_ErrorNumber(unit), 10061);
    EXPECT_EQ(Text(&ICodeUnit::ErrorMacroName), L"inner.qvb");
    VARIANT_BOOL ok = 7;
    EXPECT_EQ(unit->Halt(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_TRUE(Flag(&ICodeUnit::IsStopped));
    Notified();
    ContinueToTheEnd(L"outer\r\n");
}

// Requests the host makes from inside a statement (here its Debug.Print callback) wait
// for the end of that statement: notification 8 at once, the effect after the step.
TEST_F(RuntimeErrorsTest, RequestsFromInsideAStepAreDeferred) {
    struct Case {
        const char *what;
        void (*request)(ICodeUnit *unit, VARIANT_BOOL *answer);
        Codes afterStep;   // notifications from the request on
        bool idle;
        std::vector<std::wstring> printed;
    };
    const Case cases[] = {
        {"Stop", [](ICodeUnit *u, VARIANT_BOOL *a) { u->Stop(a); }, {8, 3}, false, {L"a\r\n"}},
        {"HaltAll", [](ICodeUnit *u, VARIANT_BOOL *a) { u->HaltAll(a); }, {8, 3, 10, 2, 13}, true,
         {L"a\r\n"}},
        {"StackDepth 0", [](ICodeUnit *u, VARIANT_BOOL *) { u->put_StackDepth(0); }, {8, 10, 2},
         true, {L"a\r\n"}},
        {"Run", [](ICodeUnit *u, VARIANT_BOOL *a) { u->Run(0, a); }, {10, 2}, true,
         {L"a\r\n", L"b\r\n"}},
    };
    struct Seen {
        ICodeUnit *unit;
        const Case *c;
        VARIANT_BOOL paused = 0;
        VARIANT_BOOL answer = 7;
        size_t at = 0;
        bool done = false;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen{unit, &c};
        callback.user = &seen;
        callback.printed.clear();
        callback.onPrint = [](FakeCallBack &self) {
            auto *s = static_cast<Seen *>(self.user);
            if (s->done) return;
            s->done = true;
            s->unit->IsPaused(&s->paused);
            s->at = self.notifications.size();
            s->c->request(s->unit, &s->answer);
        };
        Notified();
        StartAndRun(L"Sub Main\r\n  Debug.Print \"a\"\r\n  Debug.Print \"b\"\r\nEnd Sub\r\n");
        callback.onPrint = nullptr;
        EXPECT_EQ(seen.paused, VARIANT_TRUE);
        Codes codes = Notified();
        EXPECT_EQ(Codes(codes.begin() + static_cast<long>(seen.at), codes.end()), c.afterStep);
        EXPECT_EQ(Flag(&ICodeUnit::IsIdle), c.idle);
        EXPECT_EQ(callback.printed, c.printed);
        if (!c.idle) HaltAll();
    }
}

// The host's DoEvents is called between statements only with the do-events flag set; a
// Stop it asks for there stops the macro at once.
TEST_F(RuntimeErrorsTest, DoEventsFollowsTheFlag) {
    const std::wstring source =
        L"Sub Main\r\n  For i = 1 To 3\r\n    Wait 0.15\r\n  Next i\r\n  Debug.Print \"end\"\r\nEnd Sub\r\n";
    EXPECT_EQ(unit->put_DoEvents(VARIANT_FALSE), S_OK);
    callback.doEventsCalls = 0;
    EXPECT_FALSE(StartAndRun(source));
    EXPECT_EQ(callback.doEventsCalls, 0);
    EXPECT_EQ(unit->put_DoEvents(VARIANT_TRUE), S_OK);
    struct Seen {
        ICodeUnit *unit;
    } seen{unit};
    callback.user = &seen;
    callback.onDoEvents = [](FakeCallBack &self) {
        VARIANT_BOOL ok = 0;
        static_cast<Seen *>(self.user)->unit->Stop(&ok);
    };
    callback.printed.clear();
    Notified();
    StartAndRun(source);
    callback.onDoEvents = nullptr;
    EXPECT_GE(callback.doEventsCalls, 1);
    EXPECT_TRUE(Flag(&ICodeUnit::IsStopped));
    EXPECT_TRUE(callback.printed.empty());
    HaltAll();
}

// The road of a macro: loaded (9), active (1), unloaded (10), idle (2).
TEST_F(RuntimeErrorsTest, RunAfterStartEndsIdleWithTheNotificationsInOrder) {
    VARIANT_BOOL active = 7;
    EXPECT_EQ(unit->Run(0, &active), S_OK);
    EXPECT_EQ(active, VARIANT_FALSE);
    EXPECT_TRUE(Notified().empty());
    EXPECT_FALSE(StartAndRun(L"Sub Main\r\n  x = 1\r\nEnd Sub\r\n"));
    EXPECT_EQ(Notified(), (Codes{9, 1, 10, 2}));
    EXPECT_TRUE(Flag(&ICodeUnit::IsIdle));
    EXPECT_EQ(QV_ErrorNumber(unit), 0);
}

// A procedure the host calls while a macro runs handles the errors of what it calls
// itself; one it does not handle fails the call with the record filled, and no report
// reaches the host.
TEST_F(RuntimeErrorsTest, HostCallOfAProcedureWithAHandler) {
    callback.macros[L"lib.qvb"] =
        L"Sub Inner\r\n  Error 10061\r\nEnd Sub\r\n"
        L"Sub Careful\r\n  On Error Resume Next\r\n  Inner\r\n  Debug.Print \"on \" & Err\r\nEnd Sub\r\n"
        L"Sub Careless\r\n  Inner\r\n  Debug.Print \"not here\"\r\nEnd Sub\r\n";
    callback.macros[L"m.qvb"] = L"Sub Main\r\nEnd Sub\r\n";
    ASSERT_TRUE(Load(L"lib.qvb"));
    ASSERT_TRUE(Start(L"m.qvb"));
    Notified();
    struct Case {
        const wchar_t *name;
        VARIANT_BOOL ok;
        int number;
        std::vector<std::wstring> printed;
    };
    const Case cases[] = {{L"Careful", VARIANT_TRUE, 0, {L"on 10061\r\n"}},
                          {L"Careless", VARIANT_FALSE, 10061, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        callback.printed.clear();
        BSTR name = SysAllocString(c.name);
        VARIANT_BOOL ok = 7;
        EXPECT_EQ(unit->Call0(name, &ok), S_OK);
        SysFreeString(name);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(QV_ErrorNumber(unit), c.number);
        EXPECT_EQ(callback.printed, c.printed);
    }
    Codes codes = Notified();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 5), 0);
    HaltAll();
    EXPECT_TRUE(Unload(L"lib.qvb"));
}

}  // namespace

namespace {

class StoppedAtErrorTest : public RuntimeErrorsTest {
protected:
    void SetUp() override {
        RuntimeErrorsTest::SetUp();
        StopAtTheError();
    }
    void StopAtTheError() {
        EXPECT_FALSE(StartAndRun(L"Sub Inner\r\n  y = 1 / z\r\nEnd Sub\r\nSub Main\r\n"
                                 L"  Inner\r\n  Debug.Print \"on\"\r\nEnd Sub\r\n"));
        Notified();
    }
    void TearDown() override {
        VARIANT_BOOL ok = 0;
        unit->HaltAll(&ok);
        RuntimeErrorsTest::TearDown();
    }
};

// The queries of a macro stopped at an error in a called procedure.
TEST_F(StoppedAtErrorTest, FramesAreQueriedByDepth) {
    const std::pair<short, const wchar_t *> lines[] = {
        {0, L"[m.qvb|Inner#  2] y = 1% / z"}, {1, L"[m.qvb|Main#  5] Inner"}, {2, L""}, {-1, L""}};
    for (const auto &[depth, expected] : lines) {
        BSTR text = nullptr;
        EXPECT_EQ(unit->CallersLine(depth, &text), S_OK);
        EXPECT_EQ(Take(text), expected) << "depth " << depth;
    }
    EXPECT_EQ(Text(&ICodeUnit::CurrentLine), lines[0].second);
    EXPECT_EQ(Number(&ICodeUnit::get_StackDepth), 2);
    EXPECT_EQ(Number(&ICodeUnit::get_LineNum), 2);
    EXPECT_EQ(Text(&ICodeUnit::MacroName), L"m.qvb");
}

// StackDepth put and LineNum put end the stopped-by-error state: Continue then resumes.
TEST_F(StoppedAtErrorTest, MovingTheNextStatementEndsTheErrorStop) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        if (way == 1) {
            StopAtTheError();
            EXPECT_EQ(unit->put_LineNum(3), S_OK);
        } else {
            EXPECT_EQ(unit->put_StackDepth(1), S_OK);
            EXPECT_EQ(Number(&ICodeUnit::get_StackDepth), 1);
            EXPECT_EQ(Number(&ICodeUnit::get_LineNum), 5);
        }
        ContinueToTheEnd(L"on\r\n");
    }
}

// While the error is being reported the host may call back in: evaluations and calls
// are refused and leave the record it is reading alone.
TEST_F(RuntimeErrorsTest, CallsDuringTheReportLeaveTheRecord) {
    struct Seen {
        ICodeUnit *unit;
        std::wstring evaluated = L"unset";
        VARIANT_BOOL called = 7;
        VARIANT_BOOL loaded = 7;
        VARIANT_BOOL halted = 7;
        int reports = 0;
    } seen{unit};
    callback.macros[L"other.qvb"] = L"Sub Go\r\nEnd Sub\r\n";
    callback.user = &seen;
    callback.onNotify = [](FakeCallBack &self, int code) {
        auto *s = static_cast<Seen *>(self.user);
        if (code != 5 || s->reports++ > 0) return;
        BSTR expression = SysAllocString(L"1 + 1");
        BSTR text = nullptr;
        s->unit->get_Evaluate(expression, 0, &text);
        s->evaluated = Take(text);
        SysFreeString(expression);
        BSTR name = SysAllocString(L"Inner");
        s->unit->Call0(name, &s->called);
        SysFreeString(name);
        name = SysAllocString(L"other.qvb");
        s->unit->Load(name, &s->loaded);
        SysFreeString(name);
        s->unit->HaltAll(&s->halted);
    };
    EXPECT_FALSE(StartAndRun(L"Sub Inner\r\nEnd Sub\r\nSub Main\r\n  Error 10061\r\nEnd Sub\r\n"));
    callback.onNotify = nullptr;
    EXPECT_EQ(seen.evaluated, L"");
    EXPECT_EQ(seen.called, VARIANT_FALSE);
    EXPECT_EQ(seen.loaded, VARIANT_FALSE);
    EXPECT_EQ(seen.halted, VARIANT_FALSE);
    EXPECT_FALSE(IsMacro(L"other.qvb"));
    EXPECT_EQ(seen.reports, 1);
    EXPECT_EQ(QV_ErrorNumber(unit), 10061);
    EXPECT_EQ(Text(&ICodeUnit::get_ErrorDesc), L"Divide by zero.");
    EXPECT_EQ(Number(&ICodeUnit::ErrorLineNum), 4);
    EXPECT_TRUE(Flag(&ICodeUnit::IsStopped));
    HaltAll();
}

}  // namespace
