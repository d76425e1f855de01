// Arena: rounding, strict last-in first-out reuse, block chaining at the 2000-byte
// boundary and release of emptied blocks, and the push that comes with a temporary.
#include <gtest/gtest.h>

#include "values/arena.h"
#include "core/current.h"
#include "values/value_stack.h"

namespace {

using qv::Arena;

TEST(Arena, RoundsEachRequestUpToFourBytes) {
    struct {
        size_t request;
        uint32_t usedAfter;
    } const cases[] = {{1, 4}, {4, 8}, {5, 16}, {7, 24}, {8, 32}, {0, 32}, {13, 48}};
    Arena arena;
    for (const auto &c : cases) {
        ASSERT_NE(arena.Allocate(c.request), nullptr) << c.request;
        EXPECT_EQ(arena.Used(), c.usedAfter) << "after a request of " << c.request;
    }
    EXPECT_EQ(arena.BlockCount(), 1u);
}

TEST(Arena, AllocationsAreContiguousAndFreedInReverseOrder) {
    Arena arena;
    auto *a = static_cast<unsigned char *>(arena.Allocate(6));
    auto *b = static_cast<unsigned char *>(arena.Allocate(12));
    auto *c = static_cast<unsigned char *>(arena.Allocate(3));
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 12);
    arena.Free(c, 3);
    EXPECT_EQ(arena.Used(), 20u);
    // The space of the newest object is handed out again.
    EXPECT_EQ(arena.Allocate(4), c);
    arena.Free(c, 4);
    arena.Free(b, 12);
    arena.Free(a, 6);
    EXPECT_EQ(arena.Used(), 0u);
}

TEST(Arena, ChainsABlockAtTheBoundaryAndReleasesItAgain) {
    Arena arena;
    void *items[126];
    for (int i = 0; i < 125; ++i) ASSERT_NE(items[i] = arena.Allocate(16), nullptr);
    EXPECT_EQ(arena.Used(), Arena::kBlockBytes);
    EXPECT_EQ(arena.BlockCount(), 1u);

    items[125] = arena.Allocate(16);
    ASSERT_NE(items[125], nullptr);
    EXPECT_EQ(arena.BlockCount(), 2u);
    EXPECT_EQ(arena.Used(), 16u);

    arena.Free(items[125], 16);
    // The emptied block stays until a free walks past it.
    EXPECT_EQ(arena.Used(), Arena::kBlockBytes);
    arena.Free(items[124], 16);
    EXPECT_EQ(arena.BlockCount(), 1u);
    EXPECT_EQ(arena.Used(), Arena::kBlockBytes - 16);
    for (int i = 123; i >= 0; --i) arena.Free(items[i], 16);
    EXPECT_EQ(arena.Used(), 0u);
}

TEST(Arena, ARequestThatDoesNotFitTheRestStartsANewBlock) {
    Arena arena;
    ASSERT_NE(arena.Allocate(1990), nullptr);
    void *second = arena.Allocate(12);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(arena.BlockCount(), 2u);
    EXPECT_EQ(arena.Used(), 12u);
    EXPECT_NE(arena.Allocate(Arena::kBlockBytes), nullptr);
    EXPECT_EQ(arena.BlockCount(), 3u);
}

TEST(Arena, RefusesWhatNoBlockCanHoldAndSurvivesStrayFrees) {
    Arena arena;
    EXPECT_EQ(arena.Allocate(Arena::kBlockBytes + 1), nullptr);
    EXPECT_EQ(arena.BlockCount(), 0u);
    arena.Free(nullptr, 8);   // nothing allocated: nothing happens
    void *p = arena.Allocate(8);
    arena.Free(p, 64);        // more than is in use: the count stops at zero
    EXPECT_EQ(arena.Used(), 0u);
    EXPECT_NE(arena.Allocate(8), nullptr);
    EXPECT_EQ(arena.Used(), 8u);
    // Memory that is not the arena's (another context's temporary) is left alone.
    Arena other;
    void *foreign = other.Allocate(8);
    arena.Free(foreign, 8);
    EXPECT_EQ(arena.Used(), 8u);
    other.Free(foreign, 8);
    EXPECT_EQ(other.Used(), 0u);
}

TEST(Arena, ATemporaryIsPushedAsItIsAllocated) {
    Arena arena;
    qv::ValueStack stack;
    qv::CurrentSet set;
    set.arena = &arena;
    set.valueStack = &stack;
    qv::CurrentSet previous = qv::SwitchCurrent(set);

    void *first = qv::AllocateTemporary(12);
    void *second = qv::AllocateTemporary(20);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(stack.Depth(), 2u);
    EXPECT_EQ(static_cast<void *>(stack.Top(1)), second);
    EXPECT_EQ(static_cast<void *>(stack.Top(2)), first);
    EXPECT_EQ(arena.Used(), 32u);

    // Released the way a temporary's Discard does it: off the stack, then its bytes.
    stack.Detach();
    qv::FreeTemporary(second, 20);
    stack.Detach();
    qv::FreeTemporary(first, 12);
    EXPECT_EQ(arena.Used(), 0u);
    EXPECT_EQ(stack.Depth(), 0u);
    qv::SwitchCurrent(previous);
}

TEST(Arena, NoTemporaryWithoutACurrentContext) {
    qv::CurrentSet previous = qv::SwitchCurrent(qv::CurrentSet{});
    EXPECT_EQ(qv::AllocateTemporary(8), nullptr);
    qv::SwitchCurrent(previous);
}

}  // namespace
