/*
 * These tests cover a per-client cache of visibility answers, keyed by number: 1 is visible, 0 is
 * hidden and -1 is not decided yet. The host stores answers with SetVisible; StartQuery drops them
 * by age, and AdoptEpoch drops them when the node epoch changes. KnownVisibleOnly reads the same
 * answers but never reports an undecided one.
 */
#include "index/host/client_visibility.h"

#include <gtest/gtest.h>

namespace quorl::index {
namespace {

TEST(ClientVisibility, AnswersUndecidedUntilTheHostDecides) {
    ClientVisibility visibility;
    EXPECT_TRUE(visibility.Empty());
    EXPECT_EQ(visibility.IsVisible(7), -1);
    visibility.SetVisible(7, true);
    visibility.SetVisible(8, false);
    EXPECT_EQ(visibility.IsVisible(7), 1);
    EXPECT_EQ(visibility.IsVisible(8), 0);
    EXPECT_EQ(visibility.IsVisible(9), -1);
    visibility.SetVisible(7, false);
    EXPECT_EQ(visibility.IsVisible(7), 0) << "a later answer replaces the earlier one";
    visibility.Clear();
    EXPECT_TRUE(visibility.Empty());
    EXPECT_EQ(visibility.IsVisible(8), -1);
}

TEST(ClientVisibility, AnswersAreDroppedOnceTheyAreTenMinutesOld) {
    const struct {
        const char* name;
        uint64_t resetAt;  // 0: never reset
        uint64_t now;
        bool kept;
        uint64_t resetTimeAfter;
    } rows[] = {
        {"never reset", 0, 5000, false, 5000},
        {"just reset", 1000, 1000, true, 1000},
        {"exactly the lifetime", 1000, 601000, true, 1000},
        {"past the lifetime", 1000, 601001, false, 601001},
    };
    for (const auto& row : rows) {
        ClientVisibility visibility;
        if (row.resetAt != 0) visibility.StartQuery(row.resetAt);
        // Stored between the two query starts, so only the second one can drop it.
        visibility.SetVisible(3, true);
        visibility.StartQuery(row.now);
        EXPECT_EQ(visibility.IsVisible(3), row.kept ? 1 : -1) << row.name;
        EXPECT_EQ(visibility.ResetTime(), row.resetTimeAfter) << row.name;
    }
}

TEST(ClientVisibility, ANewNodeEpochDropsTheAnswersAndTheResultFilteredWithThem) {
    ClientVisibility visibility;
    EXPECT_TRUE(visibility.AdoptEpoch(5)) << "an empty cache filtered nothing";
    EXPECT_EQ(visibility.Epoch(), 5u);
    visibility.SetVisible(1, true);
    EXPECT_TRUE(visibility.AdoptEpoch(5));
    EXPECT_TRUE(visibility.AdoptEpoch(0)) << "a cancelled result carries no epoch";
    EXPECT_EQ(visibility.IsVisible(1), 1);

    // False tells the caller that its result was filtered with answers of the older epoch. The
    // answers are gone afterwards, so adopting 6 again returns true.
    EXPECT_FALSE(visibility.AdoptEpoch(6));
    EXPECT_EQ(visibility.Epoch(), 6u);
    EXPECT_TRUE(visibility.Empty());
    EXPECT_TRUE(visibility.AdoptEpoch(6));
}

TEST(KnownVisibleOnly, HidesWhatIsUndecided) {
    ClientVisibility decided;
    decided.SetVisible(1, true);
    decided.SetVisible(2, false);
    const KnownVisibleOnly known(decided);
    EXPECT_EQ(known.IsVisible(1), 1);
    EXPECT_EQ(known.IsVisible(2), 0);
    // The cache would answer -1 here; a reader that cannot wait for a decision gets 0 instead.
    EXPECT_EQ(known.IsVisible(3), 0);
}

}  // namespace
}  // namespace quorl::index
