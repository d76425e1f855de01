// ContinuationStack and the Execute/Step contract: records and the pending list, the
// order in which suspended chains resume, hand-over of a record to another object,
// conditions, and a recursion 100000 levels deep that runs without machine-stack
// recursion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code_object.h"
#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "engine/code_pool.h"
#include "core/current.h"
#include "engine/run_time_object.h"

namespace {

using qv::CodeObject;
using qv::ContinuationStack;
using qv::Progress;
using StepResult = qv::ContinuationStack::StepResult;

// Every test object writes what happens to it into one journal.
std::string journal;

// A leaf that suspends a given number of times before completing.
struct Leaf : CodeObject {
    Leaf(char name, int waits) : name(name), waits(waits) {}
    ~Leaf() override = default;
    bool Step(Progress &progress) override {
        journal += name;
        if (progress.state < waits) {
            ++progress.state;
            return false;
        }
        return true;
    }
    void Finish() override {
        journal += '/';
        journal += name;
    }
    char name;
    int waits;
};

// A sequence of children, run as the engine runs element lists: the state is the index
// of the next child and moves on before the child runs.
struct Sequence : CodeObject {
    explicit Sequence(std::vector<CodeObject *> children) : children(std::move(children)) {}
    ~Sequence() override = default;
    bool Step(Progress &progress) override {
        while (progress.state < static_cast<int32_t>(children.size())) {
            CodeObject *child = children[progress.state++];
            if (!child->Execute()) return false;
        }
        return !qv::ConditionPending();
    }
    std::vector<CodeObject *> children;
};

// Sets the run-time error bit when stepped, as a failing operation does.
struct Failing : CodeObject {
    ~Failing() override = default;
    bool Step(Progress &) override {
        journal += '!';
        qv::SetCondition(qv::kRunTimeErrorPending);
        return !qv::ConditionPending();
    }
};

class ContinuationStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        qv::CurrentSet set;
        set.continuations = &stack;
        previous = qv::SwitchCurrent(set);
    }
    void TearDown() override {
        qv::ClearCondition(qv::kRunTimeErrorPending);
        qv::SwitchCurrent(previous);
    }
    // Runs the object as a host call does: its first step, then the run loop until the
    // stack is back where it started.
    int Run(CodeObject &object) {
        uint32_t start = stack.Depth();
        int steps = 0;
        if (object.Execute()) return steps;
        EXPECT_TRUE(stack.MovePending());
        while (stack.Depth() > start) {
            EXPECT_NE(stack.StepInnermost(), StepResult::Empty);
            ++steps;
        }
        return steps;
    }

    ContinuationStack stack;
    qv::CurrentSet previous;
};

TEST_F(ContinuationStackTest, ExecuteRegistersOnlyASuspendedRecord) {
    Leaf quick('q', 0);
    Leaf slow('s', 2);
    EXPECT_TRUE(quick.Execute());
    EXPECT_EQ(stack.PendingCount(), 0u);
    EXPECT_FALSE(slow.Execute());
    ASSERT_EQ(stack.PendingCount(), 1u);
    EXPECT_EQ(stack.PendingAt(0)->continuation, &slow);
    EXPECT_EQ(stack.PendingAt(0)->state, 1);
    EXPECT_EQ(stack.Depth(), 0u);
    stack.ClearPending();
}

TEST_F(ContinuationStackTest, PendingRecordsResumeInnermostFirst) {
    Leaf a('a', 0), b('b', 0), c('c', 0);
    ASSERT_TRUE(stack.Push({&c, 0}));
    ASSERT_TRUE(stack.AddPending({&a, 0}));   // registered first: the innermost
    ASSERT_TRUE(stack.AddPending({&b, 0}));
    ASSERT_TRUE(stack.MovePending());
    EXPECT_EQ(stack.PendingCount(), 0u);
    ASSERT_EQ(stack.Depth(), 3u);
    EXPECT_EQ(stack.At(0)->continuation, &c);
    EXPECT_EQ(stack.At(1)->continuation, &b);
    EXPECT_EQ(stack.At(2)->continuation, &a);
    stack.PopTo(0);
    EXPECT_EQ(journal, "/a/b/c");
}

TEST_F(ContinuationStackTest, AStepCompletesSuspendsOrPopsAFinishedRecord) {
    Leaf waiting('w', 1);
    Leaf done('d', 0);
    EXPECT_EQ(stack.StepInnermost(), StepResult::Empty);

    ASSERT_TRUE(stack.Push({&done, qv::kStateFinished}));
    EXPECT_EQ(stack.StepInnermost(), StepResult::Completed);
    EXPECT_EQ(journal, "/d");   // popped and finished without a step

    ASSERT_TRUE(stack.Push({&waiting, 0}));
    EXPECT_EQ(stack.StepInnermost(), StepResult::Suspended);
    ASSERT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(stack.Top()->state, 1);   // the record as Step left it
    EXPECT_EQ(stack.StepInnermost(), StepResult::Completed);
    EXPECT_EQ(stack.Depth(), 0u);
    EXPECT_EQ(journal, "/dww/w");
}

TEST_F(ContinuationStackTest, ATreeRunsDepthFirstAndEveryRecordFinishesOnce) {
    Leaf a('a', 1), b('b', 0), c('c', 2), d('d', 0), e('e', 1);
    Sequence inner({&b, &c, &d});
    Sequence outer({&a, &inner, &e});
    Run(outer);
    // Only suspended objects get records, so only they are finished by the run loop;
    // a suspended child resumes before the sequence that executed it goes on.
    EXPECT_EQ(journal, "aa/abccc/cdee/e");
    EXPECT_EQ(stack.Depth(), 0u);
    EXPECT_EQ(stack.PendingCount(), 0u);
}

