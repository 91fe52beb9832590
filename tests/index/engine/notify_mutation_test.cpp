// Seeded damage to directory-change buffers: every buffer is read to its end or refused at its
// first damage, never read outside its bytes, and applying it to a folder index never crashes and
// marks a gap for what it refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/index/engine/notify_buffer_builder.h"
#include "tests/index/engine/notify_mutation.h"

namespace quorl::index {
namespace {

constexpr uint64_t kNotifySeed = 0x51C0FFEE;
constexpr uint64_t kNotifyRounds = 1500;

TEST(NotifyMutation, EveryBufferIsReadOrRefusedAndNeverCrashesTheIndex) {
    const testing::NotifyBytes seed = testing::NotifyMutationSeed();
    bool seed_accepted = false;
    ASSERT_EQ(testing::ApplyKeepsItsRules(seed, seed_accepted), "");
    ASSERT_TRUE(seed_accepted) << "the seed itself is whole";

    uint64_t accepted_rounds = 0;
    for (uint64_t round = 0; round < kNotifyRounds; ++round) {
        std::mt19937_64 random(kNotifySeed ^ (round * 0x9E3779B97F4A7C15ull));
        const testing::NotifyBytes bytes = testing::MutateNotifyBuffer(seed, random);
        bool accepted = false;
        const std::string failure = testing::ApplyKeepsItsRules(bytes, accepted);
        ASSERT_EQ(failure, "") << "round " << round;
        if (accepted) ++accepted_rounds;
    }
    // Both outcomes must be reached for the pass to have tried the checks and the application.
    EXPECT_GT(accepted_rounds, 0u);
    EXPECT_LT(accepted_rounds, kNotifyRounds);
}

}  // namespace
}  // namespace quorl::index
