// The MacroContext's state machine, the run driver and the condition check, driven
// with fake runs and frames through a recording callback.
#include "engine_fixture.h"

#include "engine/runtime_error.h"

using qv::CommandCode;
using qv::CommandResult;
using qv::RunState;
using Codes = std::vector<int>;

namespace {

using RunControlTest = EngineTest;

// Without a run there is nothing to drive: both commands answer Idle and the callback stays
// silent.
TEST_F(RunControlTest, RunOnIdleDoesNothing) {
    EXPECT_EQ(context->Command(CommandCode::RunToDepth, 0), CommandResult::Idle);
    EXPECT_EQ(context->Command(CommandCode::StepLine), CommandResult::Idle);
    EXPECT_EQ(Notified(), Codes{});
}

// Follows one run from start to end. StartRun makes the context Active, and the RunToDepth command
// drives the module until no run is left. The order of the recorded calls matters: loading and
// preparation come before Main, and EndRun after it.
TEST_F(RunControlTest, RunRecordRunsMainAndEndsIdle) {
    ASSERT_NE(StartRun(module), nullptr);
    EXPECT_EQ(context->State(), RunState::Active);
    EXPECT_EQ(context->Command(CommandCode::RunToDepth, 0), CommandResult::Idle);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(Notified(), (Codes{1, 2}));
    EXPECT_EQ(module.calls, (std::vector<std::string>{"AddLoad", "PrepareRun", "Main", "EndRun"}));
    EXPECT_EQ(context->currentRun, nullptr);
    EXPECT_EQ(context->continuation->Depth(), 0u);
}

TEST_F(RunControlTest, HaltWithNestedRunsEndsOnlyTheInnerOne) {
    qv::RunRecord *outer = StartRun(module);
    ASSERT_NE(StartRun(inner), nullptr);
    // Halt ends one run per command. Here the outer run remains, so the context is left Stopped
    // instead of Idle, and the outer record is current again.
    EXPECT_EQ(context->Command(CommandCode::Halt), CommandResult::Stopped);
    EXPECT_EQ(context->currentRun, outer);
    EXPECT_EQ(inner.calls.back(), "EndRun");
    // Two runs were started but code 1 came once, so a nested start is not announced. Notified
    // also empties the recording, which is why the next check lists new codes alone.
    EXPECT_EQ(Notified(), (Codes{1, 3}));
    EXPECT_EQ(context->Command(CommandCode::Halt), CommandResult::Idle);
    EXPECT_EQ(Notified(), (Codes{2, 13}));
}

TEST_F(RunControlTest, HaltAllStopsEndsAndReportsIdle) {
    StartRun(module);
    StartRun(inner);
    // Drops the codes of the two starts, so the next comparison covers HaltAll alone.
    Notified();
    EXPECT_EQ(context->Command(CommandCode::HaltAll), CommandResult::Idle);
    // An active context is first stopped (3), then the runs end (2) and 13 follows. Code 2 comes
    // once although two runs were ended.
    EXPECT_EQ(Notified(), (Codes{3, 2, 13}));
    EXPECT_EQ(context->continuation->Depth(), 0u);
}

TEST_F(RunControlTest, EndRunStopsAtAnOuterRun) {
    qv::RunRecord *outer = StartRun(module);
    StartRun(inner);
    Notified();
    // Unlike Halt, EndRun leaves the outer run Active and sends nothing for the inner one. Ending
    // the last run sends 2, without the 13 that follows a halt.
    EXPECT_EQ(context->Command(CommandCode::EndRun), CommandResult::Active);
    EXPECT_EQ(context->currentRun, outer);
    EXPECT_EQ(context->Command(CommandCode::EndRun), CommandResult::Idle);
    EXPECT_EQ(Notified(), (Codes{2}));
}

TEST_F(RunControlTest, StopAndContinue) {
    StartRun(module);
    Notified();
    EXPECT_EQ(context->Command(CommandCode::Stop), CommandResult::Stopped);
    // RunToDepth does not resume a stopped context; it answers Stopped and sends nothing. Continue
    // is what makes it Active again, with code 4.
    EXPECT_EQ(context->Command(CommandCode::RunToDepth, 0), CommandResult::Stopped);
    EXPECT_EQ(context->Command(CommandCode::Continue), CommandResult::Active);
    EXPECT_EQ(Notified(), (Codes{3, 4}));
    context->Command(CommandCode::HaltAll);
}

// A command while a step is in progress waits for the condition check after it.
TEST_F(RunControlTest, CommandInsideAStepIsDeferred) {
    StartRun(module);
    Notified();
    context->running = qv::RunLoop::InStep;
    EXPECT_EQ(context->Command(CommandCode::Stop), CommandResult::Active);
    EXPECT_EQ(context->pendingCommand, CommandCode::Stop);
    EXPECT_TRUE(qv::ConditionSet(qv::kDeferredCommand));
    EXPECT_EQ(Notified(), (Codes{8}));
    context->running = qv::RunLoop::BetweenSteps;
    context->ConditionCheck();
    context->running = qv::RunLoop::Outside;
    EXPECT_EQ(context->State(), RunState::Stopped);
    EXPECT_EQ(context->pendingCommand, CommandCode::None);
    EXPECT_FALSE(qv::ConditionSet(qv::kDeferredCommand));
    EXPECT_EQ(Notified(), (Codes{3}));
    context->Command(CommandCode::HaltAll);
}

TEST_F(RunControlTest, RefusalsAnswerBusy) {
    StartRun(module);
    context->reporting = true;
    EXPECT_EQ(context->Command(CommandCode::Stop), CommandResult::Busy);
    EXPECT_EQ(context->Command(CommandCode::Query), CommandResult::Active);
    context->reporting = false;
    context->running = qv::RunLoop::BetweenSteps;
    EXPECT_EQ(context->Command(CommandCode::RunToDepth, 0), CommandResult::Busy);
    context->running = qv::RunLoop::Outside;
    context->Command(CommandCode::HaltAll);
}

TEST_F(RunControlTest, UnhandledErrorStopsAndContinueReportsAgain) {
    FakeFrame frame;
    frame.context = context;
    module.mainCompletes = false;
    StartRun(module);
    // No macro code runs here, so the frame and the depth are set by hand and have to agree: one
    // frame, depth 1.
    context->topFrame = &frame;
    context->stackDepth = 1;
    Notified();
    // Raising only records the error and sets a condition bit. The report and the stop happen in
    // ConditionCheck.
    qv::RaiseError(qv::ErrorCode::DivideByZero);
    EXPECT_TRUE(qv::ConditionSet(qv::kRunTimeErrorPending));
    context->ConditionCheck();
    EXPECT_EQ(Notified(), (Codes{5, 3, 0}));
    EXPECT_TRUE(context->stoppedByError);
    EXPECT_FALSE(qv::ConditionSet(qv::kRunTimeErrorPending));
    const qv::ErrorRecord &record = context->errorRecord;
    EXPECT_EQ(record.number, 10061);
    EXPECT_STREQ(record.description, L"Divide by zero.");
    EXPECT_STREQ(record.macroName, L"m");
    EXPECT_STREQ(record.lineText, L"x = 1 / 0");
    EXPECT_EQ(record.lineNumber, 3);
    // An offset of -1 means that no position within the line is known.
    EXPECT_EQ(record.offset, -1);
    // Continue does not get past an unhandled error: the context stays Stopped and code 5 is sent
    // again.
    EXPECT_EQ(context->Command(CommandCode::Continue), CommandResult::Stopped);
    EXPECT_EQ(Notified(), (Codes{5}));
    // The frame is a local variable, so the context must let go of it before the halt and before
    // this function returns.
    context->topFrame = nullptr;
    context->stackDepth = 0;
    context->Command(CommandCode::HaltAll);
}

TEST_F(RunControlTest, ErrorGoesToTheFrameWithAHandler) {
    FakeFrame caller, callee;
    caller.context = callee.context = context;
    callee.caller = &caller;
    // The callee has no handler set, so the search has to follow its caller link to this frame.
    caller.handler = qv::ErrorHandlerKind::GoToLabel;
    module.mainCompletes = false;
    StartRun(module);
    context->topFrame = &callee;
    context->stackDepth = 2;
    Notified();
    qv::RaiseError(qv::ErrorCode::DivideByZero);
    context->ConditionCheck();
    // The callee's frame is dropped, the caller's handler is entered once and nothing is sent,
    // because a handled error does not stop the run.
    EXPECT_EQ(caller.unwound, 1);
    EXPECT_EQ(caller.entered, 1);
    EXPECT_EQ(context->topFrame, &caller);
    EXPECT_EQ(context->pendingError.number, 10061);   // kept for Err until Resume
    EXPECT_EQ(Notified(), Codes{});
    context->topFrame = nullptr;
    context->stackDepth = 0;
    context->Command(CommandCode::HaltAll);
}

TEST_F(RunControlTest, ErrorGoesToTheHostCallRecord) {
    FakeFrame frame;
    frame.context = context;
    frame.hostCall = true;
    module.mainCompletes = false;
    StartRun(module);
    context->topFrame = &frame;
    context->stackDepth = 1;
    qv::RaiseError(qv::ErrorCode::Overflow);
    context->ConditionCheck();
    EXPECT_EQ(frame.receivedNumber, 10062);
    // The host gets one text: the message, a line break, then macro, procedure and line number in
    // brackets before the source line.
    EXPECT_EQ(frame.receivedText, L"Overflow.\r\n[m|Main#3] x = 1 / 0");
    EXPECT_EQ(frame.popped, 1);
    // The error leaves through the host call, so its frame is popped once and the context's own
    // error record stays unused.
    EXPECT_EQ(context->errorRecord.number, 0);
    context->Command(CommandCode::HaltAll);
}

TEST_F(RunControlTest, YieldRequestIsTakenByTheConditionCheck) {
    // The request only sets a bit; the next condition check consumes it, even with no run present.
    QV_Yield();
    EXPECT_TRUE(qv::ConditionSet(qv::kYieldRequested));
    context->ConditionCheck();
    EXPECT_FALSE(qv::ConditionPending());
}

TEST_F(RunControlTest, ModalRecordsNotifyAndAHaltClosedDialogHaltsAll) {
    StartRun(module);
    Notified();
    qv::ModalRecord *record = context->PushModal();
    ASSERT_NE(record, nullptr);
    // Must be set before PopModal, which reads it to decide whether to halt. After the push (6)
    // and pop (7) come the same 3, 2, 13 as for HaltAll.
    record->closedByHalt = true;
    context->PopModal(record);
    EXPECT_EQ(Notified(), (Codes{6, 7, 3, 2, 13}));
    EXPECT_EQ(context->State(), RunState::Idle);
}

TEST_F(RunControlTest, TraceAndDepthArgumentsOfRun) {
    StartRun(module);
    context->stackDepth = 0;
    EXPECT_EQ(context->Command(CommandCode::RunToDepth, 5), CommandResult::Active);   // too deep
    EXPECT_EQ(context->Command(CommandCode::RunToDepth, -1), CommandResult::Idle);
    EXPECT_EQ(context->stepMode, qv::StepMode::Trace);
}

// While handler calls are in progress HaltAll and Shutdown wait for the last one; a
// shut-down makes that call answer E_ABORT.
TEST_F(RunControlTest, HaltAllAndShutdownWaitForHandlerCalls) {
    StartRun(module);
    Notified();
    struct Case {
        // A pointer to member lets both requests go through the same steps; only the answer of
        // EndHandlerCall differs.
        HRESULT (STDMETHODCALLTYPE qv::CodeUnit::*request)(VARIANT_BOOL *);
        bool shutdown;
    };
    const Case cases[] = {{&qv::CodeUnit::HaltAll, false}, {&qv::CodeUnit::Shutdown, true}};
    for (const Case &c : cases) {
        // The first case ends the run, so the second starts a new one. That start accounts for the
        // second 1 in the codes below.
        if (context->State() == RunState::Idle) StartRun(module);
        unit->BeginHandlerCall();
        // Preset to -1, which is VARIANT_TRUE, so the check for VARIANT_FALSE proves that the call
        // wrote its answer.
        VARIANT_BOOL ok = -1;
        EXPECT_EQ((unit->*c.request)(&ok), S_OK);
        EXPECT_EQ(ok, VARIANT_FALSE);
        VARIANT_BOOL idle = -1;
        unit->IsIdle(&idle);
        EXPECT_EQ(idle, VARIANT_FALSE);
        // The request was only noted until now. Ending the last handler call carries it out, and
        // the answer is true just for the shut-down.
        EXPECT_EQ(unit->EndHandlerCall(), c.shutdown);
        EXPECT_EQ(context->State(), RunState::Idle);
    }
    EXPECT_EQ(Notified(), (Codes{3, 2, 13, 1, 3, 2, 13}));
}

}  // namespace
