// The EngineGuard and host callback scopes, the out-of-memory state, the timer window
// and a run requested from inside another unit's step.
#include "engine_fixture.h"

#include <float.h>

#include "host/engine_state.h"
#include "host/memory_reserve.h"
#include "core/library_instance.h"
#include "quorvel.h"

using Codes = std::vector<int>;

namespace {

constexpr unsigned kMask = _MCW_EM | _MCW_RC | _MCW_PC | _MCW_IC;

unsigned FloatControl() { return _control87(0, 0) & kMask; }

using GuardTest = EngineTest;

TEST_F(GuardTest, FloatControlIsTheEnginesInsideAndTheHostsOutside) {
    delete guard;
    guard = nullptr;
    unsigned original = FloatControl();
    unsigned host = _MCW_EM | _RC_CHOP | _PC_64;
    _control87(host, kMask);
    {
        qv::EngineGuard inside(*unit);
        EXPECT_EQ(FloatControl(), qv::EngineFloatControl());
        EXPECT_EQ(qv::CurrentMacroContext(), context);
        {
            qv::HostCallbackScope scope(*context);
            EXPECT_EQ(FloatControl(), host);
            EXPECT_EQ(qv::CurrentMacroContext(), nullptr);
            EXPECT_EQ(context->hostCallbackDepth, 1);
        }
        EXPECT_EQ(FloatControl(), qv::EngineFloatControl());
        EXPECT_EQ(context->hostCallbackDepth, 0);
    }
    EXPECT_EQ(FloatControl(), host);
    EXPECT_EQ(qv::CurrentMacroContext(), nullptr);
    _control87(original, kMask);
}

TEST_F(GuardTest, GuardsOfTwoUnitsNestAndRestoreTheCurrentContext) {
    qv::CodeUnit *other = qv::CodeUnit::Create(nullptr);
    ASSERT_NE(other, nullptr);
    {
        qv::EngineGuard nested(*other);
        EXPECT_EQ(qv::CurrentMacroContext(), other->Context());
        qv::SetCondition(qv::kDeferredCommand);
        EXPECT_EQ(other->Context()->conditions, qv::kDeferredCommand);
    }
    EXPECT_EQ(qv::CurrentMacroContext(), context);
    EXPECT_FALSE(qv::ConditionPending());   // the other context's bit stays with it
    other->Release();
}

int boxes = 0;
void CountBox() { ++boxes; }

TEST_F(GuardTest, OutOfMemoryAnswersEveryGuardedOperationAndShowsOneBox) {
    delete guard;
    guard = nullptr;
    qv::OutOfMemoryBox previous = qv::SetOutOfMemoryBox(CountBox);
    EXPECT_FALSE(qv::OutOfMemory());
    EXPECT_TRUE(qv::ReleaseReserveBlock());
    EXPECT_TRUE(qv::ReleaseReserveBlock());
    EXPECT_FALSE(qv::ReleaseReserveBlock());   // both gone: the allocation fails
    BSTR text = nullptr;
    EXPECT_EQ(unit->get_Caption(&text), E_OUTOFMEMORY);
    VARIANT_BOOL flag = 0;
    EXPECT_EQ(unit->IsIdle(&flag), E_OUTOFMEMORY);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(qv::ConditionSet(qv::kOutOfMemory));
    EXPECT_EQ(unit->Version(&text), S_OK);   // unguarded
    SysFreeString(text);
    EXPECT_EQ(unit->get_DoEvents(&flag), S_OK);
    // Put the reserve back so that the other tests run with memory.
    ASSERT_TRUE(qv::AllocateReserve());
    {
        // The bit is process-wide and kept by every guard: clear it in the context too.
        qv::EngineGuard inside(*unit);
        qv::ClearCondition(qv::kOutOfMemory);
    }
    qv::SetOutOfMemoryBox(previous);
    EXPECT_EQ(unit->IsIdle(&flag), S_OK);
    EXPECT_FALSE(qv::ConditionPending());
}

TEST_F(GuardTest, TimerWindowDestroysItselfAtItsFirstTimerMessage) {
    HWND window = CreateWindowExW(0, L"_QuorvelBasicTimerWindow", L"", WS_OVERLAPPED, 0, 0, 0,
                                  0, nullptr, nullptr, qv::LibraryInstance(), nullptr);
    ASSERT_NE(window, nullptr);
    SendMessageW(window, WM_TIMER, 1, 0);
    EXPECT_FALSE(IsWindow(window));
}

// The host asks unit B to run from inside a statement of unit A: B is parked as A's
// waiting unit and runs when A's step ends, never inside it.
TEST_F(GuardTest, RunRequestedInsideAnotherUnitsStepWaitsForTheStep) {
    delete guard;
    guard = nullptr;
    qv::CodeUnit *other = qv::CodeUnit::Create(nullptr);
    ASSERT_NE(other, nullptr);
    FakeCallBack otherCallback;
    other->SetCallBack(&otherCallback);
    FakeModule otherModule;
    {
        qv::EngineGuard a(*unit);
        ASSERT_NE(StartRun(module), nullptr);
    }
    {
        qv::EngineGuard b(*other);
        ASSERT_NE(qv::RunRecord::Start(*other->Context(), &otherModule, nullptr), nullptr);
    }
    std::vector<std::string> seenInside;
    VARIANT_BOOL parkedActive = 0;
    module.onMain = [&] {
        qv::HostCallbackScope scope(*context);
        other->Run(0, &parkedActive);
        seenInside = otherModule.calls;
    };
    VARIANT_BOOL active = -1;
    EXPECT_EQ(unit->Run(0, &active), S_OK);
    EXPECT_EQ(active, VARIANT_FALSE);
    EXPECT_EQ(parkedActive, VARIANT_TRUE);
    EXPECT_EQ(seenInside, (std::vector<std::string>{"AddLoad", "PrepareRun"}));
    EXPECT_EQ(otherModule.calls.back(), "EndRun");
    EXPECT_EQ(otherCallback.notifications, (Codes{1, 2}));
    EXPECT_EQ(callback.notifications, (Codes{1, 2}));
    other->Release();
}

// Completes at its n-th step: a statement that keeps its macro busy for a few turns.
struct CountDown : qv::CodeObject {
    int left = 3;
    bool Step(qv::Progress &) override { return --left == 0; }
    void Destroy() override {}
};

// The host runs unit B from unit A's DoEvents, between A's steps: B drives the thread
// with A as its predecessor, and the two take turns until B is done.
TEST_F(GuardTest, RunFromTheHostsDoEventsSharesTheThread) {
    delete guard;
    guard = nullptr;
    static qv::CodeUnit *other;
    other = qv::CodeUnit::Create(nullptr);
    ASSERT_NE(other, nullptr);
    FakeCallBack otherCallback;
    other->SetCallBack(&otherCallback);
    FakeModule otherModule;
    CountDown work;
    otherModule.mainCompletes = false;
    otherModule.onMain = [&] {
        other->Context()->continuation->AddPending(qv::Progress{&work, qv::kStateStart});
    };
    {
        qv::EngineGuard a(*unit);
        ASSERT_NE(StartRun(module), nullptr);
    }
    {
        qv::EngineGuard b(*other);
        ASSERT_NE(qv::RunRecord::Start(*other->Context(), &otherModule, nullptr), nullptr);
    }
    static VARIANT_BOOL otherActive;
    otherActive = -1;
    callback.onDoEvents = [](FakeCallBack &self) {
        self.onDoEvents = nullptr;
        other->Run(0, &otherActive);
    };
    VARIANT_BOOL active = -1;
    EXPECT_EQ(unit->Run(0, &active), S_OK);
    EXPECT_EQ(active, VARIANT_FALSE);
    EXPECT_EQ(otherActive, VARIANT_FALSE);
    EXPECT_EQ(work.left, 0);
    EXPECT_EQ(otherCallback.notifications, (Codes{1, 2}));
    EXPECT_EQ(qv::DrivingContext(), nullptr);
    EXPECT_EQ(other->Context()->predecessor, nullptr);
    other->Release();
}

}  // namespace
