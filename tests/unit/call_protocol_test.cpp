// The execution core carrying procedure calls the way calls and frames use it: a call
// element pushes a result slot and its argument and executes a frame from the run-time
// pool; the frame registers itself, runs its body (which calls the procedure again), and
// when its record is popped stores the result into the slot, pops its argument and gives
// itself back to the pool. A recursion 10000 calls deep must leave every stack, the
// Arena and the pool as they were, apart from the outermost call's result.
#include <gtest/gtest.h>

#include "values/arena.h"
#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "core/current.h"
#include "engine/expression.h"
#include "engine/operator_node.h"
#include "engine/run_time_object.h"
#include "values/value_stack.h"
#include "engine_test_values.h"
#include "core/tokens.h"

namespace {

using engine_test::Literal;
using engine_test::Number;
using qv::ExprNode;
using qv::Progress;
using qv::StorageKind;

qv::ValueStack &Values() { return *qv::current::valueStack; }

class Frame;
Frame *topFrame = nullptr;
int framesAlive = 0;
int deepest = 0;

// Function Sum(n): Sum = n + Sum(n - 1), and 0 for n = 0. The body is compiled code,
// shared by every activation.
ExprNode *sumBody = nullptr;

class Frame final : public qv::RunTimeObject {
public:
    explicit Frame(long argument) : caller(topFrame), base(Values().Depth()) {
        parameter.StoreLong(argument);
        topFrame = this;
        if (++framesAlive > deepest) deepest = framesAlive;
    }
    ~Frame() override { --framesAlive; }

    // The first step only registers the frame; the second runs the body, which may
    // suspend on its call; the third takes the body's value as the result.
    bool Step(Progress &progress) override {
        switch (progress.state) {
        case 0:
            progress.state = 1;
            return false;
        case 1:
            if (parameter.GetLong() == 0) return true;
            progress.state = 2;
            if (!sumBody->Execute()) return false;
            [[fallthrough]];
        default:
            result.Assign(Values().Top(), qv::AssignMode::Let);
            Values().Pop();
            return !qv::ConditionPending();
        }
    }
    // Leaving: the values above the base go, the result goes into the slot below the
    // argument, the argument is popped, and the frame returns to the pool.
    void Finish() override {
        Values().PopTo(base);
        Values().Top(2)->Assign(&result, qv::AssignMode::Let);
        Values().Pop();
        topFrame = caller;
        Destroy();
    }

    Number parameter{StorageKind::Storage, 0};
    Number result{StorageKind::Storage, 0};
    Frame *caller;
    uint32_t base;
};

// The by-value parameter of the innermost frame: a simple variable.
class Parameter final : public ExprNode {
public:
    ~Parameter() override = default;
    bool Execute() override { return Values().Push(&topFrame->parameter); }
    qv::VariableSymbol *VariableSymbol() const override {
        return reinterpret_cast<qv::VariableSymbol *>(const_cast<Parameter *>(this));
    }
};

class SumCall final : public ExprNode {
public:
    explicit SumCall(ExprNode *argument) : argument(argument) {}
    ~SumCall() override { argument->Destroy(); }
    bool Step(Progress &progress) override {
        switch (progress.state) {
        case 0:
            progress.state = 1;
            if (!Number::Push(0)) return false;   // the result slot
            [[fallthrough]];
        case 1:
            progress.state = 2;
            if (!argument->Execute()) return false;
            [[fallthrough]];
        case 2: {
            progress.state = 3;
            Frame *frame = new Frame(Values().Top()->GetLong());
            if (!frame || !frame->Execute()) return false;
            [[fallthrough]];
        }
        default:
            return !qv::ConditionPending();
        }
    }
    ExprNode *argument;
};

qv::OperatorNode plus(static_cast<int>(qv::OperatorKind::Add), 2, 400,
                      static_cast<int>(qv::Token::Plus));
qv::OperatorNode minus(static_cast<int>(qv::OperatorKind::Subtract), 2, 400,
                       static_cast<int>(qv::Token::Minus));

ExprNode *Pack(std::initializer_list<ExprNode *> elements) {
    return qv::PackExpression(0x404, elements.begin(), static_cast<uint32_t>(elements.size()));
}

TEST(CallProtocol, ARecursionTenThousandCallsDeepLeavesEverythingAsItWas) {
    constexpr long kDepth = 10000;
    qv::CodePool stackPool(L"STACK");
    qv::Arena arena;
    qv::ValueStack values;
    qv::ContinuationStack continuations;
    qv::CurrentSet set;
    set.arena = &arena;
    set.valueStack = &values;
    set.continuations = &continuations;
    set.runPool = &stackPool;
    qv::CurrentSet previous = qv::SwitchCurrent(set);

    sumBody = Pack({new Parameter, new SumCall(Pack({new Parameter, new Literal(1), &minus})),
                    &plus});
    ExprNode *call = new SumCall(new Literal(kDepth));

    EXPECT_FALSE(call->Execute());
    EXPECT_TRUE(continuations.RunTo(0));
    EXPECT_FALSE(qv::ConditionPending());
    ASSERT_EQ(values.Depth(), 1u);
    EXPECT_EQ(values.Top()->GetLong(), kDepth * (kDepth + 1) / 2);
    EXPECT_EQ(deepest, kDepth + 1);
    EXPECT_EQ(framesAlive, 0);
    EXPECT_EQ(topFrame, nullptr);
    values.Pop();
    EXPECT_EQ(arena.Used(), 0u);
    EXPECT_LE(arena.BlockCount(), 1u);
    EXPECT_EQ(stackPool.NewestUsed(), 0u);
    EXPECT_LE(stackPool.BlockCount(), 1u);
    EXPECT_EQ(continuations.Depth(), 0u);
    EXPECT_EQ(continuations.PendingCount(), 0u);

    call->Destroy();
    sumBody->Destroy();
    qv::SwitchCurrent(previous);
}

}  // namespace
