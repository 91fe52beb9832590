/*
 * Pins the merge policy with tables of inputs and expected answers: which trigger a state chooses,
 * whether that trigger may skip the merge interval, the number that stands for it, and how long a
 * failed merge waits. The functions under test take plain values, so no engine, file or clock is
 * needed. Ticks and the current time are part of the state, which lets rows sit exactly on a limit
 * and one step beside it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "index/engine/merge_policy.h"

namespace quorl::index {
namespace {

// Makes a null result comparable and printable: building a std::string from null is undefined, and
// comparing the two pointers would compare addresses instead of text.
std::string NameOr(const char* name) { return name != nullptr ? name : "(none)"; }

TEST(MergePolicy, TheFirstTriggerThatHoldsIsChosen) {
    // Ticks: the last change and the last merge at 1000 ms unless a row says otherwise.
    const struct {
        const char* what;
        MergeTriggerState state;
        const char* expected;
    } cases[] = {
        {"nothing changed", {}, nullptr},
        {"a tenth deleted is not more than a tenth", {100, 10, 0, 0, 0, 0, 0}, nullptr},
        {"more than a tenth deleted", {100, 11, 0, 0, 0, 0, 0}, "deleted_ratio"},
        {"the tenth by integer division", {19, 2, 0, 0, 0, 0, 0}, "deleted_ratio"},
        {"a hundred of a thousand", {1000, 100, 0, 0, 0, 0, 0}, nullptr},
        {"a hundred and one of a thousand", {1000, 101, 0, 0, 0, 0, 0}, "deleted_ratio"},
        {"deletions without nodes", {0, 5, 0, 0, 0, 0, 0}, nullptr},
        {"one structural change short", {1000, 0, 99999, 0, 0, 0, 0}, nullptr},
        {"enough structural changes", {1000, 0, 100000, 0, 0, 0, 0}, "structural_threshold"},
        {"the deleted share comes first", {1000, 101, 100000, 67108864, 0, 0, 0}, "deleted_ratio"},
        {"one delta byte short", {1000, 0, 0, 67108863, 0, 0, 0}, nullptr},
        {"64 MiB of delta logs", {1000, 0, 0, 67108864, 0, 0, 0}, "delta_threshold"},
        {"ten quiet minutes", {1000, 0, 1, 0, 1000, 1000, 601000}, "quiet_changes"},
        {"a millisecond short of ten quiet minutes", {1000, 0, 1, 0, 1000, 1000, 600999}, nullptr},
        {"the last merge is less than ten minutes ago", {1000, 0, 1, 0, 1000, 500000, 601000}, nullptr},
        {"never merged", {1000, 0, 1, 0, 1000, 0, 601000}, "quiet_changes"},
        {"no change tick", {1000, 0, 1, 0, 0, 0, 601000}, nullptr},
        {"quiet but nothing pending", {1000, 0, 0, 0, 1000, 1000, 601000}, nullptr},
        {"a change tick after now", {1000, 0, 1, 0, 700000, 0, 601000}, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameOr(ChooseMergeTrigger(c.state)), NameOr(c.expected)) << c.what;
    }
}

TEST(MergePolicy, OnlyTheQuietTriggerWaitsForTheInterval) {
    EXPECT_TRUE(MergeTriggerForces("deleted_ratio"));
    EXPECT_TRUE(MergeTriggerForces("structural_threshold"));
    EXPECT_TRUE(MergeTriggerForces("delta_threshold"));
    EXPECT_TRUE(MergeTriggerForces("forced"));
    EXPECT_FALSE(MergeTriggerForces("quiet_changes"));
}

TEST(MergePolicy, TriggerCodes) {
    // The match is exact, case included: "Forced" gives 0, the same code as an unknown name, an
    // empty one or null.
    const struct {
        const char* trigger;
        uint32_t code;
    } cases[] = {
        {"forced", 1},        {"deleted_ratio", 2}, {"structural_threshold", 3}, {"delta_threshold", 4},
        {"quiet_changes", 5}, {"startup", 0},       {"Forced", 0},               {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MergeTriggerCode(c.trigger), c.code) << NameOr(c.trigger);
}

TEST(MergePolicy, RetryWaitsDoubleUpToTenMinutes) {
    // 5000 ms doubled for each earlier failure: six give 5000 * 64 = 320000, and seven would give
    // 640000, which the limit cuts to 600000.
    const uint64_t expected[] = {5000, 10000, 20000, 40000, 80000, 160000, 320000, 600000, 600000, 600000};
    for (uint32_t before = 0; before < std::size(expected); ++before) {
        EXPECT_EQ(MergeRetryDelayMs(before), expected[before]) << "after " << before << " failures";
    }
    // With counts this large a plain doubling would overflow 64 bits, so the limit has to hold
    // without the full product.
    EXPECT_EQ(MergeRetryDelayMs(64), 600000u);
    EXPECT_EQ(MergeRetryDelayMs(UINT32_MAX), 600000u);
}

}  // namespace
}  // namespace quorl::index
