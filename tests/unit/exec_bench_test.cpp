// Throughput of the execution core, as disabled tests that print their rates (see
// bench/README.md): run-loop steps of a deep suspended chain, Arena temporaries and
// CodePool allocations, expression evaluation. A normal test run skips them; they assert nothing about time.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include "values/arena.h"
#include "engine/code_object.h"
#include "engine/code_pool.h"
#include "engine/continuation_stack.h"
#include "core/current.h"
#include "engine/expression.h"
#include "engine/operator_node.h"
#include "values/value_stack.h"
#include "engine_test_values.h"
#include "core/tokens.h"

namespace {

// Measures four hot paths of the engine: stepping a deep chain, arena temporaries, pool
// allocations and expression evaluation. Each test takes Now() before its loop, turns the elapsed
// ticks into seconds and prints a rate; the DISABLED_ prefix makes googletest skip them unless
// disabled tests are asked for. The run-loop and expression tests first install local stacks with
// SwitchCurrent and must put the previous set back before those locals go out of scope. The arena
// and pool tests call their object directly.
double Seconds(LARGE_INTEGER start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // The cast comes before the division, so fractions of a second survive.
    return static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

// Registers itself, then calls itself one level deeper, as a procedure does.
struct Level : qv::CodeObject {
    ~Level() override = default;
    // One object plays every level: the state lives in each level's Progress, while remaining is
    // shared and bounds the depth. With remaining = 2, three levels start; the third finds 0 and
    // completes in state 1, then its two callers resume in state 2 and complete.
    bool Step(qv::Progress &progress) override {
        if (progress.state == 0) {
            progress.state = 1;
            return false;
        }
        if (progress.state == 1 && remaining > 0) {
            // Both changes must precede Execute. The caller has to resume in state 2 instead of
            // calling again, and a decrement after a suspended call would be skipped, so the chain
            // would not end.
            progress.state = 2;
            --remaining;
            if (!Execute()) return false;
        }
        return true;
    }
    int remaining = 0;
};

TEST(ExecBench, DISABLED_RunLoopSteps) {
    qv::ContinuationStack stack;
    qv::CurrentSet set;
    set.continuations = &stack;
    qv::CurrentSet previous = qv::SwitchCurrent(set);
    Level level;
    long steps = 0;
    LARGE_INTEGER start = Now();
    for (int round = 0; round < 20; ++round) {
        // A round uses this up, so it is set again; the chain gets 100,001 levels deep.
        level.remaining = 100000;
        level.Execute();
        // Execute was called from outside the run loop, so what it left pending is moved over
        // before the stepping starts.
        stack.MovePending();
        while (stack.StepInnermost() != qv::ContinuationStack::StepResult::Empty) ++steps;
    }
    double seconds = Seconds(start);
    printf("run loop: %ld steps in %.3f s, %.1f million steps/s\n", steps, seconds,
           steps / seconds / 1e6);
    qv::SwitchCurrent(previous);
}

TEST(ExecBench, DISABLED_ArenaTemporaries) {
    qv::Arena arena;
    void *items[64];
    LARGE_INTEGER start = Now();
    constexpr long kRounds = 200000;
    for (long round = 0; round < kRounds; ++round) {
        // Sizes cycle from 16 to 44 bytes in steps of 4. The blocks are freed in reverse order,
        // and Free must be given the same size as Allocate, hence the repeated formula.
        for (int i = 0; i < 64; ++i) items[i] = arena.Allocate(16 + (i & 7) * 4);
        for (int i = 63; i >= 0; --i) arena.Free(items[i], 16 + (i & 7) * 4);
    }
    double seconds = Seconds(start);
    printf("arena: %ld allocate/free pairs in %.3f s, %.1f million/s\n", kRounds * 64, seconds,
           kRounds * 64 / seconds / 1e6);
}

TEST(ExecBench, DISABLED_CodePoolAllocations) {
    constexpr long kCount = 2000000;
    LARGE_INTEGER start = Now();
    {
        // The inner scope destroys the pool before the clock is read, so the time includes
        // releasing all the blocks.
        qv::CodePool pool(L"BENCH");
        for (long i = 0; i < kCount; ++i) pool.Allocate(12 + (i & 3) * 4);
    }
    double seconds = Seconds(start);
    printf("code pool: %ld allocations and the pool's release in %.3f s, %.1f million/s\n",
           kCount, seconds, kCount / seconds / 1e6);
}

// a + b * c as an element list and a * b as a compact form, each evaluated and popped.
TEST(ExecBench, DISABLED_ExpressionEvaluation) {
    qv::Arena arena;
    qv::ValueStack stack;
    qv::ContinuationStack continuations;
    qv::CurrentSet set;
    set.arena = &arena;
    set.valueStack = &stack;
    set.continuations = &continuations;
    qv::CurrentSet previous = qv::SwitchCurrent(set);
    qv::OperatorNode plus(static_cast<int>(qv::OperatorKind::Add), 2, 400,
                          static_cast<int>(qv::Token::Plus));
    qv::OperatorNode times(static_cast<int>(qv::OperatorKind::Multiply), 2, 700,
                           static_cast<int>(qv::Token::Star));
    // Elements stand in postfix order: a b c * + computes 2 + 3 * 4 = 14.
    qv::ExprNode *general[] = {new engine_test::Variable(L"a", 2),
                               new engine_test::Variable(L"b", 3),
                               new engine_test::Variable(L"c", 4), &times, &plus};
    qv::ExprNode *compact[] = {new engine_test::Variable(L"a", 2),
                               new engine_test::Variable(L"b", 3), &times};
    struct {
        const char *label;
        qv::ExprNode *expression;
    } const forms[] = {{"a + b * c", qv::PackExpression(0x404, general, 5)},
                       {"a * b", qv::PackExpression(0x404, compact, 3)}};
    constexpr long kRounds = 1000000;
    for (const auto &form : forms) {
        LARGE_INTEGER start = Now();
        for (long i = 0; i < kRounds; ++i) {
            // Variables do not suspend, so the result is on the stack when Execute returns.
            // Without the Pop, a million results would pile up.
            form.expression->Execute();
            stack.Pop();
        }
        double seconds = Seconds(start);
        printf("%s: %ld evaluations in %.3f s, %.1f million/s\n", form.label, kRounds, seconds,
               kRounds / seconds / 1e6);
        form.expression->Destroy();
    }
    qv::SwitchCurrent(previous);
}

}  // namespace
