// CodePool: bump allocation, block sizes, the frees that give space back and those that
// are ignored, and freeing into the pool an object came from.
#include <gtest/gtest.h>

#include <vector>

#include "engine/code_object.h"
#include "engine/code_pool.h"
#include "core/current.h"

namespace {

using qv::CodePool;

TEST(CodePool, TagsWithTheFirstEightCharacters) {
    struct {
        const wchar_t *name;
        const wchar_t *tag;
    } const cases[] = {{L"STACK", L"STACK"}, {L"LongModuleName", L"LongModu"}, {L"", L""},
                       {nullptr, L""}};
    for (const auto &c : cases) {
        CodePool pool(c.name);
        EXPECT_STREQ(pool.Tag(), c.tag);
    }
}

TEST(CodePool, BumpsRoundedRequestsFromTheNewestBlock) {
    CodePool pool(L"M");
    auto *a = static_cast<unsigned char *>(pool.Allocate(5));
    auto *b = static_cast<unsigned char *>(pool.Allocate(2));
    auto *c = static_cast<unsigned char *>(pool.Allocate(8));
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 4);
    EXPECT_EQ(pool.NewestUsed(), 20u);
    EXPECT_EQ(pool.BlockCount(), 1u);
}

TEST(CodePool, ChainsBlocksOfTheStandardOrTheRequestedSize) {
    CodePool pool(L"M");
    ASSERT_NE(pool.Allocate(4000), nullptr);
    ASSERT_NE(pool.Allocate(100), nullptr);   // 4000 + 100 > 4080: a new block
    EXPECT_EQ(pool.BlockCount(), 2u);
    EXPECT_EQ(pool.NewestUsed(), 100u);
    void *large = pool.Allocate(10001);        // its own block of 10004 bytes
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(pool.BlockCount(), 3u);
    EXPECT_EQ(pool.NewestUsed(), 10004u);
    EXPECT_TRUE(pool.Contains(static_cast<char *>(large) + 10003));
    // Sizes no block can have are refused, not wrapped.
    EXPECT_EQ(pool.Allocate(static_cast<size_t>(-1)), nullptr);
    EXPECT_EQ(pool.Allocate(static_cast<size_t>(-1) - 20), nullptr);
    EXPECT_EQ(pool.BlockCount(), 3u);
}

TEST(CodePool, AnEmptyNewestBlockIsReleasedBeforeChaining) {
    CodePool pool(L"M");
    void *p = pool.Allocate(4080);
    void *q = pool.Allocate(16);
    EXPECT_EQ(pool.BlockCount(), 2u);
    pool.Free(q, 16);                          // the newest block is now empty
    ASSERT_NE(pool.Allocate(5000), nullptr);   // too large for it: it goes first
    EXPECT_EQ(pool.BlockCount(), 2u);
    (void)p;
}

TEST(CodePool, OnlyTheNewestAllocationGivesSpaceBack) {
    CodePool pool(L"M");
    void *a = pool.Allocate(12);
    void *b = pool.Allocate(12);
    pool.Free(a, 12);   // not the newest: ignored
    EXPECT_EQ(pool.NewestUsed(), 24u);
    pool.Free(b, 12);
    EXPECT_EQ(pool.NewestUsed(), 12u);
    pool.Free(a, 12);   // now it is
    EXPECT_EQ(pool.NewestUsed(), 0u);
    void *c = pool.Allocate(12);
    EXPECT_EQ(c, a);
    pool.IgnoreFrees(true);
    pool.Free(c, 12);
    EXPECT_EQ(pool.NewestUsed(), 12u);
}

TEST(CodePool, EmptyBlocksInFrontAreReleasedOnTheWay) {
    CodePool pool(L"M");
    void *old = pool.Allocate(4000);
    void *young = pool.Allocate(400);
    ASSERT_EQ(pool.BlockCount(), 2u);
    pool.Free(young, 400);
    EXPECT_EQ(pool.BlockCount(), 2u);
    pool.Free(old, 4000);
    EXPECT_EQ(pool.BlockCount(), 1u);
    EXPECT_EQ(pool.NewestUsed(), 0u);
}

