// A CodeUnit with a recording callback, and fakes of the pieces the run control meets
// (a run's module, a call frame), for tests of the engine object's internals.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "engine/runtime_error_frame.h"
#include "fake_callback.h"
#include "host/code_unit.h"
#include "host/engine_guard.h"
#include "host/macro_context.h"
#include "engine/run_record.h"

// A module whose Main completes at once (or never, with mainCompletes false).
class FakeModule : public qv::RunModule {
public:
    std::vector<std::string> calls;
    bool mainCompletes = true;
    bool forRun = true;
    std::function<void()> onMain;   // runs inside the step that executes Main
    void AddLoad() override { calls.push_back("AddLoad"); }
    void EndRun() override { calls.push_back("EndRun"); }
    bool LoadedForRun() override { return forRun; }
    void PrepareRun() override { calls.push_back("PrepareRun"); }
    bool ExecuteMain() override {
        calls.push_back("Main");
        if (onMain) onMain();
        return mainCompletes;
    }
};

// A call frame with a fixed statement and an optional handler or host call record.
class FakeFrame : public qv::ErrorFrame, public qv::HostCallRecord {
public:
    FakeFrame *caller = nullptr;
    qv::ErrorHandlerKind handler = qv::ErrorHandlerKind::None;
    int resumePoint = -1;
    bool hostCall = false;
    int unwound = 0;
    int popped = 0;
    int entered = 0;
    long receivedNumber = 0;
    std::wstring receivedText;
    qv::MacroContext *context = nullptr;

    ErrorFrame *Caller() override { return caller; }
    qv::ErrorHandlerKind Handler() override { return handler; }
    int ResumePoint() override { return resumePoint; }
    HostCallRecord *HostCall() override { return hostCall ? this : nullptr; }
    BSTR LineReference() override { return SysAllocString(L"[m|Main#3] x = 1 / 0"); }
    BSTR StatementListing() override { return SysAllocString(L"x = 1 / 0"); }
    BSTR ModuleName() override { return SysAllocString(L"m"); }
    int LineNumber() override { return 3; }
    void UnwindToThis() override {
        ++unwound;
        context->topFrame = this;
    }
    void UnwindAndPop() override {
        ++popped;
        context->topFrame = caller;
        --context->stackDepth;
    }
    void EnterHandler() override { ++entered; }
    void ReceiveError(long number, BSTR description) override {
        receivedNumber = number;
        receivedText = description ? description : L"";
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        unit = qv::CodeUnit::Create(nullptr);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(unit->SetCallBack(&callback), S_OK);
        guard = new qv::EngineGuard(*unit);
        context = unit->Context();
    }
    // No test may leave a condition behind: other tests' loops would see it.
    void TearDown() override {
        EXPECT_EQ(qv::processConditions, 0) << "conditions left pending";
        qv::ClearCondition(0xFF);
        delete guard;
        unit->Release();
        qv::ClearCondition(0xFF);
    }
    qv::RunRecord *StartRun(FakeModule &runModule) {
        return qv::RunRecord::Start(*context, &runModule, nullptr);
    }
    std::vector<int> Notified() {
        std::vector<int> codes = callback.notifications;
        callback.notifications.clear();
        return codes;
    }

    // The modules outlive the unit: destroying it halts the runs that hold them.
    FakeModule module;
    FakeModule inner;
    FakeCallBack callback;
    qv::CodeUnit *unit = nullptr;
    qv::EngineGuard *guard = nullptr;
    qv::MacroContext *context = nullptr;
};
