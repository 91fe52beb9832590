// The JSON objects of the diagnostics record: every member, in order, with its value.

#include "index/host/stage_totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/index/host/compact_json.h"

namespace quorl::index {
namespace {

// The paths of the leaves, in order.
std::vector<std::string> PathsOf(const std::string& json) {
    const auto leaves = test::CompactJsonReader::Read(json);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one. The check of leaves below then keeps a failed read from being
    // dereferenced, and the caller gets an empty list.
    EXPECT_TRUE(leaves.has_value()) << json;
    std::vector<std::string> paths;
    if (leaves) {
        for (const test::JsonLeaf& leaf : *leaves) paths.push_back(leaf.path);
    }
    return paths;
}

// The comma depends on how the text ends so far. Directly after an opening brace there is none;
// after a digit, after a closing brace or in an empty text there is one. The row with the nested
// object tells the two kinds of brace apart.
TEST(AppendCountField, OpensWithoutACommaAndSeparatesTheRest) {
    const struct {
        const char* name;
        std::string text;
        // Unsigned and 64 bits wide, so the row with UINT64_MAX has to come out with all 20
        // digits. A detour through a signed type would print -1 instead.
        uint64_t value;
        const char* expected;
    } cases[] = {
        {"first member", "{", 7, "{\"k\":7"},
        {"a later member", "{\"a\":1", 0, "{\"a\":1,\"k\":0"},
        {"after a nested object", "{\"a\":{\"b\":2}", 42, "{\"a\":{\"b\":2},\"k\":42"},
        {"the largest value", "{", UINT64_MAX, "{\"k\":18446744073709551615"},
        {"a text that does not end with a brace", "", 3, ",\"k\":3"},
    };
    for (const auto& c : cases) {
        // The field is appended in place, so each row works on a copy of its constant text.
        std::string text = c.text;
        AppendCountField(text, "k", c.value);
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

// Fills every figure listed here through a table of pointers and builds the expected paths and
// values from tables of names in the same order. The two sides are tied by position alone: a new
// figure needs its pointer and its name at the same index, or values appear under the wrong
// member.
TEST(MemoryTotalsJson, HoldsTheRetainedFiguresAndEveryPointInOrder) {
    MemoryTotals memory;
    // Each figure its own value, so that a member written from the wrong field shows.
    uint64_t* const retained[] = {&memory.containers_tick,
                                  &memory.feed_records,
                                  &memory.feed_page_capacity_bytes,
                                  &memory.history_records,
                                  &memory.history_vector_capacity_bytes,
                                  &memory.history_tick,
                                  &memory.flush_snapshot_records,
                                  &memory.aggregate_mapped_file_bytes,
                                  &memory.shard_mapped_file_bytes,
                                  &memory.overlay_nodes,
                                  &memory.overlay_patches,
                                  &memory.usn_streams,
                                  &memory.usn_queue_packets,
                                  &memory.usn_queue_payload_bytes,
                                  &memory.usn_queue_capacity_bytes,
                                  &memory.usn_queue_charged_bytes,
                                  &memory.usn_sum_stream_peak_capacity_bytes,
                                  &memory.usn_sum_stream_peak_charged_bytes,
                                  &memory.usn_queue_overflows};
    // The 19 retained figures get 100 to 118; feed_records, at index 1, becomes 101.
    for (size_t i = 0; i < std::size(retained); ++i) *retained[i] = 100 + i;
    for (size_t p = 0; p < kMemoryPointCount; ++p) {
        // A reference, so that the values land in memory itself and not in a copy of the sample.
        MemorySample& sample = memory.points[p];
        uint64_t* const fields[] = {&sample.calls,
                                    &sample.failures,
                                    &sample.tick,
                                    &sample.working_set_bytes,
                                    &sample.private_commit_bytes,
                                    &sample.max_working_set_bytes,
                                    &sample.max_private_commit_bytes};
        // The thousands name the point and the last digit the field. Point 3, merge_before, has
        // 4003 as its working_set_bytes. The smallest value here is 1000, so no sample can be
        // mistaken for a retained figure.
        for (size_t f = 0; f < std::size(fields); ++f) *fields[f] = 1000 * (p + 1) + f;
    }

    // The member names are spelled out by hand, so a renamed member in the JSON fails the test
    // instead of changing both sides together.
    const char* const retained_names[] = {"containers_tick",
                                          "feed_records",
                                          "feed_page_capacity_bytes",
                                          "history_records",
                                          "history_vector_capacity_bytes",
                                          "history_tick",
                                          "flush_snapshot_records",
                                          "aggregate_mapped_file_bytes",
                                          "shard_mapped_file_bytes",
                                          "overlay_nodes",
                                          "overlay_patches",
                                          "usn_streams",
                                          "usn_queue_packets",
                                          "usn_queue_payload_bytes",
                                          "usn_queue_capacity_bytes",
                                          "usn_queue_charged_bytes",
                                          "usn_sum_stream_peak_capacity_bytes",
                                          "usn_sum_stream_peak_charged_bytes",
                                          "usn_queue_overflows"};
    // The order must be that of the MemoryPoint values, because the index into this table also
    // picks the thousands of the expected value.
    const char* const point_names[] = {"change_flush_before", "change_flush_snapshot", "change_flush_after",
                                       "merge_before",        "merge_flattened",       "timing_flush"};
    const char* const sample_names[] = {"calls",
                                        "failures",
                                        "tick",
                                        "working_set_bytes",
                                        "private_commit_bytes",
                                        "max_working_set_bytes",
                                        "max_private_commit_bytes"};
    std::vector<std::string> expected_paths;
    std::vector<std::string> expected_values;
    for (size_t i = 0; i < std::size(retained_names); ++i) {
        expected_paths.push_back(std::string("retained.") + retained_names[i]);
        expected_values.push_back(std::to_string(100 + i));
    }
    // The nesting follows the JSON: all seven fields of one point, then the next point. With the
    // retained figures that makes 19 + 6 * 7 = 61 leaves.
    for (size_t p = 0; p < std::size(point_names); ++p) {
        for (size_t f = 0; f < std::size(sample_names); ++f) {
            expected_paths.push_back(std::string("points.") + point_names[p] + "." + sample_names[f]);
            expected_values.push_back(std::to_string(1000 * (p + 1) + f));
        }
    }

    const std::string json = memory.ToJson();
    // Paths are compared apart from values, so a failure tells a missing or misplaced member from
    // a wrong number. Comparing whole vectors also catches extra members and a changed order.
    EXPECT_EQ(PathsOf(json), expected_paths);
    const auto leaves = test::CompactJsonReader::Read(json);
    // ASSERT here, because the loop below dereferences the result.
    ASSERT_TRUE(leaves.has_value());
    std::vector<std::string> values;
    for (const test::JsonLeaf& leaf : *leaves) values.push_back(leaf.value);
    EXPECT_EQ(values, expected_values);
}

// last_committed is a flag and cannot join the table of uint64_t pointers. It is set separately
// for each pass, and its row sits in the expected list between last_wall_us and nodes, which is
// the order the JSON must keep.
TEST(MaintenanceTotalsJson, WritesLastCommittedAfterTheWallTime) {
    MaintenanceTotals maintenance;
    MergeTotals& merge = maintenance.merge;
    // The order of this table gives each field its number, so it has to match the merge rows of
    // expected, leaving out last_committed.
    uint64_t* const merge_fields[] = {&merge.attempts,      &merge.deleted_triggers,  &merge.structural_triggers,
                                      &merge.delta_triggers, &merge.quiet_triggers,   &merge.forced_triggers,
                                      &merge.tick,           &merge.since_previous_ms, &merge.last_wall_us,
                                      &merge.nodes,          &merge.deleted,           &merge.base_pool_chars,
                                      &merge.pool_chars,     &merge.pool_waste_chars,  &merge.struct_changes,
                                      &merge.delta_bytes};
    // The 16 fields get 10 to 25. last_wall_us, at index 8, becomes 18 and nodes 19, so the
    // numbers run on across the last_committed row.
    for (size_t i = 0; i < std::size(merge_fields); ++i) *merge_fields[i] = 10 + i;
    NamePoolTotals& pool = maintenance.name_pool;
    uint64_t* const pool_fields[] = {&pool.attempts,      &pool.successes,    &pool.failures,
                                     &pool.tick,          &pool.waste_chars,  &pool.before_chars,
                                     &pool.after_chars,   &pool.before_capacity_bytes, &pool.after_capacity_bytes,
                                     &pool.reclaimed_chars};
    // The ten pool fields get 50 to 59, clear of the merge range, so a member written from the
    // wrong group shows as well.
    for (size_t i = 0; i < std::size(pool_fields); ++i) *pool_fields[i] = 50 + i;

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"merge.attempts", "10"},
        {"merge.deleted_triggers", "11"},
        {"merge.structural_triggers", "12"},
        {"merge.delta_triggers", "13"},
        {"merge.quiet_triggers", "14"},
        {"merge.forced_triggers", "15"},
        {"merge.tick", "16"},
        {"merge.since_previous_ms", "17"},
        {"merge.last_wall_us", "18"},
        {"merge.last_committed", "1"},
        {"merge.nodes", "19"},
        {"merge.deleted", "20"},
        {"merge.base_pool_chars", "21"},
        {"merge.pool_chars", "22"},
        {"merge.pool_waste_chars", "23"},
        {"merge.struct_changes", "24"},
        {"merge.delta_bytes", "25"},
        {"name_pool.attempts", "50"},
        {"name_pool.successes", "51"},
        {"name_pool.failures", "52"},
        {"name_pool.tick", "53"},
        {"name_pool.waste_chars", "54"},
        {"name_pool.before_chars", "55"},
        {"name_pool.after_chars", "56"},
        {"name_pool.before_capacity_bytes", "57"},
        {"name_pool.after_capacity_bytes", "58"},
        {"name_pool.reclaimed_chars", "59"},
    };
    // Both states are run, since a member with a fixed value would pass with only one of them.
    for (const bool committed : {true, false}) {
        merge.last_committed = committed;
        const auto leaves = test::CompactJsonReader::Read(maintenance.ToJson());
        ASSERT_TRUE(leaves.has_value()) << maintenance.ToJson();
        std::vector<std::pair<std::string, std::string>> members;
        for (const test::JsonLeaf& leaf : *leaves) {
            // No member may be written as text, and that includes last_committed, which is
            // expected as a plain 1 or 0.
            EXPECT_FALSE(leaf.text) << leaf.path;
            members.emplace_back(leaf.path, leaf.value);
        }
        // A copy for each pass, because expected is constant and only the one row differs.
        std::vector<std::pair<std::string, std::string>> wanted = expected;
        // Row 9 is merge.last_committed, counted from 0. A row added or removed above it moves
        // this index.
        wanted[9].second = committed ? "1" : "0";
        // Path and value are compared as pairs in document order, so a swap of two neighbouring
        // members fails even when each has its right value.
        EXPECT_EQ(members, wanted) << "committed " << committed;
    }
}

}  // namespace
}  // namespace quorl::index
