// Named lists through their index table: lookups agree with the list order from 6 entries
// on, across appends after a lookup, rebuilds as the list grows, and colliding names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/code_pool.h"
#include "engine/name_index.h"
#include "engine/compiler_symbols.h"

namespace {

struct Named {
    std::wstring name;
    int id;
    const wchar_t *Name() const { return name.c_str(); }
};

TEST(NameIndex, StartSlotIgnoresCaseAndSpreadsSimilarNames) {
    EXPECT_EQ(qv::NameIndex::StartSlot(L"ab", 2, 23, qv::FoldAsciiName),
              qv::NameIndex::StartSlot(L"AB", 2, 23, qv::FoldAsciiName));
    // Generated names (v0 ... v39999) spread over the table of their list: no slot is
    // the start of more than a handful, so declaring each one stays constant time.
    const uint32_t count = 40000, slots = 4 * count - 1;
    std::vector<int> starts(slots);
    int most = 0;
    for (uint32_t i = 0; i < count; ++i) {
        std::wstring name = L"v" + std::to_wstring(i);
        int &n = starts[qv::NameIndex::StartSlot(name.c_str(), name.size(), slots, qv::FoldAsciiName)];
        most = std::max(most, ++n);
    }
    EXPECT_LE(most, 8);
}

// Every list length from 1 to 40, looked up after each append, with names whose sums
// collide ("ab"/"ba", "ac"/"ca"...) and one duplicate whose first entry must win.
TEST(NameIndex, PoolListFindsWhatALinearSearchFinds) {
    qv::CodePool pool(L"T");
    qv::ActivePool active(&pool);
    std::vector<Named> items;
    items.reserve(64);
    for (int i = 0; i < 40; ++i) {
        std::wstring name{L'a', static_cast<wchar_t>(L'b' + i % 20)};
        if (i >= 20) name = {name[1], name[0]};
        items.push_back({name, i});
    }
    items.push_back({L"AB", 99});   // same as items[0] without regard to case
    qv::PoolList<Named> list;
    for (size_t n = 0; n < items.size(); ++n) {
        ASSERT_TRUE(list.Append(&items[n]));
        for (size_t k = 0; k <= n; ++k) {
            const Named *found = list.Find(items[k].name.c_str());
            ASSERT_NE(found, nullptr) << "length " << n + 1 << ", name " << k;
            size_t first = k == 40 ? 0 : k;
            EXPECT_EQ(found->id, items[first].id) << "length " << n + 1;
        }
        EXPECT_EQ(list.Find(L"zz"), nullptr);
        EXPECT_EQ(list.Find(L"a"), nullptr);
    }
    EXPECT_EQ(list.Find(L"Ab")->id, 0);
}

TEST(NameIndex, ACopiedListBuildsItsOwnTable) {
    qv::CodePool pool(L"T");
    qv::ActivePool active(&pool);
    std::vector<Named> items;
    for (int i = 0; i < 8; ++i) items.push_back({std::wstring(1, static_cast<wchar_t>(L'p' + i)), i});
    qv::PoolList<Named> list;
    for (Named &n : items) list.Append(&n);
    ASSERT_EQ(list.Find(L"q")->id, 1);
    qv::PoolList<Named> copy = list;
    list.Reset();
    EXPECT_EQ(list.Find(L"q"), nullptr);
    ASSERT_NE(copy.Find(L"w"), nullptr);
    EXPECT_EQ(copy.Find(L"w")->id, 7);
}

}  // namespace