// Hands its record to the target object, as a jump to the next branch of a chain does.
struct HandOver : CodeObject {
    explicit HandOver(CodeObject *target) : target(target) {}
    ~HandOver() override = default;
    bool Step(Progress &progress) override {
        journal += 'h';
        progress.continuation = target;
        progress.state = qv::kStateNextBranch;
        return false;
    }
    void Finish() override { journal += "/h"; }
    CodeObject *target;
};

// Records the state it was entered with.
struct Branch : CodeObject {
    ~Branch() override = default;
    bool Step(Progress &progress) override {
        journal += "b" + std::to_string(progress.state);
        return true;
    }
    void Finish() override { journal += "/b"; }
};

TEST_F(ContinuationStackTest, ARecordHandedOverStepsItsNewObject) {
    Branch branch;
    HandOver jump(&branch);
    ASSERT_TRUE(stack.Push({&jump, 0}));
    EXPECT_EQ(stack.StepInnermost(), StepResult::Suspended);
    EXPECT_EQ(stack.Top()->continuation, &branch);
    EXPECT_EQ(stack.StepInnermost(), StepResult::Completed);
    EXPECT_EQ(journal, "hb-2/b");
}

TEST_F(ContinuationStackTest, AConditionStopsTheSequenceAfterTheFailingElement) {
    Leaf a('a', 0), z('z', 0);
    Failing fail;
    Sequence sequence({&a, &fail, &z});
    EXPECT_FALSE(sequence.Execute());
    EXPECT_TRUE(qv::ConditionPending());
    EXPECT_EQ(journal, "a!");   // z never ran
    // The failing element and the sequence registered themselves, innermost first.
    ASSERT_EQ(stack.PendingCount(), 2u);
    EXPECT_EQ(stack.PendingAt(0)->continuation, &fail);
    EXPECT_EQ(stack.PendingAt(1)->continuation, &sequence);
    EXPECT_EQ(stack.PendingAt(1)->state, 2);
    ASSERT_TRUE(stack.MovePending());
    // Unwinding after the error finishes every abandoned record.
    qv::ClearCondition(qv::kRunTimeErrorPending);
    stack.PopTo(0);
    EXPECT_EQ(stack.Depth(), 0u);
}

// A procedure-like object: its first step only registers it (as a call frame does);
// its second calls the next level by executing itself again, so every level of the
// recursion is the same code object with a record of its own.
struct Recursive : CodeObject {
    ~Recursive() override = default;
    bool Step(Progress &progress) override {
        switch (progress.state) {
        case 0:
            progress.state = 1;
            return false;
        case 1:
            progress.state = 2;
            if (remaining > 0) {
                --remaining;
                if (!Execute()) return false;
            }
            [[fallthrough]];
        default:
            ++completed;
            return true;
        }
    }
    void Finish() override { ++finished; }
    int remaining = 0;
    int completed = 0;
    int finished = 0;
};

TEST_F(ContinuationStackTest, ARecursionOfHundredThousandLevelsKeepsTheMachineStackFlat) {
    constexpr int kLevels = 100000;
    Recursive procedure;
    procedure.remaining = kLevels;
    uint32_t deepest = 0;
    EXPECT_FALSE(procedure.Execute());
    ASSERT_TRUE(stack.MovePending());
    int steps = 0;
    while (stack.Depth()) {
        ASSERT_NE(stack.StepInnermost(), StepResult::Failed);
        if (stack.Depth() > deepest) deepest = stack.Depth();
        ++steps;
    }
    EXPECT_EQ(procedure.completed, kLevels + 1);
    EXPECT_EQ(procedure.finished, kLevels + 1);
    EXPECT_EQ(deepest, static_cast<uint32_t>(kLevels + 1));
    // Each level registers inside its caller's step, then takes one step to call the
    // next level and one to complete; the innermost completes in the first.
    EXPECT_EQ(steps, 2 * kLevels + 1);
    EXPECT_EQ(stack.PendingCount(), 0u);
    stack.ReleaseStorage();
}

TEST_F(ContinuationStackTest, RunToStopsAtAPendingConditionWithTheChainInPlace) {
    Leaf a('a', 1), z('z', 1);
    Failing fail;
    Sequence sequence({&a, &fail, &z});
    EXPECT_FALSE(sequence.Execute());
    EXPECT_FALSE(stack.RunTo(0));
    EXPECT_EQ(journal, "aa/a!");
    // The failing element lies on top of the sequence that executed it, for the error
    // handling to unwind.
    ASSERT_EQ(stack.Depth(), 2u);
    EXPECT_EQ(stack.At(0)->continuation, &sequence);
    EXPECT_EQ(stack.At(1)->continuation, &fail);
    qv::ClearCondition(qv::kRunTimeErrorPending);
    stack.PopTo(0);
    EXPECT_TRUE(stack.RunTo(0));
}

struct Frame : qv::RunTimeObject {
    ~Frame() override = default;
    int fields[6] = {};
};

TEST(RunTimeObject, ComesFromTheRunTimePoolAndGoesBackInReverseOrder) {
    qv::CodePool stackPool(L"STACK");
    qv::CodePool modulePool(L"Module");
    qv::CodePool *previousRun = qv::current::runPool;
    qv::current::runPool = &stackPool;
    qv::ActivePool compiling(&modulePool);
    Frame *outer = new Frame;
    Frame *inner = new Frame;
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(stackPool.Contains(outer));
    EXPECT_TRUE(stackPool.Contains(inner));
    EXPECT_EQ(modulePool.BlockCount(), 0u);
    inner->Destroy();
    outer->Destroy();
    EXPECT_EQ(stackPool.NewestUsed(), 0u);
    qv::current::runPool = previousRun;
}

}  // namespace
