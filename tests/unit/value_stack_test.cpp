// ValueStack: order, growth from 4 entries by doubling, and Pop's Discard, which
// destroys temporaries (giving their Arena space back) and leaves storage alone.
#include <gtest/gtest.h>

#include "values/arena.h"
#include "core/current.h"
#include "values/value_stack.h"
#include "engine_test_values.h"

namespace {

using engine_test::Number;
using qv::StorageKind;
using qv::ValueStack;

// Makes its own stack and arena the current ones for the length of a test, since Number::Push is
// given neither and has to find them there.
class ValueStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::CurrentSet set;
        set.valueStack = &stack;
        set.arena = &arena;
        previous = qv::SwitchCurrent(set);
        // The counters are static and would otherwise carry over from the test before.
        Number::destroyed = Number::discarded = 0;
    }
    void TearDown() override {
        // Must come before the switch back: leftover temporaries are discarded while the arena
        // they came from is still current.
        stack.PopTo(0);
        qv::SwitchCurrent(previous);
    }
    qv::Arena arena;
    ValueStack stack;
    qv::CurrentSet previous;
};

TEST_F(ValueStackTest, GrowsFromFourByDoublingAndKeepsItsEntries) {
    Number values[17] = {
        {StorageKind::Storage, 0},  {StorageKind::Storage, 1},  {StorageKind::Storage, 2},
        {StorageKind::Storage, 3},  {StorageKind::Storage, 4},  {StorageKind::Storage, 5},
        {StorageKind::Storage, 6},  {StorageKind::Storage, 7},  {StorageKind::Storage, 8},
        {StorageKind::Storage, 9},  {StorageKind::Storage, 10}, {StorageKind::Storage, 11},
        {StorageKind::Storage, 12}, {StorageKind::Storage, 13}, {StorageKind::Storage, 14},
        {StorageKind::Storage, 15}, {StorageKind::Storage, 16}};
    EXPECT_EQ(stack.Capacity(), 0u);
    // The push counts are totals, not further pushes: the fifth push takes the capacity from 4 to
    // 8, the seventeenth from 16 to 32.
    struct {
        int pushes;
        uint32_t capacity;
    } const steps[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}};
    int pushed = 0;
    for (const auto &step : steps) {
        while (pushed < step.pushes) ASSERT_TRUE(stack.Push(&values[pushed++]));
        EXPECT_EQ(stack.Capacity(), step.capacity) << "after " << step.pushes << " pushes";
    }
    // Top counts from 1 at the newest entry, so Top(1) is 16 and Top(17) is 0; positions outside
    // that range give null.
    for (uint32_t k = 1; k <= 17; ++k)
        EXPECT_EQ(stack.Top(k)->GetLong(), static_cast<long>(17 - k)) << "entry " << k;
    EXPECT_EQ(stack.Top(18), nullptr);
    EXPECT_EQ(stack.Top(0), nullptr);
    // The entries point to locals of this test, which are gone by the time TearDown pops what is
    // left.
    stack.PopTo(0);   // before the values go
}

TEST_F(ValueStackTest, PopDestroysTemporariesAndLeavesStorageAlone) {
    Number variable(StorageKind::Storage, 7);
    Number constant(StorageKind::Constant, 9);
    ASSERT_TRUE(stack.Push(&variable));
    Number *temporary = Number::Push(5);
    ASSERT_NE(temporary, nullptr);
    ASSERT_TRUE(stack.Push(&constant));
    EXPECT_EQ(stack.Depth(), 3u);
    // The temporary alone takes arena space, its size rounded up to a multiple of 4; a size of 13
    // would use 16.
    EXPECT_EQ(arena.Used(), (sizeof(Number) + 3) & ~3u);

    stack.Pop();   // the constant
    EXPECT_EQ(Number::destroyed, 0);
    stack.Pop();   // the temporary
    EXPECT_EQ(Number::destroyed, 1);
    EXPECT_EQ(arena.Used(), 0u);
    stack.Pop();   // the variable
    // Discard reaches the constant and the variable as well, but it destroys neither.
    EXPECT_EQ(Number::discarded, 3);
    EXPECT_EQ(Number::destroyed, 1);
    EXPECT_EQ(variable.GetLong(), 7);
    stack.Pop();   // empty: nothing
    EXPECT_EQ(stack.Depth(), 0u);
}

TEST_F(ValueStackTest, PopCountPopToAndDetach) {
    for (long i = 0; i < 6; ++i) ASSERT_NE(Number::Push(i), nullptr);
    // At counts from 0 at the bottom, unlike Top, which counts from 1 at the top.
    EXPECT_EQ(stack.At(0)->GetLong(), 0);
    EXPECT_EQ(stack.At(5)->GetLong(), 5);
    EXPECT_EQ(stack.At(6), nullptr);
    // Pop takes a number of entries and PopTo the depth to keep: this removes 5 and 4, PopTo(1)
    // removes 3, 2 and 1, five destroyed in all.
    stack.Pop(2);
    EXPECT_EQ(stack.Depth(), 4u);
    EXPECT_EQ(stack.Top()->GetLong(), 3);
    stack.PopTo(1);
    EXPECT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(Number::destroyed, 5);
    stack.PopTo(3);   // already below: nothing
    EXPECT_EQ(stack.Depth(), 1u);

    // Takes the last entry off without discarding it, so its arena space stays in use until the
    // caller discards it.
    qv::Value *detached = stack.Detach();
    EXPECT_EQ(stack.Depth(), 0u);
    EXPECT_EQ(Number::destroyed, 5);   // its new owner destroys it
    detached->Discard();
    EXPECT_EQ(arena.Used(), 0u);
    EXPECT_EQ(stack.Detach(), nullptr);
}

TEST_F(ValueStackTest, PutReplacesAnEntryAndStorageIsReleasedOnlyWhenEmpty) {
    Number a(StorageKind::Storage, 1), b(StorageKind::Storage, 2);
    ASSERT_TRUE(stack.Push(&a));
    // Position 1 is the top entry, as with Top.
    stack.Put(1, &b);
    EXPECT_EQ(stack.Top(), &b);
    // Has no effect while an entry is left, because the storage still holds it.
    stack.ReleaseStorage();
    EXPECT_EQ(stack.Capacity(), 4u);
    stack.Pop();
    stack.ReleaseStorage();
    EXPECT_EQ(stack.Capacity(), 0u);
    EXPECT_TRUE(stack.Push(&a));   // and it grows again
    // The push brought the capacity back to 4, and doubling passes 8 to reach 16, the first step
    // with room for ten.
    EXPECT_TRUE(stack.Reserve(10));
    EXPECT_EQ(stack.Capacity(), 16u);
    stack.Pop();
}

}  // namespace
