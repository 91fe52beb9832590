/*
 * Checks that a set of ids switches from a list, which returns members in the order added, to a
 * bitmap, which returns them ascending, between universes of 65535 and 65536.
 */
#include <gtest/gtest.h>

#include <vector>

#include "index/engine/match_set.h"

namespace quorl::index {
namespace {

TEST(MatchSet, TheUniverseChoosesTheForm) {
    const struct {
        int32_t universe;
        std::vector<int32_t> added;
        bool bitmap;
        std::vector<int32_t> members;
    } cases[] = {
        {0, {0, 1}, false, {}},
        {10, {5, -1, 2, 10, 9}, false, {5, 2, 9}},
        {65535, {65534, 3, 100}, false, {65534, 3, 100}},
        {65536, {65535, 3, 100, 3, 65536, -2}, true, {3, 100, 65535}},
        {200000, {199999, 64, 63, 0, 64}, true, {0, 63, 64, 199999}},
    };
    for (const auto& c : cases) {
        MatchSet set;
        // No expected list holds 1, so an id that survived Reset would show.
        set.Add(1);
        set.Reset(c.universe);
        // Ids below 0 or not below the universe must be dropped, and a repeated id counts once.
        for (const int32_t id : c.added) set.Add(id);
        EXPECT_EQ(set.bitmap, c.bitmap) << c.universe;
        EXPECT_EQ(set.universe, c.universe);
        EXPECT_EQ(set.count, c.members.size()) << c.universe;
        EXPECT_EQ(set.ToVector(), c.members) << c.universe;
        if (c.bitmap) {
            // One 64-bit word per 64 ids, rounded up: 65536 ids take 1024 words and 200000 take
            // 3125.
            EXPECT_EQ(set.bits.size(), (static_cast<size_t>(c.universe) + 63) / 64);
        }

        const MatchSet copy = set;
        EXPECT_EQ(copy.ToVector(), c.members);
        EXPECT_EQ(copy.count, set.count);
        set.Reset(c.universe);
        EXPECT_EQ(set.count, 0u);
        EXPECT_TRUE(set.ToVector().empty());
    }
}

TEST(MatchSet, EnumerationStopsWhenAsked) {
    MatchSet set;
    set.Reset(100000);
    for (const int32_t id : {7, 70000, 9, 500}) set.Add(id);
    std::vector<int32_t> seen;
    set.ForEach([&](int32_t id) {
        seen.push_back(id);
        // False comes with the second id, so 500 and 70000 are not reached although 70000 was
        // added before 9.
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<int32_t>{7, 9}));
}

}  // namespace
}  // namespace quorl::index