TEST(CodePool, GeneralAllocationFollowsTheActivePool) {
    CodePool pool(L"M");
    void *heap = qv::Allocate(24);
    EXPECT_EQ(CodePool::Owner(heap), nullptr);
    void *pooled;
    {
        qv::ActivePool active(&pool);
        pooled = qv::Allocate(24);
        EXPECT_EQ(CodePool::Owner(pooled), &pool);
        qv::Free(heap, 24);   // heap memory freed while a pool is active goes to the heap
    }
    EXPECT_EQ(qv::current::codePool, nullptr);
    // Freed with no pool active, it still goes back to the pool it came from.
    qv::Free(pooled, 24);
    EXPECT_EQ(pool.NewestUsed(), 0u);
}

TEST(CodePool, ADestroyedPoolIsNoLongerActiveOrFound) {
    void *p;
    {
        CodePool pool(L"M");
        qv::current::codePool = &pool;
        p = pool.Allocate(8);
        EXPECT_EQ(CodePool::Owner(p), &pool);
    }
    EXPECT_EQ(qv::current::codePool, nullptr);
    EXPECT_EQ(CodePool::Owner(p), nullptr);
}

// Every byte of every block names its own pool, whichever pools interleave their blocks
// and in whatever order blocks go; heap memory names none.
TEST(CodePool, EveryAddressFindsItsOwnPoolAmongMany) {
    auto *a = new CodePool(L"A");
    auto *b = new CodePool(L"B");
    std::vector<unsigned char *> fromA, fromB;
    for (int i = 0; i < 3000; ++i) {
        fromA.push_back(static_cast<unsigned char *>(a->Allocate(i % 7 ? 1000 : 9000)));
        fromB.push_back(static_cast<unsigned char *>(b->Allocate(2000)));
    }
    for (size_t i = 0; i < fromA.size(); ++i) {
        ASSERT_EQ(CodePool::Owner(fromA[i]), a) << i;
        ASSERT_EQ(CodePool::Owner(fromA[i] + 999), a) << i;
        ASSERT_EQ(CodePool::Owner(fromB[i] + 1999), b) << i;
        ASSERT_FALSE(a->Contains(fromB[i])) << i;
    }
    int *heap = new int(5);
    EXPECT_EQ(CodePool::Owner(heap), nullptr);
    delete a;
    for (unsigned char *p : fromB) ASSERT_EQ(CodePool::Owner(p), b);
    EXPECT_EQ(CodePool::Owner(fromA.back()), nullptr);
    delete b;
    EXPECT_EQ(CodePool::Owner(fromB.front()), nullptr);
    delete heap;
}

struct Probe : qv::CodeObject {
    int payload[5] = {};
};

TEST(CodePool, CodeObjectsComeFromTheActivePoolAndGoBackToIt) {
    CodePool pool(L"M");
    qv::CodeObject *first;
    qv::CodeObject *second;
    {
        qv::ActivePool active(&pool);
        first = new Probe;
        second = new Probe;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(pool.Contains(first));
    EXPECT_TRUE(pool.Contains(second));
    uint32_t used = pool.NewestUsed();
    EXPECT_EQ(used, 2 * ((sizeof(Probe) + 3) & ~3u));
    second->Destroy();
    first->Destroy();
    EXPECT_EQ(pool.NewestUsed(), 0u);
}

TEST(CodePool, TheDefaultPoolLivesUntilDestroyed) {
    CodePool *pool = qv::DefaultPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(qv::DefaultPool(), pool);
    EXPECT_STREQ(pool->Tag(), L"DEFAULT");
    qv::DestroyDefaultPool();
}

}  // namespace
